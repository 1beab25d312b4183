#pragma once

/* "Damaged Session File": the state file of a session to open does not read (cut
 * short by a full disk or a crash, damaged outside the program). It says so once,
 * with the reason, and offers the state file's backup in its place when that one
 * reads ("Open the Backup" / "Cancel"); with no usable backup it only tells (OK).
 * Asked before anything is closed: the session open meanwhile stays open. */

#include <string>

#include "config/velmor_message_dialog.h"

class DamagedStateDialog : public VelmorMessageDialog
{
public:
	// why: what is wrong with the state file; backup_why: empty when its backup reads,
	// else why it cannot stand in
	DamagedStateDialog (Gtk::Window* parent, std::string const& state_file, std::string const& why, std::string const& backup_why);

	bool backup_offered () const { return _backup_offered; }

	/* Tells, offers the backup and, when the user takes it, puts it in place of the
	 * state file (the damaged file kept aside). True when the state file now reads;
	 * false when the user declined or the backup could not be used (said). */
	static bool offer_backup (Gtk::Window* parent, std::string const& state_file, std::string const& why);

private:
	bool _backup_offered;
};
