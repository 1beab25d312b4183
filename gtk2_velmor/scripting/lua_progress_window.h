#pragma once

/* The progress window scripts drive (LuaDialog.ProgressWindow): a bar and,
 * when asked for, Cancel. A script working in the GUI thread reports with
 * progress, which lets the GUI handle what is pending and tells whether the
 * user cancelled; closing the window cancels too, so that a script never
 * goes on behind a window that is gone. */

#include <string>

#include <gtkmm/progressbar.h>

#include "windows/velmor_dialog.h"

namespace LuaDialog {

// Made by a script through LuaDialog.ProgressWindow and kept alive by the
// script's reference; GUI thread only.
class ProgressWindow : public VelmorDialog
{
public:
	ProgressWindow (std::string const& title, bool allow_cancel);

	bool progress (float fraction, std::string const& text);
	void done ();
	bool canceled () const { return _canceled; }

	/* for tests */
	Gtk::ProgressBar& bar () { return _bar; }
	Gtk::Button* cancel_button () { return _cancel; }

protected:
	void on_hide () override;

private:
	Gtk::ProgressBar _bar;
	Gtk::Button* _cancel;
	bool _canceled;
	bool _done;

	void cancel_clicked ();
};

} // namespace LuaDialog
