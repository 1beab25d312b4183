/*
 * Connects a worker's status record to a modal dialog: a timer copies the progress to the bar,
 * while the Cancel button and hiding the window set the record's cancel flag, which also ends the
 * polling at the next tick.
 */
#include "editing/dialogs/interthread_progress_window.h"

#include <glibmm/main.h>
#include <gtkmm/stock.h>

#include "velmor/media/import_status.h"

#include "windows/work_area.h"

InterthreadProgressWindow::InterthreadProgressWindow (VELMOR::InterThreadInfo* i, std::string const& title, std::string const& cancel_caption)
	: VelmorDialog (title, true)
	, _cancel (nullptr)
	, _interthread_info (i)
{
	// Cleared before polling starts, since a flag left set from an earlier use would end it at the
	// first tick.
	_interthread_info->cancel = false;

	_bar.set_orientation (Gtk::PROGRESS_LEFT_TO_RIGHT);

	set_border_width (12);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_bar, false, false);

	_cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_cancel->signal_clicked ().connect (sigc::mem_fun (*this, &InterthreadProgressWindow::cancel_clicked));
	/* the caption is the job's ("Cancel Freeze", "Cancel Import") */
	_cancel_label.set_text (cancel_caption);
	// With use_stock on, the caption would be looked up as a stock id.
	_cancel->set_use_stock (false);
	_cancel->set_label (cancel_caption);

	/* at the pointer each time, where the job was started */
	WorkArea::place_by_policy (*this);
	set_default_size (200, 100);
	show_all ();

	// update () is virtual and first runs from the main loop, so a subclass's override is the one
	// called.
	_poll = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &InterthreadProgressWindow::update), 100);
}

void
InterthreadProgressWindow::on_hide ()
{
	VelmorDialog::on_hide ();
	if (_interthread_info && !_interthread_info->done) {
		_interthread_info->cancel = true;
	}
}

void
InterthreadProgressWindow::cancel_clicked ()
{
	_interthread_info->cancel = true;
}

bool
InterthreadProgressWindow::update ()
{
	_bar.set_fraction (std::max (0.f, std::min (1.f, _interthread_info->progress.load ())));
	return !(_interthread_info->done || _interthread_info->cancel);
}
