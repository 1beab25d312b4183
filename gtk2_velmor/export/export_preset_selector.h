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
#include <gtkmm/comboboxentrytext.h>

#include "velmor/export/export_profile_manager.h"

// Made by the export dialogs (and the quick export), owned by them; GUI thread only.
class ExportPresetSelector : public Gtk::HBox
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	/* read_only: choose only (no save, new or remove) */
	explicit ExportPresetSelector (bool read_only = false);

	// lists the manager's presets; the manager's current one is chosen
	void set_manager (ManagerPtr);
	// the dialog's settings into the current preset under the entry's name
	void save_preset ();
	// a new preset of the entry's name (only when no preset has it and it is a
	// valid name)
	void create_new ();
	// the current preset removed after the user agrees
	void remove_preset ();
	/* chooses a preset by name (as picking it in the list does) */
	bool select (std::string const& name);
	Gtk::Entry& entry () { return *_combo.get_entry (); }
	/* the list of presets (a read-only selector's owner may show it alone) */
	Gtk::ComboBoxEntryText& combo () { return _combo; }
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
	ManagerPtr _manager;
	Gtk::ComboBoxEntryText _combo;
	Gtk::Button _save_button;
	Gtk::Button _remove_button;
	Gtk::Button _new_button;
	VELMOR::ExportPresetPtr _current;
	VELMOR::ExportPresetPtr _previous;
	// set while the list is refilled: the combo's changes load nothing
	bool _ignore;

	void fill ();
	// a row of the list picked: that preset loads (a warning when it cannot)
	void chosen ();
	void update_buttons ();
};
