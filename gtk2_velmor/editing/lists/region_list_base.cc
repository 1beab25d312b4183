/*
 * Keeps a sortable tree view in step with the engine's regions, one row per region that the list
 * accepts and whose playlist is in use. Region signals, new tracks and playlist additions all end
 * in regions_changed, which adds, updates or erases rows and uses region_row_map to find a
 * region's row. A full rebuild goes through redisplay, which can be put off until fill when the
 * list is not on screen. Freezing detaches the store from the view during bulk work, so code here
 * must ask frozen before it attaches the store again. Edits in cells go to the region, and drags
 * hand out region ids as text.
 */
#include "editing/lists/region_list_base.h"

#include <cstdio>
#include <vector>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "zelt/file_utils.h"
#include "zelt/i18n.h"

#include "temporal/tempo_map.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/file_source.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_take.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/session/session_directory.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "widgets/misc_widgets.h"

#include "app/ui/velmor_ui.h"
#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "text/natural_compare.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "editing/editor/public_editor.h"
#include "transport/main_clock.h"

using namespace VELMOR;
using Temporal::timepos_t;

namespace {

// The first target carries the ids of all dragged regions joined by commas, the second carries a
// single id; drag_text decides between them by comparing with these strings.
const char* const region_ids_target = "x-velmor/region.zeltids";
const char* const region_id_target = "x-velmor/region.zeltid";

ZELT::EventLoop*
gui_loop ()
{
	// This gives the loop of the calling thread, so it has to be called where the list's handlers
	// should run. Slots that may fire in another thread must be given a loop fetched beforehand,
	// as set_session does for RouteAdded.
	return ZELT::EventLoop::get_event_loop_for_thread ();
}

} // namespace

// Collects the changed cells of one row and writes them with a single store call, so that the view
// and the sorting react once per row rather than once per cell. Nothing reaches the store until
// commit is called; an object destroyed without it drops its values.
struct RegionListBase::CellWrites {
	/* a fresh row's cells are all written, unread */
	CellWrites (Gtk::TreeModel::Row const& r, bool fresh)
		: row (r)
		, fresh (fresh)
	{
	}
	~CellWrites ()
	{
		// Each stored GValue was initialised by set and may own a string or boxed copy, which the
		// vector would not release by itself.
		for (GValue& v : values) {
			g_value_unset (&v);
		}
	}
	// A copy would hold the same raw GValues, and both destructors would then release the same
	// contents.
	CellWrites (CellWrites const&) = delete;
	CellWrites& operator= (CellWrites const&) = delete;

	template <typename T, typename V>
	void set (Gtk::TreeModelColumn<T> const& col, V const& value)
	{
		// Converting to the column's type first makes the comparison one of contents: a char
		// buffer becomes a string here and is not compared by address.
		const T v (value);
		// An unchanged cell is left out, so a row in which nothing changed causes no store call. A
		// fresh row skips the read and takes every value.
		if (!fresh && row.get_value (col) == v) {
			return;
		}
		Glib::Value<T> gv;
		gv.init (col.type ());
		gv.set (v);
		// The plain GValue needs a copy of its own, because gv releases its contents at the end of
		// this method while the stored value has to last until the destructor.
		values.push_back (GValue ());
		GValue& out = values.back ();
		out = G_VALUE_INIT;
		g_value_init (&out, G_VALUE_TYPE (gv.gobj ()));
		g_value_copy (gv.gobj (), &out);
		// The entry in columns and the one in values must be added together: the store call in
		// commit pairs them by index.
		columns.push_back (col.index ());
	}

	void commit (Glib::RefPtr<Gtk::TreeStore> const& store)
	{
		if (columns.empty ()) {
			return;
		}
		// The store call wants an iterator it may write to, so it gets a copy and the row keeps
		// its own.
		GtkTreeIter iter = *row.gobj ();
		gtk_tree_store_set_valuesv (store->gobj (), &iter, columns.data (), values.data (), (gint) columns.size ());
	}

	Gtk::TreeModel::Row row;
	const bool fresh;
	std::vector<gint> columns;
	std::vector<GValue> values;
};

