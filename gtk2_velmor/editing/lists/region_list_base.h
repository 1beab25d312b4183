#pragma once

/* The shared base of every list of regions (the editor's regions and
 * sources pages, the cue page's lists): one tree model of regions with a
 * fixed set of columns, kept in step with the session's regions through the
 * engine's region signals, positions and lengths in the primary clock's
 * mode, in-place renaming and tagging, and regions dragged out of the list
 * by id. Subclasses choose the columns they show and which regions belong.
 *
 * GUI thread only; engine signals arrive through the GUI event loop. The
 * list never makes or deletes regions, and its edits (name, tags, lock,
 * mute, opacity) are not undo steps. */

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include <gdkmm/color.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "temporal/timeline.h"

#include "zedor2ezu/dnd_treeview.h"

#include "velmor/media/region.h"
#include "velmor/session/session_handle.h"

namespace VELMOR {
class Route;
}

// A subclass (EditorRegions, EditorSources, the cue page's lists) is owned by
// the page that shows it.
class RegionListBase : public VELMOR::SessionHandlePtr
{
public:
	RegionListBase ();
	virtual ~RegionListBase ();

	// follows the session's new regions and their property changes; no session:
	// every row goes
	void set_session (VELMOR::Session*) override;

	/* the widget the owner places in its page */
	Gtk::Widget& widget () { return _scroller; }

	/* every row gone (the session's regions stay) */
	void clear ();
	/* every row made again from the session's regions, keeping the sort */
	void redisplay ();

	/* a row for a region that belongs (list_region) and has a file source */
	void add_region (std::shared_ptr<VELMOR::Region>);
	/* its row goes, if it had one */
	void remove_weak_region (std::weak_ptr<VELMOR::Region>);
	/* the engine's property changes of regions, applied to their rows (a
	 * batch with the model detached) */
	virtual void regions_changed (std::shared_ptr<VELMOR::RegionList>, ZELT::PropertyChange const&);
	/* which regions belong: here every region but whole-file ones */
	virtual bool list_region (std::shared_ptr<VELMOR::Region>) const;

	/* the model detached from the view, unsorted, the selection handler
	 * blocked, for a batch of changes; thaw undoes all three */
	void freeze_tree_model ();
	void thaw_tree_model ();
	bool frozen () const { return _frozen > 0; }
	/* freezes on each `begin`, thaws on each `end` (an owner's bulk edits) */
	void freeze_between (ZELT::Signal<void ()>& begin, ZELT::Signal<void ()>& end);

	// the start and length texts again in the primary clock's mode
	void clock_format_changed ();

	/* while set, redisplay () does nothing; clearing it redisplays */
	void suspend_redisplay () { _no_redisplay = true; }
	void resume_redisplay ()
	{
		_no_redisplay = false;
		redisplay ();
	}
	bool redisplay_suspended () const { return _no_redisplay; }

	/* Every column any region list may show; each list picks its own. */
	struct Columns : public Gtk::TreeModel::ColumnRecord {
		Columns ()
		{
			add (name);
			add (channels);
			add (regionfx);
			add (tags);
			add (start);
			add (length);
			add (spare1);
			add (spare2);
			add (spare3);
			add (spare4);
			add (locked);
			add (muted);
			add (opaque);
			add (path);
			add (region);
			add (color);
			add (position);
			add (captured_for);
			add (take_id);
			add (natural_pos);
			add (natural_position);
			add (xruns);
		}
		// name, and channels: sources of an audio region (0 for MIDI)
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<int> channels;
		// the number of region effect plug-ins
		Gtk::TreeModelColumn<unsigned long> regionfx;
		Gtk::TreeModelColumn<std::string> tags;
		// start (position) and length as texts in the primary clock's mode
		Gtk::TreeModelColumn<std::string> start;
		Gtk::TreeModelColumn<std::string> length;
		// free columns a subclass may fill
		Gtk::TreeModelColumn<std::string> spare1;
		Gtk::TreeModelColumn<std::string> spare2;
		Gtk::TreeModelColumn<std::string> spare3;
		Gtk::TreeModelColumn<std::string> spare4;
		Gtk::TreeModelColumn<bool> locked;
		Gtk::TreeModelColumn<bool> muted;
		Gtk::TreeModelColumn<bool> opaque;
		// the first source's file, "MISSING <name>" when it is missing, shown with
		// its full path only when outside the session's folders
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Region>> region;
		// the row's text colour (missing source, or the normal one)
		Gtk::TreeModelColumn<Gdk::Color> color;
		// the region's position, for sorting the start column
		Gtk::TreeModelColumn<Temporal::timepos_t> position;
		// what the first source was captured for, and its take id
		Gtk::TreeModelColumn<std::string> captured_for;
		Gtk::TreeModelColumn<std::string> take_id;
		// where the first source was recorded or imported, as text and as a time
		Gtk::TreeModelColumn<std::string> natural_pos;
		Gtk::TreeModelColumn<Temporal::timepos_t> natural_position;
		// dropouts in the capture that wrote the first source
		Gtk::TreeModelColumn<unsigned long> xruns;
	};

