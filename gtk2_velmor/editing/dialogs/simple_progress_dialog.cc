/*
 * Shows progress of work that blocks the GUI thread, and runs pending events from within each
 * report.
 */
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/stock.h>

#include "editing/dialogs/simple_progress_dialog.h"

SimpleProgressDialog::SimpleProgressDialog (std::string const& title, sigc::slot<void> cancel)
	: Gtk::MessageDialog (title, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true)
{
	set_title (title);
	get_vbox ()->set_size_request (400, -1);
	_pbar = Gtk::manage (new Gtk::ProgressBar ());
	get_vbox ()->pack_start (*_pbar, false, false, 4);
	_pbar->show ();
	Gtk::Button* cancel_button = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	cancel_button->signal_clicked ().connect (cancel, true);
	cancel_button->show ();
}

void
SimpleProgressDialog::update_progress (int64_t done, int64_t total)
{
	// A total of zero or less shows an empty bar; 50 of 200 gives 0.25. The cancel slot can run
	// inside this call, so callers should check for cancellation after it returns.
	_pbar->set_fraction (total > 0 ? std::min (1.f, (float) done / (float) total) : 0.f);
	/* a few of the toolkit's events at a time, so that Cancel works */
	for (int i = 0; i < 29 && Gtk::Main::events_pending (); ++i) {
		Gtk::Main::iteration (false);
	}
}