RegionListBase::RegionListBase ()
{
	_display.set_size_request (100, -1);
	_display.set_rules_hint (true);
	_display.set_name ("RegionList");
	// GTK accepts this mode only when every column has fixed sizing, so a column added later must
	// be given a fixed width too.
	_display.set_fixed_height_mode (true);
	_display.set_reorderable (false);

	_model = Gtk::TreeStore::create (_columns);
	// Sort id 0 is the one for which add_name_column installs natural_compare, so the list starts
	// out in the order of names.
	_model->set_sort_column (0, Gtk::SORT_ASCENDING);

	/* the regions go by id to drop sites of this program */
	std::vector<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry (region_ids_target, Gtk::TARGET_SAME_APP));
	targets.push_back (Gtk::TargetEntry (region_id_target, Gtk::TARGET_SAME_APP));
	_display.drag_source_set (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY);

	// The last argument asks for a call after the widget's own handler. The button, crossing,
	// focus-in and key handlers below pass false to come before it, which lets them stop an event
	// by returning true.
	_display.signal_drag_begin ().connect (sigc::mem_fun (*this, &RegionListBase::drag_begin), true);
	_display.signal_drag_end ().connect (sigc::mem_fun (*this, &RegionListBase::drag_end), true);
	_display.signal_drag_data_get ().connect (sigc::mem_fun (*this, &RegionListBase::drag_data_get), true);

	_display.set_model (_model);
	_display.set_headers_visible (true);
	if (UIConfiguration::instance ().get_use_tooltips ()) {
		_display.set_tooltip_column (13);
	}
	_display.get_selection ()->set_mode (Gtk::SELECTION_MULTIPLE);

	_scroller.add (_display);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);

	_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &RegionListBase::button_press), false);
	_display.signal_enter_notify_event ().connect (sigc::mem_fun (*this, &RegionListBase::enter_notify), false);
	_display.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &RegionListBase::leave_notify), false);
	_scroller.signal_focus_in_event ().connect (sigc::mem_fun (*this, &RegionListBase::focus_in), false);
	_scroller.signal_focus_out_event ().connect (sigc::mem_fun (*this, &RegionListBase::focus_out));
	_scroller.signal_key_press_event ().connect (sigc::mem_fun (*this, &RegionListBase::key_press), false);

	// The clock is looked up once, here. A list built before the primary clock exists gets no call
	// when the clock's mode changes.
	if (VELMOR_UI::theVelmorUI && VELMOR_UI::theVelmorUI->primary ()) {
		_clock_connection = VELMOR_UI::theVelmorUI->primary ()->ModeChanged.connect (sigc::mem_fun (*this, &RegionListBase::clock_format_changed));
	}
}

RegionListBase::~RegionListBase ()
{
	// Signals are cut before the members they use are destroyed, so no handler can run on a list
	// that is half gone.
	_clock_connection.disconnect ();
	_change_connection.disconnect ();
	_remove_region_connections.drop_connections ();
	_editor_freeze_connection.disconnect ();
	_editor_thaw_connection.disconnect ();
	region_row_map.clear ();
}

void
RegionListBase::set_session (Session* s)
{
	// The watches on playlists belong to the tracks of the session being left, so they go before
	// the handle changes. With no new session, clear empties the rows as well.
	_playlist_connections.clear ();
	SessionHandlePtr::set_session (s);
	if (!s) {
		clear ();
		return;
	}
	// A single changed region is wrapped in a list, so that this signal takes the same path as a
	// batch.
	Region::RegionsPropertyChanged.connect (_session_connections, ZELT::invalidator (_scroller),
	                                        [this] (std::shared_ptr<Region> r, ZELT::PropertyChange const& what) {
		                                        std::shared_ptr<RegionList> rl (new RegionList);
		                                        rl->push_back (r);
		                                        regions_changed (rl, what);
	                                        },
	                                        gui_loop ());
	RegionFactory::CheckNewRegion.connect (_session_connections, ZELT::invalidator (_scroller),
	                                       [this] (std::shared_ptr<Region> r) { add_region (r); }, gui_loop ());
	/* an import makes its regions before the tracks whose playlists take
	 * them: a new track's regions are listed when the track comes */
	ZELT::EventLoop* loop = gui_loop ();
	// The slot runs at once in the thread that adds the routes, while the reference is still good;
	// only the copied list travels to the GUI loop, which was captured above.
	_session->RouteAdded.connect_same_thread (_session_connections, [this, loop] (RouteList& added) {
		/* the list is passed by reference: copied before anything is posted */
		RouteList const copy (added);
		loop->call_slot (ZELT::invalidator (_scroller), [this, copy] () { regions_of_new_tracks (copy); });
	});
	std::shared_ptr<RouteList const> const routes = _session->get_routes ();
	for (std::shared_ptr<Route> const& r : *routes) {
		watch_playlist_of (r);
	}
	// A list that is not on screen puts off the cost of building its rows. It is left empty with
	// _unfilled set, and changes to regions are ignored until fill builds the rows from the state
	// at that time. Playlists are watched already, so nothing has to be connected later.
	if (_fill_when_shown && !_display.get_mapped ()) {
		/* listed when first shown or asked for */
		_remove_region_connections.drop_connections ();
		_display.set_model (Glib::RefPtr<Gtk::TreeModel> ());
		_model->clear ();
		region_row_map.clear ();
		// While frozen, the view stays without a model; the last thaw_tree_model attaches it.
		if (!frozen ()) {
			_display.set_model (_model);
		}
		_unfilled = true;
		return;
	}
	_unfilled = false;
	redisplay ();
}

void
RegionListBase::fill () const
{
	// Nothing happens when the rows exist already, without a session, or while redisplay is held
	// off. In the last case _unfilled stays set, so a later call can still do the work.
	if (!_unfilled || !_session || _no_redisplay) {
		return;
	}
	/* (the view's selection goes as the model is swapped: that is no
	 * choice of the user's to pass on) */
	RegionListBase* self = const_cast<RegionListBase*> (this);
	// The former state is put back at the end instead of a plain unblock: a fill during a freeze
	// finds the connection blocked, and it must stay so until the thaw.
	const bool was_blocked = self->_change_connection.blocked ();
	self->_change_connection.block (true);
	// redisplay resets _unfilled before filled is called, so a row_of made from there returns at
	// once from fill and does not start a second one.
	self->redisplay ();
	self->filled ();
	self->_change_connection.block (was_blocked);
}

