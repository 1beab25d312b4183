#pragma once

/* The "Time Span" page of the export dialog: which ranges of the session are
 * exported (the session, range markers, the time selection, a region's
 * span), each with its own realtime choice, their names (edited in place),
 * and the time format the page shows positions in. Every change goes
 * straight into the profile manager's time-span state. */

#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "velmor/export/export_profile_manager.h"
#include "velmor/session/session_handle.h"

// Made by the export dialog's init_components (owned by it); GUI thread only.
class ExportTimespanSelector : public Gtk::VBox, public VELMOR::SessionHandlePtr
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	ExportTimespanSelector (VELMOR::Session*, ManagerPtr, bool multi);
	~ExportTimespanSelector () override;

	/* Shows the manager's state (after loading the profile or a preset);
	 * throws std::runtime_error when the manager has no time-span state. */
	void sync_with_manager ();
	// whether a real-time export is possible at all (not for regions, stems from
	// the tracks' own channels); the RT column and toggle follow
	virtual void allow_realtime_export (bool);
	bool realtime_allowed () const { return _realtime_allowed; }

	// ticks or unticks every row and writes the time spans
	void set_selection_state_of_all_timespans (bool);
	// the format combo set from the manager's state
	void set_time_format_from_state ();

	/* position texts in the formats of the page */
	// "start → end" and the length in the page's time format (an empty length
	// for a zero-length range); positions in samples
	std::string construct_label (VELMOR::Location const*) const;
	std::string construct_length (VELMOR::Location const*) const;
	std::string timecode_str (int64_t samples) const;
	std::string bbt_str (int64_t samples) const;
	std::string ms_str (int64_t samples) const;

	// after a change the warnings and file names depend on
	sigc::signal<void> CriticalSelectionChanged;

	// A time format choice and its label.
	struct TimeFormatCols : public Gtk::TreeModelColumnRecord {
		TimeFormatCols () { add (format); add (label); }
		Gtk::TreeModelColumn<VELMOR::ExportProfileManager::TimeFormat> format;
		Gtk::TreeModelColumn<std::string> label;
	};

	// A range per row: the marker, its span as text, whether and how it
	// is exported (realtime), its name, length and date, and the figures
	// in samples they show.
	struct RangeCols : public Gtk::TreeModelColumnRecord {
		RangeCols ()
		{
			add (location);
			add (time_span_text);
			add (selected);
			add (realtime);
			add (name);
			add (length_text);
			add (date_text);
			add (timestamp);
			add (length_in_samples);
			add (start_in_samples);
		}
		Gtk::TreeModelColumn<VELMOR::Location*> location;
		Gtk::TreeModelColumn<std::string> time_span_text;
		Gtk::TreeModelColumn<bool> selected;
		Gtk::TreeModelColumn<bool> realtime;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> length_text;
		Gtk::TreeModelColumn<std::string> date_text;
		// the range's timestamp (seconds since the epoch); date_text shows it
		Gtk::TreeModelColumn<long> timestamp;
		Gtk::TreeModelColumn<int64_t> length_in_samples;
		Gtk::TreeModelColumn<int64_t> start_in_samples;
	};

	RangeCols range_cols;
	Glib::RefPtr<Gtk::ListStore> range_list;
	// the session's real-time export option, shown mixed when the rows differ
	Gtk::CheckButton realtime_toggle;
	/* (the name older callers know it by) */
	Gtk::CheckButton& realtime_button;
	Gtk::ComboBox& time_format_combo () { return format_combo; }
	Gtk::TreeView& range_view () { return range_tree; }

	/* Ticks (or not) the row of a range as its check box would, for tests. */
	void select_range (VELMOR::Location const*, bool yn);
	/* Switches a row's RT value as its check box would. */
	void set_row_realtime (VELMOR::Location const*, bool yn);
	/* Renames a row as an edit of its "Range" cell would. */
	void update_range_name (std::string const& path, std::string const& new_name);

protected:
	ManagerPtr profile_manager;
	VELMOR::ExportProfileManager::TimespanStatePtr state;
	bool _realtime_allowed;
	Gtk::HBox options_row;
	Gtk::Label format_label;
	TimeFormatCols format_columns;
	Glib::RefPtr<Gtk::ListStore> format_store;
	Gtk::ComboBox format_combo;
	Gtk::TreeView range_tree;
	Gtk::ScrolledWindow range_scroller;

	// the rows from the manager's ranges; update_timespans writes the ticked rows
	// back as the manager's time spans
	virtual void fill_range_list () = 0;
	virtual void update_timespans () = 0;
	/* the realtime toggle set to the rows' common value, or shown mixed */
	void reconcile_realtime_toggle ();
	// one time span for the range, added to the manager's state
	void add_range_to_selection (VELMOR::Location const*, bool realtime);
	void fill_row (Gtk::TreeModel::Row&, VELMOR::Location*, bool selected, bool realtime);
	// flips the session's real-time export option and every row with it
	void toggle_realtime ();
	// the chosen format into the manager's state, and the rows' texts again
	void change_time_format ();
	int location_sorter (Gtk::TreeModel::iterator const&, Gtk::TreeModel::iterator const&);
	/* the columns after the check boxes, with their sort keys */
	void append_text_columns ();
	bool realtime_option () const;

private:
	// set while toggle_realtime runs (the toggle's own signal is ignored)
	bool _in_toggle;
};

/* One range: the range, the selection or a region's span; always exported. */
class ExportTimespanSelectorSingle : public ExportTimespanSelector
{
public:
	// range_id: the id the profile manager gives the range exported
	ExportTimespanSelectorSingle (VELMOR::Session*, ManagerPtr, std::string const& range_id);
	void allow_realtime_export (bool) override;

protected:
	void fill_range_list () override;
	void update_timespans () override;

private:
	std::string range_id;
};

/* Any number of the session's ranges, each ticked in its row. */
class ExportTimespanSelectorMultiple : public ExportTimespanSelector
{
public:
	ExportTimespanSelectorMultiple (VELMOR::Session*, ManagerPtr);
	void allow_realtime_export (bool) override;
	// a row's check box changed: the time spans written and the dialog told
	void update_selection ();
	// the rows ticked as the manager's time spans say
	void set_selection_from_state ();

protected:
	void fill_range_list () override;
	void update_timespans () override;
};
