#pragma once

/* A small modal window with a progress bar and Cancel, for work that runs
 * on the GUI thread: each progress report lets the toolkit handle a few
 * pending events, so the window (and its Cancel button) stays alive. */

#include <gtkmm/messagedialog.h>
#include <gtkmm/progressbar.h>
#include <sigc++/slot.h>

/* Lives on the stack of one analysis of the editor (loudness, polarity)
 * while it runs. */
class SimpleProgressDialog : public Gtk::MessageDialog
{
public:
	SimpleProgressDialog (std::string const& title, sigc::slot<void> cancel);

	void update_progress (int64_t done, int64_t total);
	double fraction () const { return _pbar->get_fraction (); }

private:
	Gtk::ProgressBar* _pbar;
};
