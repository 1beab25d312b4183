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

class ExportFormatSelector : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	typedef VELMOR::ExportProfileManager::FormatStatePtr StatePtr;

	ExportFormatSelector ();
	~ExportFormatSelector () override;

	void set_state (StatePtr, VELMOR::Session*);
	/* the list again from the state (the owner calls it when the profile's
	 * format list changes) */
	void update_format_list ();
	void select_format (VELMOR::ExportFormatSpecPtr);
	/* chooses the profile of that name (false when there is none) */
	bool select (std::string const& name);

	/* Edit, New and Remove; tests run the dialog and answer the question
	 * through these (the dialog's run and the question box otherwise) */
	int open_edit_dialog (bool new_dialog = false);
	void add_new_format ();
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

	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatEdited;
	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatRemoved;
	sigc::signal<VELMOR::ExportFormatSpecPtr, VELMOR::ExportFormatSpecPtr> NewFormat;
	sigc::signal<void, VELMOR::ExportFormatSpecPtr> FormatReverted;
	sigc::signal<void> CriticalSelectionChanged;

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
	void update_format_description ();
};