void
RegionListBase::watch_playlist_of (std::shared_ptr<Route> const& r)
{
	// Routes that are not tracks have no playlist to watch and are passed over.
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
	if (!t) {
		return;
	}
	/* a region put on a track (an import, a recording) is listed then:
	 * one made without announcing itself says nothing else */
	std::weak_ptr<Track> wt (t);
	// The slot is stored in the track's own PlaylistChanged signal. Holding the track by a shared
	// pointer there would keep it alive through itself, hence the weak one.
	auto watch = [this, wt] () {
		std::shared_ptr<Track> t = wt.lock ();
		if (!t || !t->playlist ()) {
			return;
		}
		// There is one connection per track, keyed by its address. When the track changes its
		// playlist, the watch on the new one is stored in the same place as the old one.
		ZELT::ScopedConnection& c = _playlist_connections[t.get ()];
		t->playlist ()->RegionAdded.connect (c, ZELT::invalidator (_scroller), [this] (std::weak_ptr<Region> w) {
			if (std::shared_ptr<Region> r = w.lock ()) {
				add_region (r);
			}
		}, gui_loop ());
	};
	// The first call covers the playlist the track has now; the connection below repeats it for
	// each later change.
	watch ();
	t->PlaylistChanged.connect (_session_connections, ZELT::invalidator (_scroller), watch, gui_loop ());
}

void
RegionListBase::regions_of_new_tracks (RouteList const& rl)
{
	// The watches come before the listing, so a region put on a track in between is announced. One
	// that arrives both ways does no harm, since regions_changed finds its row and only updates
	// it.
	for (std::shared_ptr<Route> const& r : rl) {
		watch_playlist_of (r);
	}
	if (!_unfilled) {
		std::shared_ptr<RegionList> regions (new RegionList);
		for (std::shared_ptr<Route> const& r : rl) {
			std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
			if (t && t->playlist ()) {
				for (std::shared_ptr<Region> const& reg : t->playlist ()->region_list ()) {
					regions->push_back (reg);
				}
			}
		}
		if (!regions->empty ()) {
			// An empty property set means that all cells are written, here as in populate_row.
			regions_changed (regions, ZELT::PropertyChange ());
		}
	}
}

void
RegionListBase::clear ()
{
	// A cleared list does not count as waiting to be filled, so a later fill does nothing until
	// set_session defers again.
	_unfilled = false;
	_playlist_connections.clear ();
	_remove_region_connections.drop_connections ();
	// The store is emptied while detached, so the view does not have to follow the removal of each
	// row.
	_display.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	_model->clear ();
	if (!frozen ()) {
		_display.set_model (_model);
	}
	// The iterators in the map point at rows that no longer exist, so the map must be emptied
	// whenever the store is.
	region_row_map.clear ();
}

void
RegionListBase::redisplay ()
{
	if (_no_redisplay || !_session) {
		return;
	}
	_unfilled = false;
	int sort_col = 0;
	Gtk::SortType sort_type = Gtk::SORT_ASCENDING;
	// The user's sort column and direction are remembered, because sorting is switched off during
	// the fill and restored after it. The rows are then sorted once and not at each insertion.
	_model->get_sort_column_id (sort_col, sort_type);

	_remove_region_connections.drop_connections ();
	_display.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	_model->clear ();
	_model->set_sort_column (-2, sort_type);
	region_row_map.clear ();

	{
		/* the registry is copied under its lock: adding a row must not run
		 * into the lock again through the factory's lookups */
		const RegionFactory::RegionMap regions = RegionFactory::region_map ();
		// Collecting the playlists of all tracks first lets playlist_active answer by a set lookup
		// for each region, where it would otherwise ask the session every time.
		_active_playlists.clear ();
		std::shared_ptr<RouteList const> const tracks = _session->get_tracks ();
		for (std::shared_ptr<Route> const& r : *tracks) {
			if (std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r)) {
				if (t->playlist ()) {
					_active_playlists.insert (t->playlist ().get ());
				}
			}
		}
		// This flag sends playlist_active to the set above and makes regions_changed put new rows
		// in front. It must be on only while the set is complete.
		_filling = true;
		for (auto const& r : regions) {
			add_region (r.second);
		}
		_filling = false;
		// The set holds bare pointers and is good only for this fill; emptied here, it cannot
		// match a playlist made later at the same address.
		_active_playlists.clear ();
	}

	_model->set_sort_column (sort_col, sort_type);
	if (!frozen ()) {
		_display.set_model (_model);
	}
}

