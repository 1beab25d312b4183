#pragma once

/* The progress of a job that runs in a worker thread, polled every 100 ms
 * from the record the worker writes; Cancel (or closing the window) asks
 * the worker to stop. */

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class InterThreadInfo;
}

// Made on the stack by the caller that starts the job (freeze, import), which
// keeps it until the worker ends; the worker thread only writes the status
// record, never the window.
class InterthreadProgressWindow : public VelmorDialog
{
public:
	// A modal dialog; clears the record's cancel flag and starts polling. The
	// record must outlive the window.
	InterthreadProgressWindow (VELMOR::InterThreadInfo*, std::string const& title, std::string const& cancel_caption);

	Gtk::ProgressBar& bar () { return _bar; }
	Gtk::Button* cancel_button () const { return _cancel; }

protected:
	// Shows the worker's progress; polling stops once the job is done or
	// cancelled.
	virtual bool update ();
	// Hiding before the job is done cancels it.
	void on_hide () override;
	/* Cancel only asks: the window stays until its owner, done waiting for
	 * the worker, destroys it */
	void on_response (int) override {}

	Gtk::Label _cancel_label;
	Gtk::ProgressBar _bar;
	/* the visible Cancel: its caption is the window's, its sensitivity says whether the job may stop now */
	Gtk::Button* _cancel;

private:
	void cancel_clicked ();

	VELMOR::InterThreadInfo* _interthread_info;
	sigc::connection _poll;
};
