#pragma once

/* How one file page names its files: the folder they go to, and the parts
 * the names are built from (no name, the session's or the snapshot's, a
 * label, a revision, the time span's name, a date and a time), with an
 * example of the result. Every change goes straight into the engine's file
 * name. */

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/spinbutton.h>

#include "velmor/export/export_filename.h"
#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

// Made by each file page of the export dialog (and the simple export's), owned
// by it; GUI thread only.
class ExportFilenameSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportFilenameSelector ();
	/* made and bound to the state at once */
	ExportFilenameSelector (VELMOR::Session*, ManagerPtr, VELMOR::ExportProfileManager::FilenameStatePtr);
	~ExportFilenameSelector () override;

	// binds to a file name state (null: unbound, every change is ignored); the
	// date and time choices are listed from it
	void set_state (VELMOR::ExportProfileManager::FilenameStatePtr, VELMOR::Session*);
	// the widgets from the bound file name
	void load_state ();
	// shown as text (a placeholder for an empty name)
	void set_example_filename (std::string);
	/* several time spans are exported: their names must tell the files apart */
	void require_timespan (bool);
	std::string example_text () const { return example_filename_label.get_text (); }

	/* what the user types (tests set them as typing would) */
	void set_folder (std::string const&);
	void set_label (std::string const&);

	/* the folder's messages; tests answer them (a message box otherwise) */
	std::function<void (std::string const&)> MessageRunner;
	/* the folder chooser's run: the chosen path, or "" for Cancel */
	std::function<std::string ()> ChooserRunner;

	/* the widgets, for tests */
	Gtk::Entry& label_entry_widget () { return label_entry; }
	Gtk::Entry& folder_entry_widget () { return path_entry; }
	Gtk::ComboBoxText& session_choice () { return session_snap_name; }
	Gtk::CheckButton& timespan_check () { return timespan_checkbox; }
	Gtk::CheckButton& revision_check () { return revision_checkbox; }
	Gtk::SpinButton& revision_spin () { return revision_spinbutton; }
	Gtk::ComboBox& date_combo () { return date_format_combo; }
	Gtk::ComboBox& time_combo () { return time_format_combo; }

	// a folder that does not exist is taken as a file name: its parent folder is
	// used instead, after a message
	void check_folder ();
	// the folder chooser (modal); a chosen folder goes into the entry
	void open_browse_dialog ();
	// the file manager on the folder (a message when it does not exist)
	void open_folder ();

	// after every change of the name's parts or folder
	sigc::signal<void> CriticalSelectionChanged;

	// A date format choice and its label ("No Date" for none), made when
	// the page is given its state.
	struct DateFormatCols : public Gtk::TreeModelColumnRecord {
		DateFormatCols () { add (format); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportFilename::DateFormat> format;
		Gtk::TreeModelColumn<std::string> label;
	};
	// A time format choice and its label ("No Time" for none).
	struct TimeFormatCols : public Gtk::TreeModelColumnRecord {
		TimeFormatCols () { add (format); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportFilename::TimeFormat> format;
		Gtk::TreeModelColumn<std::string> label;
	};

private:
	// the engine's file name edited (null while unbound)
	VELMOR::ExportFilenamePtr filename;
	Glib::RefPtr<Gtk::SizeGroup> label_sizegroup;
	Gtk::Label include_label;
	Gtk::HBox include_hbox;
	Gtk::Label label_label;
	Gtk::Entry label_entry;
	Gtk::ComboBoxText session_snap_name;
	Gtk::CheckButton timespan_checkbox;
	Gtk::CheckButton revision_checkbox;
	Gtk::SpinButton revision_spinbutton;
	Gtk::HBox path_hbox;
	Gtk::Label path_label;
	Gtk::Entry path_entry;
	Gtk::Button browse_button;
	Gtk::Button open_button;
	Gtk::Label example_filename_label;
	DateFormatCols date_format_cols;
	Glib::RefPtr<Gtk::ListStore> date_format_list;
	Gtk::ComboBox date_format_combo;
	TimeFormatCols time_format_cols;
	Glib::RefPtr<Gtk::ListStore> time_format_list;
	Gtk::ComboBox time_format_combo;
	bool _require_timespan;

	void change_date_format ();
	void change_time_format ();
	void update_label ();
	void update_folder ();
	void change_session_selection ();
	void change_timespan_selection ();
	void change_revision_selection ();
	void change_revision_value ();
	// with several time spans and no other distinguishing part, the time span's
	// name is forced into the name (its box shown mixed)
	void update_timespan_sensitivity ();
	void message (std::string const&);
	// Return in the folder entry checks the folder
	bool folder_activated (GdkEventKey*);
};
