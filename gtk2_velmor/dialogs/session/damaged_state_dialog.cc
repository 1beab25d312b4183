#include <ctime>

#include <glib/gstdio.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"

#include "velmor/session/session.h"

#include "config/i18n.h"

#include "dialogs/session/damaged_state_dialog.h"

namespace {

/* when a file was last written, as "2026-01-01 16:33" */
std::string
modified_at (std::string const& path)
{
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
text_of (std::string const& state_file, std::string const& why, std::string const& backup_why)
{
	std::string t = ZELT::string_compose (_("%1 cannot open this session: %2."), PROGRAM_NAME, why);
	std::string const backup = VELMOR::Session::state_backup_path (state_file);
	if (backup_why.empty ()) {
		t += "\n\n" + ZELT::string_compose (_("Its backup, saved %1, reads whole:\n%2\n\nOpen the backup in place of the damaged file? "
		                                      "The damaged file is kept beside it, as \"%3\"; nothing is deleted. "
		                                      "What was changed after the backup was saved is not in it."),
		                                    modified_at (backup), backup, Glib::path_get_basename (VELMOR::Session::damaged_state_aside_path (state_file)));
	} else {
		t += "\n\n" + ZELT::string_compose (_("Its backup cannot stand in for it: %1."), backup_why);
	}
	return t;
}

} // namespace

DamagedStateDialog::DamagedStateDialog (Gtk::Window* parent, std::string const& state_file, std::string const& why, std::string const& backup_why)
	: VelmorMessageDialog (parent, text_of (state_file, why, backup_why), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE, true)
	, _backup_offered (backup_why.empty ())
{
	set_title (_("Damaged Session File"));
	set_position (parent ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
	if (_backup_offered) {
		add_button (_("Cancel"), Gtk::RESPONSE_CANCEL);
		add_button (_("Open the Backup"), Gtk::RESPONSE_ACCEPT);
		set_default_response (Gtk::RESPONSE_ACCEPT);
	} else {
		add_button (_("OK"), Gtk::RESPONSE_OK);
		set_default_response (Gtk::RESPONSE_OK);
	}
}

bool
DamagedStateDialog::offer_backup (Gtk::Window* parent, std::string const& state_file, std::string const& why)
{
	/* the backup may stand in when it reads as a state file */
	std::string const backup = VELMOR::Session::state_backup_path (state_file);
	std::string backup_why;
	float sr;
	VELMOR::SampleFormat fmt;
	std::string version;
	const int rv = VELMOR::Session::get_info_from_path (backup, sr, fmt, version, 0, &backup_why);
	if (rv == -1) {
		backup_why = ZELT::string_compose (_("there is none (\"%1\")"), backup);
	} else if (rv >= 0) {
		backup_why.clear ();
	}

	/* (over a window that is there to be over: one just hidden would put it in a corner) */
	if (parent && !parent->get_visible ()) {
		parent = 0;
	}
	int response;
	{
		DamagedStateDialog d (parent, state_file, why, backup_why);
		response = d.run ();
		if (!d.backup_offered () || response != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}
	std::string kept, failed;
	if (!VELMOR::Session::use_state_backup (state_file, kept, failed)) {
		VelmorMessageDialog msg (parent, ZELT::string_compose (_("The backup could not be put in place of the damaged file: %1."), failed), false,
		                         Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
		msg.set_title (_("Damaged Session File"));
		msg.run ();
		return false;
	}
	return true;
}
