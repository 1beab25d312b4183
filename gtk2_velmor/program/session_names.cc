/*
 * Small helpers that check, clean and display session names, classify paths and talk to the user
 * about existing sessions. They keep no state of their own between calls: each works from its
 * arguments, the clock, the stored configuration or the session it is handed. Failures are turned
 * into readable text here, so callers pass on raw names and result codes.
 */
#include <cstring>
#include <ctime>

#include <glibmm/miscutils.h>

#include "zelt/strutils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/window_title.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/config/session_configuration.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"

#include "program/session_names.h"

std::string
illegal_name_characters (std::string const& name)
{
	// The engine's check gives 0 for an acceptable name, otherwise the character it refuses.
	char const c = VELMOR::Session::session_name_is_legal (name);
	if (c == 0) {
		return std::string ();
	}
	// A control character would be invisible in a message, so a tab (9) becomes the text \x09. The
	// cast keeps bytes from 0x80 up, negative where char is signed, out of this branch.
	if ((unsigned char) c < 0x20) {
		char buf[8];
		snprintf (buf, sizeof (buf), "\\x%02x", (unsigned) (unsigned char) c);
		return buf;
	}
	return std::string (1, c);
}

std::string
scrub_session_name (std::string const& name)
{
	std::string out;
	for (char c : name) {
		// Bytes from 0x80 up pass, so UTF-8 letters survive; "a/b:c" becomes "abc". A name made
		// only of dropped characters comes back empty.
		if ((unsigned char) c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == ';') {
			continue;
		}
		out += c;
	}
	return out;
}

std::string
local_time_now (char const* format)
{
	// The formatted text has to fit in 63 characters plus the terminator.
	char buf[64];
	time_t t = time (0);
	struct tm tm;
	localtime_r (&t, &tm);
	strftime (buf, sizeof (buf), format, &tm);
	return buf;
}

Temporal::TimeDomain
default_session_time_domain ()
{
	/* the user's defaults for new sessions */
	VELMOR::SessionConfiguration sc;
	sc.load_state ();
	return sc.get_default_time_domain ();
}

bool
path_is_aaf_file (std::string const& path)
{
	std::string::size_type dot = path.find_last_of ('.');
	std::string::size_type slash = path.find_last_of ('/');
	// A dot before the last slash belongs to a folder: in "/a.b/song" the dot is at 2 and the
	// slash at 4, so there is no extension.
	if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
		return false;
	}
	// The compared text includes the dot, and only the path's side is put in lower case.
	return ZELT::downcase (path.substr (dot)) == VELMOR::advanced_authoring_format_suffix;
}

void
report_session_info_error (int rv, std::string const& path)
{
	if (rv == -3) {
		ZELT::error << ZELT::string_compose (_("Session %1 is from a newer version of %2"), path, PROGRAM_NAME) << ZELT::endmsg;
	} else if (rv == -1) {
		ZELT::error << ZELT::string_compose (_("Session file %1 does not exist"), path) << ZELT::endmsg;
	} else {
		ZELT::error << ZELT::string_compose (_("Cannot get existing session information from %1"), path) << ZELT::endmsg;
	}
}

bool
ask_to_open_existing_session (std::string const& path)
{
	std::string const str = ZELT::string_compose (_("This session\n%1\nalready exists. Do you want to open it?"), path);
	VelmorMessageDialog msg (str, false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO, true);
	msg.set_name (X_("OpenExistingDialog"));
	msg.set_title (_("Open Existing Session"));
	msg.set_wmclass (X_("existing_session"), PROGRAM_NAME);
	msg.set_position (Gtk::WIN_POS_CENTER);
	// Blocks until the dialog is answered; closing it without choosing Yes counts as No.
	return msg.run () == Gtk::RESPONSE_YES;
}

std::string
session_window_title (VELMOR::Session* session, std::string const& what)
{
	if (!session) {
		Zedor2ezu::WindowTitle title (what);
		title += Glib::get_application_name ();
		return title.get_string ();
	}
	// For session "Song" with unsaved snapshot "Take2" and the window "Mixer", the parts are
	// "*Take2", "Mixer" and the application name.
	std::string name = session->snap_name () != session->name () ? session->snap_name () : session->name ();
	if (session->dirty ()) {
		name = "*" + name;
	}
	Zedor2ezu::WindowTitle title (name);
	title += what;
	title += Glib::get_application_name ();
	return title.get_string ();
}