void
RegionListBase::add_region (std::shared_ptr<Region> region)
{
	if (!region || !_session || _unfilled) {
		return;
	}
	if (!list_region (region)) {
		return;
	}
	// Only the first source is examined: a region whose first source is not a file is not listed
	// by this path.
	std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (region->source (0));
	if (!fs) {
		return;
	}
	/* an empty MIDI file is still worth listing: it is filled by recording */
	if (region->source (0)->empty () && !std::dynamic_pointer_cast<MidiSource> (region->source (0))) {
		return;
	}
	if (region->whole_file ()) {
		// The slot lives in the region's own signal, so it holds the region weakly and does not
		// keep it alive.
		std::weak_ptr<Region> w (region);
		region->DropReferences.connect (_remove_region_connections, ZELT::invalidator (_scroller), [this, w] () { remove_weak_region (w); },
		                                gui_loop ());
	}
	std::shared_ptr<RegionList> rl (new RegionList);
	// The row is made by regions_changed, so adding a region twice updates the existing row and
	// makes no second one.
	rl->push_back (region);
	regions_changed (rl, ZELT::PropertyChange ());
}

void
RegionListBase::remove_weak_region (std::weak_ptr<Region> w)
{
	std::shared_ptr<Region> r = w.lock ();
	if (!r || _unfilled) {
		return;
	}
	auto i = region_row_map.find (r);
	if (i == region_row_map.end ()) {
		return;
	}
	// The iterator is copied first because erasing the map entry destroys the one stored there.
	Gtk::TreeModel::iterator row = i->second;
	region_row_map.erase (i);
	_model->erase (row);
}

bool
RegionListBase::list_region (std::shared_ptr<Region> r) const
{
	// With this answer no whole-file region is listed; the tests for whole files in add_region and
	// regions_changed matter to a list that answers differently.
	return !r->whole_file ();
}

void
RegionListBase::regions_changed (std::shared_ptr<RegionList> rl, ZELT::PropertyChange const& what)
{
	if (_unfilled) {
		return; /* (the fill lists them as they are then) */
	}
	// Detaching and sorting again costs more than a few updates. One or two regions are changed in
	// the attached list; from three on, a single freeze covers them all.
	const bool batch = rl->size () > 2;
	if (batch) {
		freeze_tree_model ();
	}
	for (std::shared_ptr<Region> const& r : *rl) {
		auto i = region_row_map.find (r);
		/* (which regions a list takes is asked first: whether the region's
		 * playlist is a track's asks the session) */
		if (list_region (r) && (r->whole_file () || playlist_active (r->playlist ()))) {
			if (i != region_row_map.end ()) {
				populate_row (r, *i->second, what);
			} else {
				/* while the list is detached and unsorted (a batch), rows go in front:
				 * the store finds the path of a front row at once, where each value
				 * set on a row at the end walks all rows before it (the list is
				 * sorted again when it is attached) */
				Gtk::TreeModel::iterator row = (frozen () || _filling) ? _model->prepend () : _model->append ();
				// Iterators of a tree store stay good when rows are sorted or others are removed,
				// which is what allows the map to keep them. An entry must go together with its
				// row.
				region_row_map[r] = row;
				(*row)[_columns.region] = r;
				// A new row is filled completely whatever property was announced, and the last
				// argument spares reading cells that are still empty.
				populate_row (r, *row, ZELT::PropertyChange (), true);
			}
		} else if (i != region_row_map.end ()) {
			// A listed region also loses its row when its playlist is no longer active or the list
			// stops accepting it.
			Gtk::TreeModel::iterator row = i->second;
			region_row_map.erase (i);
			_model->erase (row);
		}
	}
	if (batch) {
		thaw_tree_model ();
	}
}

bool
RegionListBase::playlist_active (std::shared_ptr<Playlist> const& pl) const
{
	if (!pl || !_session) {
		return false;
	}
	// The set is consulted only during redisplay; at other times it is empty and would turn every
	// playlist down.
	if (_filling) {
		return _active_playlists.count (pl.get ());
	}
	return _session->playlist_is_active (pl);
}

void
RegionListBase::freeze_tree_model ()
{
	// Freezes nest. After two of them the first thaw lowers the count from 2 to 1 and does nothing
	// more, and the second reaches 0 and attaches the model. Only the outermost freeze may save
	// the sort order, since an inner one would read the switched-off state.
	if (_frozen++ > 0) {
		return;
	}
	_model->get_sort_column_id (_sort_col_id, _sort_type);
	// Taking the model away drops the view's selection. That is not a choice made by the user, so
	// its handler is blocked beforehand.
	_change_connection.block (true);
	_display.set_model (Glib::RefPtr<Gtk::TreeModel> ());
	_model->set_sort_column (-2, _sort_type);
}

void
RegionListBase::freeze_between (ZELT::Signal<void ()>& begin, ZELT::Signal<void ()>& end)
{
	// The two signals must come in pairs: each begin adds one to the freeze count and only an end
	// takes it off again.
	begin.connect (_editor_freeze_connection, ZELT::invalidator (_scroller), [this] () { freeze_tree_model (); }, gui_loop ());
	end.connect (_editor_thaw_connection, ZELT::invalidator (_scroller), [this] () { thaw_tree_model (); }, gui_loop ());
}

void
RegionListBase::thaw_tree_model ()
{
	// A thaw without a freeze is ignored, so the count cannot fall below zero.
	if (_frozen == 0 || --_frozen > 0) {
		return;
	}
	// The order mirrors the freeze: sort while detached, attach, and only then let selection
	// changes through.
	_model->set_sort_column (_sort_col_id, _sort_type);
	_display.set_model (_model);
	_change_connection.block (false);
}

