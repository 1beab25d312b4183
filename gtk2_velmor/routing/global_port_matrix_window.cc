/*
 * Wraps one connection grid in a window, hands it key presses and session changes, and sizes the
 * window to it on showing.
 */
#include "routing/global_port_matrix_window.h"

#include "config/i18n.h"
#include "config/utils.h"

using namespace VELMOR;
using namespace VELMOR_UI_UTILS;

GlobalPortMatrixWindow::GlobalPortMatrixWindow (Session* s, DataType t)
	: VelmorWindow (X_("reset me soon"))
	, _port_matrix (this, s, t)
{
	switch (t) {
		case DataType::AUDIO:
			set_title (_("Audio Connection Manager"));
			break;
		case DataType::MIDI:
			set_title (_("MIDI Connection Manager"));
			break;
		default:
			break;
	}

	// Connected to run after the window's default handler, so the grid gets only the keys which
	// that handler left unhandled.
	signal_key_press_event ().connect (sigc::mem_fun (_port_matrix, &PortMatrix::key_press), true);

	add (_port_matrix);
	_port_matrix.show ();
}

void
GlobalPortMatrixWindow::set_session (Session* s)
{
	VelmorWindow::set_session (s);
	_port_matrix.set_session (s);
	if (!s) {
		hide ();
	}
}

void
GlobalPortMatrixWindow::on_show ()
{
	VelmorWindow::on_show ();
	std::pair<uint32_t, uint32_t> const pm_max = _port_matrix.max_size_in (*this);
	resize_window_to_proportion_of_monitor (this, pm_max.first, pm_max.second);
}
