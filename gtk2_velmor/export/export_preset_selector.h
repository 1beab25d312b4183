#pragma once

/* The export presets: choose one to load all of the dialog's settings, save
 * the settings into the chosen one, make a new one under a new name, remove
 * the chosen one (after asking). Save and Remove act on the preset the text
 * stands for: the one last chosen, saved or made, while the text still
 * names it; New takes a name no preset has. */

#include <functional>
#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxentry.h>
#include <gtkmm/liststore.h>

#include "velmor/export/export_profile_manager.h"

// Made by the export dialogs (and the quick export), owned by them; GUI thread only.
class ExportPresetSelector : public Gtk::HBox
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	/* read_only: a plain list to choose from (no text, no save, new or remove) */
	explicit ExportPresetSelector (bool read_only = false);
	~ExportPresetSelector () override;

	// lists the manager's presets; the manager's current one is chosen
	void set_manager (ManagerPtr);
	// the list again from the manager, by name, the current preset's row
	// active (loading nothing)
	void sync_with_manager ();
	// the dialog's settings into the current preset under the entry's name,
	// which is then loaded (as a choice from the list is)
	void save_current ();
	// a new preset of the entry's name (only when no preset has it and it is a
	// valid name), then loaded
	void create_new ();
	// the current preset removed after the user agrees
	void remove_current ();
	/* chooses a preset by name, or that preset (as picking its row does) */
	bool select (std::string const& name);
	bool select (VELMOR::ExportPresetPtr);
	/* the entry of the editing row (a read-only selector has none) */
	Gtk::Entry& entry () { return *_entry_combo->get_entry (); }
	/* the list of presets (a read-only selector's owner may show it alone) */
	Gtk::ComboBox& combo () { return *_combo; }
	/* the names in the list, top to bottom */
	std::vector<std::string> listed () const;
	Gtk::Button& save_button () { return _save_button; }
	Gtk::Button& remove_button () { return _remove_button; }
	Gtk::Button& new_button () { return _new_button; }
	/* the preset Save and Remove act on (none while the text names no
	 * preset chosen, saved or made here) */
	VELMOR::ExportPresetPtr current () const { return _current; }

	// after a preset was loaded (the dialog's pages follow it)
	sigc::signal<void> CriticalSelectionChanged;
	/* asks the question of a removal (a question box when unset) */
	std::function<bool (std::string const&)> QuestionRunner;

private:
	struct PresetCols : public Gtk::TreeModelColumnRecord {
		PresetCols ()
		{
			add (label);
			add (preset);
		}
		Gtk::TreeModelColumn<Glib::ustring> label;
		Gtk::TreeModelColumn<VELMOR::ExportPresetPtr> preset;
	};

	ManagerPtr _manager;
	PresetCols _cols;
	Glib::RefPtr<Gtk::ListStore> _list;
	VELMOR::ExportPresetPtr _current;
	VELMOR::ExportPresetPtr _previous;
	bool _read_only;
	Gtk::ComboBoxEntry* _entry_combo; ///< the editing mode's combo, else null
	std::unique_ptr<Gtk::ComboBox> _combo;
	Gtk::Button _save_button;
	Gtk::Button _remove_button;
	Gtk::Button _new_button;
	sigc::connection _select_connection;
	sigc::connection _entry_connection;

	std::string text () const;
	// the chosen preset loaded (a warning when it cannot)
	void load (VELMOR::ExportPresetPtr);
	// read-only mode: a row chosen loads its preset
	void selection_changed ();
	// editing mode: a row chosen loads its preset; typed text only decides
	// which preset Save and Remove act on, and whether New can make one
	void update_selection ();
	// Save and Remove while the text stands for a preset; New for a new,
	// valid name
	void update_buttons ();
	void block (bool);
};
