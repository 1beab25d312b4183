/*
 * Wraps one statistics panel in a window and ties the panel's timer to the window being shown or
 * hidden.
 */
#include "dialogs/dsp_statistics_window.h"

#include "dialogs/dsp_statistics_gui.h"

#include "text/i18n.h"

DspStatisticsWindow::DspStatisticsWindow ()
	: VelmorWindow (_("Performance Meters"))
	, _ui (new DspStatisticsGUI)
{
	_ui->show ();
	add (*_ui);
}

DspStatisticsWindow::~DspStatisticsWindow ()
{
	// The panel is taken out of the window before it is deleted, so the window holds no dead
	// child.
	remove ();
	delete _ui;
}

void
DspStatisticsWindow::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	if (s) {
		_ui->set_session (s);
	}
}

void
DspStatisticsWindow::on_show ()
{
	VelmorWindow::on_show ();
	_ui->start_updating ();
}

void
DspStatisticsWindow::on_hide ()
{
	VelmorWindow::on_hide ();
	_ui->stop_updating ();
}