Gtk::TreeModel::iterator
RegionListBase::row_of (std::shared_ptr<Region> const& r) const
{
	// Asking for a row counts as needing the list, so a postponed fill happens here. A region
	// without a row gives an empty iterator, which callers have to test.
	fill ();
	auto i = region_row_map.find (r);
	return i == region_row_map.end () ? Gtk::TreeModel::iterator () : i->second;
}

void
RegionListBase::populate_row (std::shared_ptr<Region> region, Gtk::TreeModel::Row const& r, ZELT::PropertyChange const& what, bool fresh)
{
	// An empty set stands for everything; otherwise only the cells touched by the named properties
	// are worked out. The colour and the xruns are set on each call, though CellWrites drops them
	// when they are unchanged.
	const bool all = what.empty ();
	CellWrites row (r, fresh);
	std::shared_ptr<Source> first = region->source (0);
	const bool missing = !first || std::dynamic_pointer_cast<SilentFileSource> (first);
	row.set (_columns.color,
	         Zedor2ezu::gdk_color_from_rgba (UIConfiguration::instance ().color (missing ? X_("region list missing source") : X_("region list whole file"))));

	if (all || what.contains (Properties::length) || what.contains (Properties::start)) {
		populate_row_position (region, row);
	}
	if (all || what.contains (Properties::locked)) {
		populate_row_locked (region, row);
	}
	if (all || what.contains (Properties::muted)) {
		populate_row_muted (region, row);
	}
	if (all || what.contains (Properties::opaque)) {
		populate_row_opaque (region, row);
	}
	if (all || what.contains (Properties::length)) {
		populate_row_length (region, row);
	}
	if (all || what.contains (Properties::region_fx_changed)) {
		populate_row_regionfx (region, row);
	}
	if (all) {
		populate_row_source (region, row);
	}
	if (all || what.contains (Properties::name) || what.contains (Properties::tags)) {
		populate_row_name (region, row);
	}
	/* the dropouts of the capture that wrote the first source */
	{
		SourceList const& srcs = region->sources ();
		row.set (_columns.xruns, srcs.empty () ? 0ul : (unsigned long) srcs.front ()->captured_xruns ().size ());
	}
	// Up to here the values were only collected; this call writes them to the store.
	row.commit (_model);
}

void
RegionListBase::populate_row_position (std::shared_ptr<Region> region, CellWrites& row)
{
	row.set (_columns.position, region->position ());
	char buf[16];
	VELMOR_UI_UTILS::format_position (_session, region->position (), buf, sizeof (buf), true);
	row.set (_columns.start, buf);
}

void
RegionListBase::populate_row_length (std::shared_ptr<Region> region, CellWrites& row)
{
	char buf[16];
	// The mode comes through a hook that may not be set, in which case the length is shown as
	// timecode is.
	const int mode = GUIShell::primary_clock_mode ? GUIShell::primary_clock_mode () : GUIShell::ClockTimecode;
	if (mode == GUIShell::ClockBBT) {
		Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
		// The length in bars and beats depends on where the region lies, so it is taken as the
		// difference between its end and its start, under the meter at the start. An offset of 2
		// bars, 1 beat and 0 ticks is printed as "002|01|0000".
		const Temporal::BBT_Offset len = tm->meter_at (region->position ()).bbt_delta (tm->bbt_at (region->end_position ()), tm->bbt_at (region->position ()));
		snprintf (buf, sizeof (buf), "%03d|%02d|%04d", len.bars, len.beats, len.ticks);
	} else {
		VELMOR_UI_UTILS::format_position (_session, timepos_t (region->length ()), buf, sizeof (buf), true);
	}
	row.set (_columns.length, buf);
}

void
RegionListBase::populate_row_locked (std::shared_ptr<Region> region, CellWrites& row)
{
	row.set (_columns.locked, region->locked ());
}

void
RegionListBase::populate_row_muted (std::shared_ptr<Region> region, CellWrites& row)
{
	row.set (_columns.muted, region->muted ());
}

void
RegionListBase::populate_row_opaque (std::shared_ptr<Region> region, CellWrites& row)
{
	row.set (_columns.opaque, region->opaque ());
}

void
RegionListBase::populate_row_regionfx (std::shared_ptr<Region> region, CellWrites& row)
{
	// The plugins are counted by visiting them; the visitor ignores its argument, so each slot
	// visited adds one.
	unsigned long n = 0;
	region->foreach_plugin ([&n] (std::weak_ptr<RegionFxPlugin>) { ++n; });
	row.set (_columns.regionfx, n);
}

