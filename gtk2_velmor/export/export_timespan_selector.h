#pragma once

/* The "Time Span" page of the export dialog: which spans of the timeline to
 * export (the session, the selection, range markers), whether to export in
 * real time, and the time format the page shows. Edits go straight into the
 * profile manager's time-span state. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

class ExportTimespanSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportTimespanSelector (VELMOR::Session*, ManagerPtr);
	~ExportTimespanSelector () override;

	/* Shows the manager's current state (after a preset change). */
	virtual void sync_with_manager ();
	void allow_realtime_export (bool);
	bool realtime_allowed () const { return _realtime_allowed; }

	sigc::signal<void> CriticalSelectionChanged;

	/* The page's list: one row per range it offers. */
	struct RangeCols : public Gtk::TreeModel::ColumnRecord {
		RangeCols ()
		{
			add (selected);
			add (name);
			add (start);
			add (length);
			add (location);
		}
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> start;
		Gtk::TreeModelColumn<std::string> length;
		Gtk::TreeModelColumn<VELMOR::Location*> location;
	};
	RangeCols range_cols;
	Glib::RefPtr<Gtk::ListStore> range_list;
	Gtk::CheckButton realtime_button;

	/* Selects the row of a range (tests and presets) and writes the state. */
	void select_range (VELMOR::Location const*, bool yn);

protected:
	ManagerPtr _manager;
	VELMOR::ExportProfileManager::TimespanStatePtr _state;
	Gtk::ComboBoxText _time_format_combo;
	Gtk::TreeView _range_view;
	Gtk::ScrolledWindow _range_scroller;
	bool _realtime_allowed;
	bool _ignore;

	virtual void fill_range_list () = 0;
	void add_range_row (VELMOR::Location*, bool selected);
	void update_timespans ();
	std::string time_text (VELMOR::samplepos_t) const;
	void time_format_changed ();
	void realtime_toggled ();
	void row_toggled (Glib::ustring const& path);
};

/* One range only: the range, the selection or a region's span. */
class ExportTimespanSelectorSingle : public ExportTimespanSelector
{
public:
	ExportTimespanSelectorSingle (VELMOR::Session*, ManagerPtr, std::string const& range_id);

protected:
	void fill_range_list () override;

private:
	std::string _range_id;
};

/* Any number of the session's ranges, each chosen by its check box. */
class ExportTimespanSelectorMultiple : public ExportTimespanSelector
{
public:
	ExportTimespanSelectorMultiple (VELMOR::Session*, ManagerPtr);

protected:
	void fill_range_list () override;
};
