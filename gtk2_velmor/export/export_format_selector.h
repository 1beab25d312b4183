#pragma once

/* Chooses the format profile of one file page: a list of the profiles the
 * manager knows, with buttons to edit the chosen one, make a new one or
 * remove it. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>

#include "zelt/signals.h"

#include "velmor/export/export_profile_manager.h"

class ExportFormatSelector : public Gtk::HBox
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportFormatSelector (ManagerPtr, VELMOR::ExportProfileManager::FormatStatePtr);

	void sync_with_manager ();
	/* chooses the profile of that name (false when there is none) */
	bool select (std::string const& name);
	/* edits the chosen profile (or a new one) in the format dialog; the dialog's
	 * answer comes back through the given function in tests, from a run otherwise */
	void edit (bool make_new, std::function<int (class ExportFormatDialog&)> const& run = nullptr);

	Gtk::ComboBoxText& combo () { return _combo; }

	sigc::signal<void> CriticalSelectionChanged;

private:
	ManagerPtr _manager;
	VELMOR::ExportProfileManager::FormatStatePtr _state;
	Gtk::ComboBoxText _combo;
	Gtk::Button _edit_button;
	Gtk::Button _new_button;
	Gtk::Button _remove_button;
	bool _ignore;
	ZELT::ScopedConnection _list_connection;

	void fill ();
	void chosen ();
	void remove ();
};
