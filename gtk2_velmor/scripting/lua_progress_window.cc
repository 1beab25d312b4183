#include <gtk/gtk.h>
#include <gtkmm/stock.h>

#include "velmor/util/velmor.h"

#include "scripting/lua_progress_window.h"

using namespace LuaDialog;

ProgressWindow::ProgressWindow (std::string const& title, bool allow_cancel)
	: VelmorDialog (title, true, false)
	, _cancel (nullptr)
	, _canceled (false)
	, _done (false)
{
	_bar.set_orientation (Gtk::PROGRESS_LEFT_TO_RIGHT);
	set_border_width (12);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_bar, false, false);
	if (allow_cancel) {
		_cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		_cancel->signal_clicked ().connect (sigc::mem_fun (*this, &ProgressWindow::cancel_clicked));
	}
	set_default_size (200, -1);
	show_all ();
}

bool
ProgressWindow::progress (float fraction, std::string const& text)
{
	if (!text.empty ()) {
		_bar.set_text (text);
	}
	if (fraction >= 0 && fraction <= 1) {
		_bar.set_fraction (fraction);
	} else {
		_bar.set_pulse_step (0.1);
		_bar.pulse ();
	}
	/* the GUI handles what is pending: the bar is drawn, Cancel is seen (the
	 * program's own handler of GUIIdle may come only once the script is done) */
	VELMOR::GUIIdle ();
	for (int n = 29; n > 0 && gtk_events_pending (); --n) {
		gtk_main_iteration_do (false);
	}
	return _canceled;
}

void
ProgressWindow::done ()
{
	_done = true;
	response (_canceled ? Gtk::RESPONSE_CANCEL : Gtk::RESPONSE_OK);
	hide ();
}

void
ProgressWindow::cancel_clicked ()
{
	_canceled = true;
	hide ();
}

void
ProgressWindow::on_hide ()
{
	/* a window closed (or hidden with all dialogs) before the script is done
	 * is a run cancelled */
	if (!_done) {
		_canceled = true;
	}
	VelmorDialog::on_hide ();
}
