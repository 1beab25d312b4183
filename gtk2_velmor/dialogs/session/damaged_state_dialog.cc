/*
 * Puts a session's backup in place of a state file that does not read, if the user agrees.
 * offer_backup first tests the backup, then runs the dialog, whose text names the backup, its time
 * and where the damaged file will go, and swaps the files only after an accept.
 */
#include <ctime>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "dialogs/session/damaged_state_dialog.h"

namespace {

/* when a file was last written, as "2026-01-01 16:33" */
std::string
modified_at (std::string const& path)
{
	// Given in local time. A file that cannot be examined yields an empty string, and the message
	// is then shown without a time.
	GStatBuf st;
	if (g_stat (path.c_str (), &st) != 0) {
		return std::string ();
	}
	char buf[64];
	struct tm tm;
	localtime_r (&st.st_mtime, &tm);
	strftime (buf, sizeof (buf), "%F %H:%M", &tm);
	return buf;
}

std::string
text_of (std::string const& state_file, std::string const& why)
{
	std::string const backup = VELMOR::Session::state_backup_path (state_file);
	return ZELT::string_compose (_("%1 cannot open this session: %2.\n\nIts backup, saved %3, reads whole:\n%4\n\n"
	                               "Open the backup in place of the damaged file? The damaged file is kept beside it, as \"%5\"; "
	                               "nothing is deleted. What was changed after the backup was saved is not in it."),
	                             PROGRAM_NAME, why, modified_at (backup), backup,
	                             Glib::path_get_basename (VELMOR::Session::damaged_state_aside_path (state_file)));
}

} // namespace

DamagedStateDialog::DamagedStateDialog (Gtk::Window* parent, std::string const& state_file, std::string const& why)
	: VelmorMessageDialog (parent, text_of (state_file, why), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true)
{
	set_title (_("Damaged Session File"));
	set_position (parent ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
	add_button (_("Cancel"), Gtk::RESPONSE_CANCEL);
	add_button (_("Open the Backup"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
}

int
DamagedStateDialog::offer_backup (Gtk::Window* parent, std::string const& state_file, std::string const& why)
{
	/* the backup may stand in when it reads as a state file */
	float sr;
	// These three receive what the call reads from the backup; just its result matters here, a
	// negative one meaning that the backup does not read either.
	VELMOR::SampleFormat fmt;
	std::string version;
	if (VELMOR::Session::get_info_from_path (VELMOR::Session::state_backup_path (state_file), sr, fmt, version) < 0) {
		return -1;
	}
	/* (over a window that is there to be over: one just hidden would put it in a corner) */
	if (parent && !parent->get_visible ()) {
		parent = 0;
	}
	{
		// The block destroys the question before the files are swapped, so it is not on screen
		// behind a failure message. Closing the window counts as declining, like Cancel, since
		// only RESPONSE_ACCEPT goes on.
		DamagedStateDialog d (parent, state_file, why);
		if (d.run () != Gtk::RESPONSE_ACCEPT) {
			return 0;
		}
	}
	std::string kept, failed;
	if (!VELMOR::Session::use_state_backup (state_file, kept, failed)) {
		VelmorMessageDialog msg (parent, ZELT::string_compose (_("The backup could not be put in place of the damaged file: %1."), failed), false,
		                         Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.set_title (_("Damaged Session File"));
		msg.run ();
		// The same result as declining, because the user has been told already and the caller has
		// nothing to open.
		return 0;
	}
	return 1;
}