void
RegionListBase::populate_row_source (std::shared_ptr<Region> region, CellWrites& row)
{
	std::shared_ptr<Source> first = region->source (0);
	if (!first) {
		return;
	}
	if (std::dynamic_pointer_cast<SilentFileSource> (first)) {
		row.set (_columns.path, std::string (_("MISSING ")) + first->name ());
	} else {
		// A file inside the session's sound or MIDI folder is shown by its source name, one kept
		// elsewhere by its full path, so the user can tell which files lie outside the session.
		std::string path = first->name ();
		if (_session) {
			std::shared_ptr<AudioFileSource> afs = std::dynamic_pointer_cast<AudioFileSource> (first);
			std::shared_ptr<SMFSource> smf = std::dynamic_pointer_cast<SMFSource> (first);
			if (afs && !ZELT::path_is_within (_session->session_directory ().sound_path (), afs->path ())) {
				path = afs->path ();
			} else if (smf && !ZELT::path_is_within (_session->session_directory ().midi_path (), smf->path ())) {
				path = smf->path ();
			}
		}
		row.set (_columns.path, path);
	}
	row.set (_columns.captured_for, first->captured_for ());
	row.set (_columns.take_id, VELMOR::take_id_of (*first));
	row.set (_columns.natural_position, first->natural_position ());
	/* every source of this engine knows where it was recorded or imported
	 * (the start when nothing else was said) */
	char buf[64];
	VELMOR_UI_UTILS::format_position (_session, first->natural_position (), buf, sizeof (buf), true);
	row.set (_columns.natural_pos, buf);
}

void
RegionListBase::populate_row_name (std::shared_ptr<Region> region, CellWrites& row)
{
	row.set (_columns.name, region->name ());
	// For audio this is the number of sources, so a region with two of them shows 2; MIDI regions
	// get 0.
	row.set (_columns.channels, region->data_type () == DataType::MIDI ? 0 : (int) region->sources ().size ());
	row.set (_columns.tags, region->tags ());
}

void
RegionListBase::show_name_of (std::shared_ptr<Region> region, Gtk::TreeModel::Row const& r)
{
	// The row exists already, so its cells are compared first and only those that differ are
	// written.
	CellWrites row (r, false);
	populate_row_name (region, row);
	row.commit (_model);
}

void
RegionListBase::clock_format_changed ()
{
	if (!_session) {
		return;
	}
	ZELT::PropertyChange what;
	what.add (Properties::start);
	what.add (Properties::length);
	what.add (Properties::sync_position);
	// The loop runs over the store and not the view, so the rows are also updated while the list
	// is detached.
	for (Gtk::TreeModel::Row row : _model->children ()) {
		std::shared_ptr<Region> r = row[_columns.region];
		if (r) {
			populate_row (r, row, what);
		}
	}
}

int
RegionListBase::text_width (std::string const& sample)
{
	Glib::RefPtr<Pango::Layout> layout = _display.create_pango_layout (sample);
	int w = 0, h = 0;
	layout->get_pixel_size (w, h);
	return w;
}

void
RegionListBase::setup_col (Gtk::TreeViewColumn* col, int sort_id, Gtk::AlignmentEnum al, std::string const& label, std::string const& tooltip,
                           bool require_mod_to_edit)
{
	float xal = 0.0f;
	switch (al) {
		case Gtk::ALIGN_CENTER:
			xal = 0.5f;
			break;
		case Gtk::ALIGN_RIGHT:
			xal = 1.0f;
			break;
		default:
			break;
	}
	// A label of our own replaces the built-in title because a tooltip needs a widget to sit on.
	// It is managed, so the column's header owns it, and it has to be shown explicitly.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (label));
	l->set_alignment (xal, 0.5f);
	VelmorWidgets::set_tooltip (*l, tooltip);
	col->set_widget (*l);
	l->show ();
	col->set_sort_column (sort_id);
	col->set_expand (false);
	col->set_alignment (xal);
	// The cells follow the header's alignment; a column whose first renderer is not text keeps its
	// own.
	if (Gtk::CellRendererText* t = dynamic_cast<Gtk::CellRendererText*> (col->get_first_cell_renderer ())) {
		t->property_xalign () = xal;
	}
	if (require_mod_to_edit) {
		// This only leaves a mark on the column; the code that handles clicks has to look for it.
		col->set_data ("mouse-edits-require-mod1", (gpointer) 0x1);
	}
}

void
RegionListBase::setup_toggle (Gtk::TreeViewColumn* col, sigc::slot<void, std::string const&> handler)
{
	Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (col->get_first_cell_renderer ());
	if (!t) {
		return;
	}
	// Without this the toggle draws its state but does not react to clicks. The renderer does not
	// flip the value itself either: the handler gets the row's path and has to act.
	t->property_activatable () = true;
	t->signal_toggled ().connect ([handler] (Glib::ustring const& path) { handler (path); });
}

void
RegionListBase::add_name_column ()
{
	Gtk::TreeViewColumn* tvc = add_fixed_column (_columns.name, 120);
	setup_col (tvc, 0, Gtk::ALIGN_LEFT, _("Name"), "Region name", true);
	// The comparison must be registered under the same id that setup_col gave the column, or a
	// click on the header would sort without it.
	_model->set_sort_func (0, sigc::mem_fun (*this, &RegionListBase::name_sorter));
	tvc->set_resizable (true);
	Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (tvc->get_first_cell_renderer ());
	if (cell) {
		cell->property_editable () = true;
		cell->signal_edited ().connect ([this] (Glib::ustring const& p, Glib::ustring const& t) { name_edit (p, t); });
		cell->signal_editing_started ().connect ([this] (Gtk::CellEditable* ce, Glib::ustring const& p) { name_editing_started (ce, p); });
		cell->signal_editing_canceled ().connect (sigc::mem_fun (*this, &RegionListBase::name_editing_canceled));
		// The text takes its colour from the row, which is how a missing source shows in the name.
		tvc->add_attribute (cell->property_foreground_gdk (), _columns.color);
	}
	tvc->set_expand (true);
}

