#pragma once

/* Chooses the format profile of one file page from the profile's list of
 * formats, labelled by their descriptions, with buttons to edit the chosen
 * one, remove it or make a new one in the format dialog. The page's choice
 * lives in the engine's format state; edits, removals, new formats and
 * cancelled edits are announced for the owner to pass to the profile
 * manager. */

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

class ExportFormatDialog;

// Made by each file page of the export dialog, owned by it; GUI thread only.
class ExportFormatSelector : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	typedef VELMOR::ExportProfileManager::FormatStatePtr StatePtr;

	ExportFormatSelector ();
	~ExportFormatSelector () override;

	// binds to a page's format state and lists its formats
	void set_state (StatePtr, VELMOR::Session*);
	/* the list again from the state (the owner calls it when the profile's
	 * format list changes) */
	void update_format_list ();
	// chooses that profile in the list (when listed) and emits CriticalSelectionChanged
	void select_format (VELMOR::ExportFormatSpecPtr);
	/* chooses the profile of that name (false when there is none) */
	bool select (std::string const& name);

	/* Edit, New and Remove; tests run the dialog and answer the question
	 * through these (the dialog's run and the question box otherwise) */
	// the format dialog on the chosen profile: Save emits FormatEdited, anything
	// else FormatReverted; gives the dialog's response (Cancel without a profile)
	int open_edit_dialog (bool new_dialog = false);
	// a new profile (from NewFormat) edited at once; removed again when the edit
	// is not saved
	void add_new_format ();
	// emits FormatRemoved for the chosen profile; from the button only after the
	// user agrees
	void remove_format (bool called_from_button = false);
	std::function<int (ExportFormatDialog&)> DialogRunner;
	std::function<bool (std::string const&)> QuestionRunner;
	/* edits the chosen profile, or a new one, with `run` answering the dialog */
	void edit (bool make_new, std::function<int (ExportFormatDialog&)> const& run = nullptr);

	Gtk::ComboBox& combo () { return format_combo; }
	Gtk::Button& edit_button () { return edit_format_button; }
	Gtk::Button& remove_button () { return remove_format_button; }
	Gtk::Button& new_button () { return new_format_button; }
	/* the labels of the list, in its order */
	std::vector<std::string> labels () const;

	// The owner (the file page) acts on these through the profile manager:
	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatEdited;
	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatRemoved;
	// given the profile to start from, gives the new one
	sigc::signal<VELMOR::ExportFormatSpecPtr, VELMOR::ExportFormatSpecPtr> NewFormat;
	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatReverted;
	sigc::signal<void> CriticalSelectionChanged;

	// A format of the profile per row, with its description.
	struct FormatCols : public Gtk::TreeModelColumnRecord {
		FormatCols () { add (format); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportFormatSpecPtr> format;
		Gtk::TreeModelColumn<std::string> label;
	};

private:
	StatePtr state;
	FormatCols format_cols;
	Glib::RefPtr<Gtk::ListStore> format_list;
	Gtk::ComboBox format_combo;
	Gtk::Button edit_format_button;
	Gtk::Button remove_format_button;
	Gtk::Button new_format_button;

	void update_format_combo ();
	// the chosen row's label from the profile's description
	void update_format_description ();
};
