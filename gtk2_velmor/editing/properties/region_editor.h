/* The general properties pane of one region (name, sources, position, end,
 * length, sync point and file start, audition, the region's own tempo and
 * meter, and the list of its effects), the base of the audio region pane,
 * and the tool window that shows a region view's pane. */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/table.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "zelt/signals.h"
#include "widgets/misc_widgets.h"
#include "velmor/session/session_handle.h"

#include "shared_widgets/audio_clock.h"
#include "windows/velmor_window.h"

namespace VELMOR {
class Region;
class Session;
}

class ClockGroup;
class RegionView;

// Made and owned by a RegionEditorWindow, the selection properties pane (the
// audio pane) or the MIDI tools panel. GUI thread; the region's changes
// arrive through the GUI event loop.
class RegionEditor : public VelmorWidgets::Frame, public VELMOR::SessionHandlePtr
{
public:
	class RegionFxBox;
	class RegionFxEntry;

	// follows the region's property changes and the session's audition state
	RegionEditor (VELMOR::Session*, std::shared_ptr<VELMOR::Region>);
	~RegionEditor () override;

	/* The effects box's actions and key bindings; once, at start-up. */
	static void setup_actions_and_bindings ();

	std::shared_ptr<VELMOR::Region> region () const { return _region; }

	/* The texts shown (for the window title and for tests). */
	std::string name_text () const { return _name_entry.get_text (); }
	std::string position_text () const { return _position_clock.text (); }
	std::string length_text () const { return _length_clock.text (); }
	std::string sources_caption () const { return _sources_label.get_text (); }
	/* the list of the region's effects; none for a region without audio */
	RegionFxBox* fx_box () const { return _fx_box.get (); }
	// the effects list and its label are shown
	bool fx_box_shown () const;

	/* The editing widgets, as a user reaches them. */
	Gtk::Entry& name_entry () { return _name_entry; }
	AudioClock& position_clock () { return _position_clock; }
	AudioClock& end_clock () { return _end_clock; }
	AudioClock& length_clock () { return _length_clock; }
	AudioClock& sync_relative_clock () { return _sync_relative_clock; }
	AudioClock& sync_absolute_clock () { return _sync_absolute_clock; }
	AudioClock& start_clock () { return _start_clock; }
	Gtk::ToggleButton& audition_button () { return _audition_button; }
	Gtk::Entry& tempo_entry () { return _tempo_entry; }
	Gtk::Entry& meter_entry () { return _meter_entry; }
	Gtk::TreeView& sources_view () { return _sources_view; }

	/* The region tempo the entry takes, in quarter notes per minute: above
	 * zero and at most this. */
	static constexpr double max_region_tempo = 1000.0;
	/* What the meter entry takes: 1 to 128 divisions of a note value the
	 * meter dialog offers (1, 2, 3, 4, 8 ... 128). */
	static bool legal_meter (int divisions, int note_value);

protected:
	/* Runs in the GUI thread for every change of the region's properties;
	 * subclasses extend it and call it first. */
	virtual void region_changed (ZELT::PropertyChange const&);
	// closing refreshes the clocks from the region and keeps the pane
	bool on_delete_event (GdkEventAny*) override;

	std::shared_ptr<VELMOR::Region> _region;
	/* Four columns; subclasses attach their rows from row 4 on. */
	Gtk::Table _table;

private:
	void name_changed ();
	// Return takes the typed name (an empty one puts the region's back)
	void name_entry_activated ();
	bool name_entry_focus_out (GdkEventFocus*);
	// the clocks follow the region's position, end, length, sync point and
	// start (a move arrives as a change of length)
	void bounds_changed (ZELT::PropertyChange const&);
	// the tempo (quarters per minute) and meter entries, or "undefined"
	void tempo_changed (ZELT::PropertyChange const&);
	void connect_editor_events ();

	// only a region on a playlist can be moved or trimmed here
	bool in_playlist () const;
	// the last unit of the region (its end clock shows that)
	Temporal::timepos_t one_unit_before_end () const;

	// Each clock's edit is one undo step (on a playlist's region only): move,
	// trim the end, set the length (from the position), set the sync point. The
	// clocks then show what the region took.
	void position_clock_changed ();
	void end_clock_changed ();
	void length_clock_changed ();
	void sync_offset_relative_clock_changed ();
	void sync_offset_absolute_clock_changed ();
	// runs `op` as one undo step named `name` (without a session: directly)
	void commit (std::string const& name, std::function<void ()> const& op);

	// auditions the region through the session, or stops it
	void audition_button_toggled ();
	void audition_state_changed (bool);

	// Return sets the region's tempo (above 0, at most max_region_tempo) or its
	// meter ("divisions/note value", see legal_meter); a refused entry is
	// cleared. Other keys are filtered to what the entries take.
	bool tempo_entry_key (GdkEventKey*);
	bool meter_entry_key (GdkEventKey*);
	bool tempo_entry_focused (GdkEventFocus*);
	bool meter_entry_focused (GdkEventFocus*);

	Gtk::Table _clock_table;
	Gtk::Table _tempo_table;

	Gtk::Label _name_label;
	Gtk::Entry _name_entry;
	Gtk::HBox _name_box;
	Gtk::Label _position_label;
	Gtk::Label _end_label;
	Gtk::Label _length_label;
	Gtk::Label _sync_relative_label;
	Gtk::Label _sync_absolute_label;
	Gtk::Label _start_label;
	Gtk::Label _fx_label;
	Gtk::Label _tempo_label;
	Gtk::Label _meter_label;
	Gtk::Entry _tempo_entry;
	Gtk::Entry _meter_entry;
	Gtk::ToggleButton _audition_button;

	std::unique_ptr<ClockGroup> _clock_group;
	AudioClock _position_clock;
	AudioClock _end_clock;
	AudioClock _length_clock;
	AudioClock _sync_relative_clock;
	AudioClock _sync_absolute_clock;
	AudioClock _start_clock;

	std::unique_ptr<RegionFxBox> _fx_box;

	Gtk::Label _sources_label;
	/* The one column of the sources list: a source's name. */
	struct SourceColumns : public Gtk::TreeModel::ColumnRecord {
		SourceColumns () { add (name); }
		Gtk::TreeModelColumn<std::string> name;
	};
	SourceColumns _source_columns;
	Glib::RefPtr<Gtk::ListStore> _sources;
	Gtk::TreeView _sources_view;

	ZELT::ScopedConnection _region_connection;
	ZELT::ScopedConnection _audition_connection;
	// expires with the pane: deferred calls check it first
	std::shared_ptr<int> _alive;
};

/* "Region Properties": a tool window holding the properties pane of a
 * region view's region: the audio pane for audio regions, the general one
 * otherwise. The region view owns it and deletes it when it goes; closed,
 * it only hides, to be shown again. */
class RegionEditorWindow : public VelmorWindow
{
public:
	// Holds the audio pane for an audio region, else the general one.
	RegionEditorWindow (VELMOR::Session*, RegionView&);
	~RegionEditorWindow () override;

	RegionEditor& region_editor () { return *_editor; }

	// shows every widget and raises the window
	void present_all ();

	/* the session kept here, and handed to the pane (a null one is not) */
	void set_session (VELMOR::Session*) override;

protected:
	// hides the pane as well
	void on_unmap () override;
	// the window closed by its frame hides, and stays for the next showing
	bool on_delete_event (GdkEventAny*) override;

private:
	std::unique_ptr<RegionEditor> _editor;
};