void
RegionListBase::add_tag_column ()
{
	Gtk::TreeViewColumn* tvc = append_text_sized_col (_columns.tags, "2099-10-10 10:10:30");
	setup_col (tvc, 3, Gtk::ALIGN_LEFT, _("Tags"), _("Tags"), false);
	Gtk::CellRendererText* cell = dynamic_cast<Gtk::CellRendererText*> (tvc->get_first_cell_renderer ());
	if (cell) {
		cell->property_editable () = true;
		cell->signal_edited ().connect ([this] (Glib::ustring const& p, Glib::ustring const& t) { tag_edit (p, t); });
		cell->signal_editing_started ().connect ([this] (Gtk::CellEditable* ce, Glib::ustring const& p) { tag_editing_started (ce, p); });
		cell->signal_editing_canceled ().connect (sigc::mem_fun (*this, &RegionListBase::tag_editing_canceled));
	}
}

int
RegionListBase::name_sorter (Gtk::TreeModel::iterator const& a, Gtk::TreeModel::iterator const& b) const
{
	const std::string na = (*a)[_columns.name];
	const std::string nb = (*b)[_columns.name];
	// The natural comparison is meant for names with numbers in them; both names are copied out of
	// the store for each comparison.
	return natural_compare (na.c_str (), nb.c_str ());
}

void
RegionListBase::name_editing_started (Gtk::CellEditable* ce, std::string const& path)
{
	// While this pointer is set, enter_notify leaves the focus alone and key_press knows that
	// there is an editor to finish.
	_name_editable = ce;
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce);
	if (!e) {
		return;
	}
	e->set_name ("RegionNameEditorEntry");
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		// The entry starts from the region's current name and not from the cell's text, so the
		// edit begins with what the engine holds.
		e->set_text (r->name ());
		Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	}
}

void
RegionListBase::tag_editing_started (Gtk::CellEditable* ce, std::string const& path)
{
	_tags_editable = ce;
	Gtk::Entry* e = dynamic_cast<Gtk::Entry*> (ce);
	if (!e) {
		return;
	}
	e->set_name ("RegionTagEditorEntry");
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		e->set_text (r->tags ());
		Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	}
}

void
RegionListBase::name_editing_canceled ()
{
	_name_editable = nullptr;
	Zedor2ezu::Keyboard::magic_widget_drop_focus ();
}

void
RegionListBase::tag_editing_canceled ()
{
	_tags_editable = nullptr;
	Zedor2ezu::Keyboard::magic_widget_drop_focus ();
}

void
RegionListBase::name_edit (std::string const& path, std::string const& new_text)
{
	// The editor is finished once this is called, so the pointer is dropped first, even if the row
	// turns out to be gone.
	_name_editable = nullptr;
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.name] = new_text;
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		r->set_name (new_text);
		/* the row shows the name the engine kept */
		show_name_of (r, *i);
		Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	}
}

void
RegionListBase::tag_edit (std::string const& path, std::string const& new_text)
{
	_tags_editable = nullptr;
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	(*i)[_columns.tags] = new_text;
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		r->set_tags (new_text);
		// The cells are read back from the region, so the row shows the tags it holds after the
		// change and not merely the text typed.
		show_name_of (r, *i);
		Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	}
}

void
RegionListBase::locked_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		// The new state is the opposite of what the cell shows. Only the region is set here; the
		// cell follows when a change naming this property reaches populate_row. The muted and
		// opaque handlers work in the same way.
		r->set_locked (!(*i)[_columns.locked]);
	}
}

void
RegionListBase::muted_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		r->set_muted (!(*i)[_columns.muted]);
	}
}

void
RegionListBase::opaque_changed (std::string const& path)
{
	Gtk::TreeModel::iterator i = _model->get_iter (path);
	if (!i) {
		return;
	}
	std::shared_ptr<Region> r = (*i)[_columns.region];
	if (r) {
		r->set_opaque (!(*i)[_columns.opaque]);
	}
}

bool
RegionListBase::key_press (GdkEventKey* ev)
{
	// Only these two keys are handled; others are passed on by returning false.
	if (ev->keyval != 0xff09 && ev->keyval != 0xfe20) {
		return false;
	}
	// An open editor is finished before the selection moves, so the text typed so far is not left
	// in an entry belonging to another row.
	if (_name_editable) {
		_name_editable->editing_done ();
		_name_editable = nullptr;
	}
	if (_tags_editable) {
		_tags_editable->editing_done ();
		_tags_editable = nullptr;
	}
	// The view has no model while the list is frozen. The key is still taken then, but there is no
	// row to move to.
	Glib::RefPtr<Gtk::TreeModel> m = _display.get_model ();
	if (!m) {
		return true;
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		Zedor2ezu::treeview_select_previous (&_display, m, _display.get_column (0));
	} else {
		Zedor2ezu::treeview_select_next (&_display, m, _display.get_column (0));
	}
	return true;
}

