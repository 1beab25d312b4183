#pragma once

/* The upload options of the export dialog: the account's e-mail address and
 * password, what becomes of the uploaded files, and the upload's progress
 * with a button that stops it. The password is only held here for the
 * export that reads it; nothing of the panel is saved. The engine's upload
 * (https only) reports its progress from the export thread: the panel takes
 * it in any thread and shows it in the GUI thread. */

#include <atomic>
#include <mutex>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/table.h>

#include "velmor/session/session_handle.h"

// Made by the export dialog and shared with its file notebook.
class SoundcloudExportSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	SoundcloudExportSelector ();
	~SoundcloudExportSelector () override;

	/* the upload of `title`: `sent` of `total` bytes; -1 asks it to stop.
	 * Any thread. */
	int do_progress_callback (double total, double sent, std::string const& title);

	Gtk::Entry& email () { return email_entry; }
	Gtk::Entry& password () { return password_entry; }
	Gtk::CheckButton& make_public () { return public_check; }
	Gtk::CheckButton& open_in_browser () { return open_in_browser_check; }
	Gtk::CheckButton& downloadable () { return downloadable_check; }
	Gtk::ProgressBar& bar () { return upload_bar; }
	Gtk::Button& cancel () { return cancel_button; }
	bool cancelled () const { return upload_cancelled.load (); }

	/* the text a report shows (numbers as the default form of a double) */
	static std::string progress_text (double total, double sent, std::string const& title);

private:
	// (GUI thread, from an idle the callback queued) the bar from the last progress
	void show_progress ();

	Gtk::Table options_table;
	Gtk::Label email_label;
	Gtk::Entry email_entry;
	Gtk::Label password_label;
	Gtk::Entry password_entry;
	Gtk::CheckButton public_check;
	Gtk::CheckButton open_in_browser_check;
	Gtk::CheckButton downloadable_check;
	// the stop button was pressed (read by the export thread)
	std::atomic<bool> upload_cancelled;
	Gtk::ProgressBar upload_bar;
	Gtk::Button cancel_button;

	// guards the fraction, text and pending flag between the two threads
	std::mutex _lock;
	double _fraction;
	std::string _text;
	// an idle is queued to show the progress
	bool _pending;
	/* the panel is gone: shows queued before are dropped */
	std::shared_ptr<bool> _alive;
};
