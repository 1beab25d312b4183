#pragma once

/* How one file page names its files: a label, what else goes into the name
 * (session, date, time, revision), and the folder they go to, with an example
 * of the name. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

class ExportFilenameSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportFilenameSelector (VELMOR::Session*, ManagerPtr, VELMOR::ExportProfileManager::FilenameStatePtr);

	void sync_with_manager ();
	void set_example_filename (std::string const&);
	std::string example_text () const { return _example_label.get_text (); }

	/* what the user types (tests set them as typing would) */
	void set_folder (std::string const&);
	void set_label (std::string const&);

	sigc::signal<void> CriticalSelectionChanged;

private:
	ManagerPtr _manager;
	VELMOR::ExportProfileManager::FilenameStatePtr _state;
	Gtk::Entry _label_entry;
	Gtk::CheckButton _session_button;
	Gtk::CheckButton _date_button;
	Gtk::CheckButton _time_button;
	Gtk::CheckButton _revision_button;
	Gtk::Entry _folder_entry;
	Gtk::Button _browse_button;
	Gtk::Button _open_button;
	Gtk::Label _example_label;
	bool _ignore;

	void changed ();
	void browse ();
	void open_folder ();
};