bool
RegionListBase::button_press (GdkEventButton*)
{
	// Returning false lets the tree view go on with its own handling, such as selecting the row.
	return false;
}

bool
RegionListBase::enter_notify (GdkEventCrossing*)
{
	// During an edit the event stops here, because grabbing the focus would take it from the entry
	// being typed in.
	if (_name_editable || _tags_editable) {
		return true;
	}
	Zedor2ezu::Keyboard::magic_widget_grab_focus ();
	return false;
}

bool
RegionListBase::leave_notify (GdkEventCrossing* ev)
{
	if (_old_focus) {
		// The widget that had the focus before the list gets it back, and the pointer is cleared
		// so that this happens once.
		_old_focus->grab_focus ();
		_old_focus = nullptr;
	}
	// Moving to a parent or a child window of the same widget tree does not count as leaving, so
	// keyboard focus is kept in those cases.
	if (ev->detail != GDK_NOTIFY_ANCESTOR && ev->detail != GDK_NOTIFY_INFERIOR) {
		Zedor2ezu::Keyboard::magic_widget_drop_focus ();
	}
	return false;
}

bool
RegionListBase::focus_in (GdkEventFocus*)
{
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (_scroller.get_toplevel ());
	// The window's focus widget is remembered so that leave_notify or focus_out can return to it;
	// without a toplevel window there is nothing to restore.
	_old_focus = win ? win->get_focus () : nullptr;
	_name_editable = nullptr;
	_tags_editable = nullptr;
	return true;
}

bool
RegionListBase::focus_out (GdkEventFocus*)
{
	if (_old_focus) {
		_old_focus->grab_focus ();
		_old_focus = nullptr;
	}
	_name_editable = nullptr;
	_tags_editable = nullptr;
	return false;
}

std::vector<std::shared_ptr<Region>>
RegionListBase::selected_regions () const
{
	std::vector<std::shared_ptr<Region>> out;
	// Asking the view for its selection is not a const call, though nothing is changed here. The
	// paths can be used on _model directly because the view shows that store without a filter or
	// sort model between.
	std::vector<Gtk::TreeModel::Path> rows = const_cast<RegionListBase*> (this)->_display.get_selection ()->get_selected_rows ();
	for (Gtk::TreeModel::Path const& p : rows) {
		Gtk::TreeModel::iterator i = _model->get_iter (p);
		if (!i) {
			continue;
		}
		std::shared_ptr<Region> r = (*i)[_columns.region];
		if (r) {
			out.push_back (r);
		}
	}
	return out;
}

std::shared_ptr<Region>
RegionListBase::get_single_selection () const
{
	// The selected rows are counted first, so none or several give an empty pointer without a list
	// being built.
	if (const_cast<RegionListBase*> (this)->_display.get_selection ()->count_selected_rows () != 1) {
		return std::shared_ptr<Region> ();
	}
	std::vector<std::shared_ptr<Region>> sel = selected_regions ();
	return sel.empty () ? std::shared_ptr<Region> () : sel.front ();
}

void
RegionListBase::drag_begin (Glib::RefPtr<Gdk::DragContext> const&)
{
	// The shared value is 1 for MIDI and 0 for other data, and 2 while there is nothing to drag.
	// The first selected region decides for the whole drag.
	PublicEditor::zeltid_dragged_dt = 2;
	std::vector<std::shared_ptr<Region>> sel = selected_regions ();
	if (!sel.empty ()) {
		std::shared_ptr<Region> const& r = sel.front ();
		PublicEditor::zeltid_dragged_dt = r->data_type () == DataType::MIDI ? 1 : 0;
	}
}

void
RegionListBase::drag_end (Glib::RefPtr<Gdk::DragContext> const&)
{
	// With 2 set again no region matches the type, so drag_text returns an empty string outside a
	// drag.
	PublicEditor::zeltid_dragged_dt = 2;
}

std::string
RegionListBase::drag_text (std::string const& target) const
{
	const bool many = target == region_ids_target;
	if (!many && target != region_id_target) {
		return std::string ();
	}
	std::string out;
	for (std::shared_ptr<Region> const& r : selected_regions ()) {
		// Regions of a type other than the drag's are left out. With a MIDI region 12, an audio
		// region 15 and a MIDI region 19 selected in that order, the list target gives "12,19" and
		// the single target "12".
		if ((r->data_type () == DataType::MIDI ? 1 : 0) != PublicEditor::zeltid_dragged_dt) {
			continue;
		}
		if (!out.empty ()) {
			out += ",";
		}
		out += r->id ().to_s ();
		if (!many) {
			break;
		}
	}
	return out;
}

void
RegionListBase::drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData& data, guint, guint)
{
	const std::string target = data.get_target ();
	// For a target that is not ours the selection data is left as it was.
	if (target != region_ids_target && target != region_id_target) {
		return;
	}
	const std::string text = drag_text (target);
	// The data goes out in units of 8 bits and without a closing zero byte, so the receiver has to
	// go by the length. GTK copies the bytes, so the local string may end with this call.
	data.set (target, 8, (const guint8*) text.c_str (), text.size ());
}
