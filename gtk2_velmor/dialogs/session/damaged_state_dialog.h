#pragma once

/* "Damaged Session File": the state file of a session to open does not read (cut
 * short by a full disk or a crash, damaged outside the program) and its backup does.
 * It says what is wrong, once, and offers the backup in its place ("Open the Backup"
 * / "Cancel"). Asked before anything is closed: the session open meanwhile stays
 * open. With no usable backup it is not shown: the load's own failure message says
 * why the session does not open. */

#include <string>

#include "windows/velmor_message_dialog.h"

// Made only through offer_backup, on its stack; GUI thread only.
class DamagedStateDialog : public VelmorMessageDialog
{
public:
	// why: what is wrong with the state file
	DamagedStateDialog (Gtk::Window* parent, std::string const& state_file, std::string const& why);

	/* Offers the backup of a state file that does not read (`why`) and, when the user
	 * takes it, puts it in place of the state file (the damaged file kept aside).
	 * 1: the state file reads now; 0: declined, or the backup could not be put in
	 * place (said); -1: there is no backup that reads (nothing shown). */
	static int offer_backup (Gtk::Window* parent, std::string const& state_file, std::string const& why);
};
