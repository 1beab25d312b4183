/* The upload options panel. */

#include <sstream>

#include <glibmm/main.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>

#include "zelt/compose.h"

#include "velmor/session/session_metadata.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "export/soundcloud_export_selector.h"

SoundcloudExportSelector::SoundcloudExportSelector ()
	: Gtk::VBox (false, 0)
	, options_table (4, 3, false)
	, email_label (_("User Email"), 1.0, 0.5)
	, password_label (_("Password"), 1.0, 0.5)
	, public_check (_("Make files public"))
	, open_in_browser_check (_("Open uploaded files in browser"))
	, downloadable_check (_("Make files downloadable"))
	, upload_cancelled (false)
	, cancel_button (_("Stop Upload"))
	, _fraction (0)
	, _pending (false)
	, _alive (new bool (true))
{
	password_entry.set_visibility (false);
	public_check.set_name ("ExportCheckbox");
	downloadable_check.set_name ("ExportCheckbox");
	email_label.set_name ("ExportFormatLabel");
	password_label.set_name ("ExportFormatLabel");
	email_entry.set_name ("ExportFormatDisplay");
	password_entry.set_name ("ExportFormatDisplay");

	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame);
	frame->set_border_width (4);
	frame->set_shadow_type (Gtk::SHADOW_ETCHED_OUT);
	frame->set_name ("soundcloud_export_box");
	pack_start (*frame, false, false, 0);
	options_table.set_border_width (4);
	options_table.set_col_spacings (5);
	options_table.set_row_spacings (5);
	frame->add (options_table);

	Gtk::AttachOptions const both = Gtk::FILL | Gtk::EXPAND;
	if (Glib::RefPtr<Gdk::Pixbuf> icon = VELMOR_UI_UTILS::get_icon ("soundcloud", std::string ())) {
		options_table.attach (*Gtk::manage (new Gtk::Image (icon)), 0, 1, 0, 2, both, both);
	}
	options_table.attach (email_label, 0, 1, 1, 2, both, both);
	options_table.attach (email_entry, 1, 3, 1, 2, both, both);
	options_table.attach (password_label, 0, 1, 2, 3, both, both);
	options_table.attach (password_entry, 1, 3, 2, 3, both, both);
	options_table.attach (public_check, 2, 3, 3, 4, both, both);
	options_table.attach (open_in_browser_check, 2, 3, 4, 5, both, both);
	options_table.attach (downloadable_check, 2, 3, 5, 6, both, both);

	Gtk::HBox* progress = Gtk::manage (new Gtk::HBox (false, 4));
	progress->pack_start (upload_bar, true, true);
	progress->pack_start (cancel_button, false, false);
	pack_end (*progress, false, false);
	// The button only sets the atomic flag; the upload learns of it from the -1 that its next
	// progress report gets back.
	cancel_button.signal_clicked ().connect ([this] () { upload_cancelled = true; });
	// The progress row is not inside the frame, so it stays hidden until something else shows it.
	frame->show_all ();

	if (VELMOR::SessionMetadata* m = VELMOR::SessionMetadata::Metadata ()) {
		email_entry.set_text (m->user_email ());
	}
}

SoundcloudExportSelector::~SoundcloudExportSelector ()
{
	*_alive = false;
	/* the password does not outlive the panel in its entry */
	password_entry.set_text ("");
}

std::string
SoundcloudExportSelector::progress_text (double total, double sent, std::string const& title)
{
	std::ostringstream s, t;
	// A stream prints a double with six significant digits by default: 1500 appears as 1500, but
	// 1234567 as 1.23457e+06.
	s << sent;
	t << total;
	return ZELT::string_compose (_("%1: %2 of %3 bytes uploaded"), title, s.str (), t.str ());
}

// Stores the newest progress under the lock and leaves the drawing to an idle in the GUI thread.
// _pending lets only one idle wait at a time: if 100 reports come before it runs, it is queued
// once and shows the last of them. A total of 0 gives fraction 0 instead of a division by zero.
int
SoundcloudExportSelector::do_progress_callback (double total, double sent, std::string const& title)
{
	bool queue = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (upload_cancelled) {
			_fraction = 0;
		} else {
			_fraction = total > 0 ? std::min (1.0, std::max (0.0, sent / total)) : 0;
			_text = progress_text (total, sent, title);
		}
		queue = !_pending;
		_pending = true;
	}
	if (queue) {
		/* the bar is drawn by the GUI thread, once for many reports */
		std::weak_ptr<bool> alive = _alive;
		// The panel may be destroyed while this idle waits, so the flag is tested before the panel
		// is touched. Returning false makes the idle run once.
		Glib::signal_idle ().connect ([this, alive] () {
			std::shared_ptr<bool> a = alive.lock ();
			if (a && *a) {
				show_progress ();
			}
			return false;
		});
	}
	return upload_cancelled ? -1 : 0;
}

// Copies the values under the lock and calls GTK after releasing it, so the export thread never
// waits for drawing. _pending is cleared under the same lock, so a report that comes later queues
// a new idle. After a stop the bar falls to 0 and the text stays as it was.
void
SoundcloudExportSelector::show_progress ()
{
	double f;
	std::string t;
	{
		std::lock_guard<std::mutex> lm (_lock);
		f = _fraction;
		t = _text;
		_pending = false;
	}
	upload_bar.set_fraction (f);
	if (!upload_cancelled) {
		upload_bar.set_text (t);
	}
}