	/* A list that fills when shown lists a new session's regions only when
	 * it is first shown on screen or its rows are asked for (a large session
	 * opens without making rows nobody sees); from then on it is kept in
	 * step as any list. */
	void set_fill_when_shown (bool yn) { _fill_when_shown = yn; }
	/* the session's regions are not listed yet */
	bool unfilled () const { return _unfilled; }
	/* lists them now if they are not yet */
	void fill () const;

	/* for owners and tests (each lists the regions first) */
	Columns const& columns () const { return _columns; }
	Glib::RefPtr<Gtk::TreeStore> model () const
	{
		fill ();
		return _model;
	}
	Gtk::TreeView& view ()
	{
		fill ();
		return _display;
	}
	/* the row showing the region, or an invalid iterator */
	Gtk::TreeModel::iterator row_of (std::shared_ptr<VELMOR::Region> const&) const;
	size_t n_rows () const
	{
		fill ();
		return region_row_map.size ();
	}
	/* the regions of the selected rows, in row order */
	std::vector<std::shared_ptr<VELMOR::Region>> selected_regions () const;
	/* the region of the one selected row, or null unless exactly one is selected */
	std::shared_ptr<VELMOR::Region> get_single_selection () const;

	/* the cell edits and toggles, by row path */
	// Renames (or re-tags) the row's region; the row shows what the engine kept.
	virtual void name_edit (std::string const& path, std::string const& new_text);
	virtual void tag_edit (std::string const& path, std::string const& new_text);
	// flip the region's lock, mute or opaque flag
	void locked_changed (std::string const& path);
	void muted_changed (std::string const& path);
	void opaque_changed (std::string const& path);

	// Tab and Shift-Tab (tertiary) end an edit and move to the next or previous
	// row; other keys go on.
	virtual bool key_press (GdkEventKey*);
	// nothing of its own: false
	virtual bool button_press (GdkEventButton*);

	/* the drag-out text for one of the two region targets, for the
	 * selected regions of the dragged data type */
	std::string drag_text (std::string const& target) const;
	// a drag out names the dragged regions' data type for the editor's drop
	// (zeltid_dragged_dt: 0 audio, 1 MIDI, 2 none)
	void drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	void drag_end (Glib::RefPtr<Gdk::DragContext> const&);

protected:
	/* The cells of one row whose values differ from what they show, written
	 * to the store together when committed: one row change for the view, one
	 * look at the row's place in the sort, nothing for a cell that stays. */
	struct CellWrites;
	/* the cells the change shows (all for an empty one); a fresh row's
	 * cells are written without reading them first */
	void populate_row (std::shared_ptr<VELMOR::Region>, Gtk::TreeModel::Row const&, ZELT::PropertyChange const&, bool fresh = false);
	void populate_row_position (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_length (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_locked (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_muted (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_opaque (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_regionfx (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_source (std::shared_ptr<VELMOR::Region>, CellWrites&);
	void populate_row_name (std::shared_ptr<VELMOR::Region>, CellWrites&);
	/* the row's name, channels and tags as the engine keeps them */
	void show_name_of (std::shared_ptr<VELMOR::Region>, Gtk::TreeModel::Row const&);

	// A column header with its label and tooltip; sort_id sorts by that model
	// column.
	void setup_col (Gtk::TreeViewColumn*, int sort_id, Gtk::AlignmentEnum, std::string const& label, std::string const& tooltip,
	                bool require_mod_to_edit);
	void setup_toggle (Gtk::TreeViewColumn*, sigc::slot<void, std::string const&>);

	/* a column with an empty title showing a model column with a cell
	 * that cannot be edited, fixed at `width` pixels, appended to the view */
	template <typename T>
	Gtk::TreeViewColumn* add_fixed_column (Gtk::TreeModelColumn<T> const& col, int width)
	{
		Gtk::TreeViewColumn* tvc = Gtk::manage (new Gtk::TreeViewColumn ("", col));
		tvc->set_sizing (Gtk::TREE_VIEW_COLUMN_FIXED);
		tvc->set_fixed_width (width);
		_display.append_column (*tvc);
		return tvc;
	}
	/* the same, as wide as `sample` laid out in the view's font */
	template <typename T>
	Gtk::TreeViewColumn* append_text_sized_col (Gtk::TreeModelColumn<T> const& col, std::string const& sample)
	{
		return add_fixed_column (col, text_width (sample));
	}
	// the width of `sample` in the view's font, in pixels
	int text_width (std::string const&);

	void add_name_column ();
	void add_tag_column ();
	// natural order of names (2 before 10)
	int name_sorter (Gtk::TreeModel::iterator const&, Gtk::TreeModel::iterator const&) const;

	void name_editing_started (Gtk::CellEditable*, std::string const&);
	void tag_editing_started (Gtk::CellEditable*, std::string const&);
	void name_editing_canceled ();
	void tag_editing_canceled ();
	// the pointer over the list takes the keyboard focus (not while editing)
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	bool focus_in (GdkEventFocus*);
	bool focus_out (GdkEventFocus*);
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);

	Columns _columns;
	// the column and order the list is sorted by
	int _sort_col_id = 0;
	Gtk::SortType _sort_type = Gtk::SORT_ASCENDING;
	// the cell being edited, if any
	Gtk::CellEditable* _name_editable = nullptr;
	Gtk::CellEditable* _tags_editable = nullptr;
	// the window's focus before the list took it
	Gtk::Widget* _old_focus = nullptr;
	Gtk::ScrolledWindow _scroller;
	Zedor2ezu::DnDTreeView<std::shared_ptr<VELMOR::Region>> _display;
	Glib::RefPtr<Gtk::TreeStore> _model;
	bool _no_redisplay = false;
	bool _fill_when_shown = false;
	bool _unfilled = false;
	/* the rows were just made by a deferred fill (the owner may select) */
	virtual void filled () {}
	int _frozen = 0;
	bool _filling = false; /* redisplay fills the detached, unsorted model */
	/* the playlists of the tracks, taken once for a fill (a fill asks for
	 * every region whether its playlist is a track's) */
	std::set<VELMOR::Playlist const*> _active_playlists;
	bool playlist_active (std::shared_ptr<VELMOR::Playlist> const&) const;
	/* an import makes its regions before the tracks whose playlists take
	 * them: a new track's regions are listed when the track comes */
	void regions_of_new_tracks (std::list<std::shared_ptr<VELMOR::Route>> const&);
	void watch_playlist_of (std::shared_ptr<VELMOR::Route> const&);
	/* the regions put on each track's playlist, by track */
	std::map<void const*, ZELT::ScopedConnection> _playlist_connections;
	// the row of each listed region
	std::unordered_map<std::shared_ptr<VELMOR::Region>, Gtk::TreeModel::iterator> region_row_map;
	sigc::connection _change_connection;
	ZELT::ScopedConnection _editor_freeze_connection;
	ZELT::ScopedConnection _editor_thaw_connection;
	ZELT::ScopedConnectionList _remove_region_connections;
	sigc::connection _clock_connection;
};
