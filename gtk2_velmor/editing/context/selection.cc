/*
 * Keeps what is selected in an editor and tells listeners when it changes: regions, control
 * points, markers, time ranges, notes, automation lists, playlists, clip slots and rows. Rows take
 * a detour: calls that select them change the session's core selection, and core_selection_changed
 * () then rebuilds `tracks` from it. Objects exclude ranges, rows and slots, so most calls that
 * add an object pass through object_prelude () first, while adding a range clears the objects but
 * leaves the rows. Views, points and markers are held as plain pointers and must leave before they
 * die, whereas note buffers are owned here and playlists are counted with use () and release ().
 * get_state () and set_state () carry the selection through XML by ids, and what has no view yet
 * waits in pending lists.
 */
#include <algorithm>
#include <iostream>

#include "zelt/event_loop.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing_context.h"
#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/midi/midi_region_view.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;

namespace {

/* Empties a list of the selection with `clear`, and when asked says so; a
 * list that is empty already is left as it is and nothing is said. */
template <typename List, typename Clear>
void
empty_and_tell (List const& list, bool with_signal, sigc::signal<void>& changed, Clear clear)
{
	if (list.empty ()) {
		return;
	}
	// Emptied before the signal goes out, so that a listener that reads the selection back finds
	// the list already empty.
	clear ();
	if (with_signal) {
		changed ();
	}
}

} // namespace

// Gives the earliest and latest marker position. The list is not ordered by position, so every
// marker is looked at: positions 30, 10, 20 give s = 10 and e = 30, and a single marker gives s
// equal to e. With no marker both are default positions.
void
MarkerSelection::range (timepos_t& s, timepos_t& e) const
{
	if (empty ()) {
		s = timepos_t ();
		e = timepos_t ();
		return;
	}
	// The starting values take the time domain of the first marker: the largest position for s and
	// zero for e, so the first comparison replaces s with a real position.
	const TimeDomain d = front ()->position ().time_domain ();
	s = timepos_t::max (d);
	e = timepos_t (d);
	for (VelmorMarker* m : *this) {
		if (m->position () < s) {
			s = m->position ();
		}
		if (m->position () > e) {
			e = m->position ();
		}
	}
	if (e < s) {
		std::swap (s, e);
	}
}

// Ids start from 0 and are raised before use, so the first range gets id 1 and 0 stays free to
// mean that no range was made. `_alive` holds no useful value; only its lifetime matters to the
// handlers connected below.
Selection::Selection (EditingContext const* e, bool mcs)
	: next_time_id (0)
	, editor (e)
	, manage_core_selection (mcs)
	, _alive (new int (0))
{
	// The lists are empty at this point, so the effect is in core_step (): with `mcs` set and a
	// session present, making a selection also empties the core selection.
	clear ();

	/* the views, points and markers say when they go; their removal runs
	 * later in the GUI thread, and must not reach a selection that has
	 * gone in between (a clip editor's selection goes with its window) */
	std::weak_ptr<int> alive (_alive);
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	VelmorMarker::CatchDeletion.connect (*this, ZELT::invalidator (*this), [this, alive] (VelmorMarker* m) { if (!alive.expired ()) remove (m); }, loop);
	/* Points come and go with every edit of their line, always in the GUI
	 * thread: they are dropped at once, so that no saved state or redraw in
	 * between meets a point already deleted. */
	ControlPoint::CatchDeletion.connect_same_thread (*this, [this, alive] (ControlPoint* p) { if (!alive.expired ()) remove (p); });
	/* a region view must leave at once: its pointer is compared with
	 * others and its region is read when selections are copied */
	RegionView::RegionViewGoingAway.connect_same_thread (*this, [this] (RegionView* rv) { remove (rv); });
}

// `_alive` goes first, so that a removal still queued in the event loop finds its weak pointer
// expired and does nothing. Then the connections are cut, the use () of each playlist is given
// back, and the note buffers, which belong to this object, are deleted.
Selection::~Selection ()
{
	_alive.reset ();
	drop_connections ();
	for (auto const& p : playlists) {
		p->release ();
	}
	for (MidiCutBuffer* m : midi_notes) {
		delete m;
	}
}

/* ---- clearing */

void
Selection::core_step ()
{
	// Only a selection told to manage the core selection may empty it; for others this does
	// nothing. `tracks` is not touched here: it follows when core_selection_changed () is called.
	if (manage_core_selection && editor && editor->session ()) {
		editor->session ()->selection ().clear_stripables ();
	}
}

// Run by calls that select an object. It removes what cannot stand beside objects (ranges, rows,
// slots) but leaves other objects alone, so regions and points can be selected together. A set ()
// call has to clear the old objects itself.
void
Selection::object_prelude ()
{
	/* an object chosen leaves no clip slot selected: the slot would go on
	 * deciding what the properties pane shows and what a solo plays */
	clear_time (true);
	clear_tracks (true);
	clear_triggers (true);
}

// Empties the whole selection, markers and notes still waiting for their region view included.
// clear_all () is narrower: it leaves both of those in place.
void
Selection::clear ()
{
	core_step ();
	clear_regions (true);
	clear_points (true);
	clear_lines (true);
	clear_time (true);
	clear_playlists (true);
	clear_markers (true);
	clear_midi_notes (true);
	clear_triggers (true);
	pending_midi_note_selection.clear ();
}

void
Selection::clear_all ()
{
	clear_time (true);
	clear_tracks (true);
	clear_objects (true);
}

// Ranges, rows and markers are not objects in this sense and stay. The calls that select a range
// rely on this to drop objects without losing the rows the range applies to.
void
Selection::clear_objects (bool with_signal)
{
	clear_regions (with_signal);
	clear_points (with_signal);
	clear_lines (with_signal);
	clear_playlists (with_signal);
	clear_midi_notes (with_signal);
	clear_triggers (with_signal);
}

// The flag is ignored: TracksChanged comes from core_selection_changed (), not from here, so a
// caller cannot silence it.
void
Selection::clear_tracks (bool)
{
	core_step ();
}

void
Selection::clear_time (bool with_signal)
{
	empty_and_tell (time, with_signal, TimeChanged, [this] { time.clear (); });
}

void
Selection::clear_regions (bool with_signal)
{
	empty_and_tell (regions, with_signal, RegionsChanged, [this] { regions.clear_all (); });
}

void
Selection::clear_lines (bool with_signal)
{
	empty_and_tell (lines, with_signal, LinesChanged, [this] { lines.clear (); });
}

void
Selection::clear_playlists (bool with_signal)
{
	// Each entry took one use () when it was added, so each gives one release () back before the
	// list forgets it. Any other way of emptying the list must do the same or the counts drift.
	for (auto const& p : playlists) {
		p->release ();
	}
	empty_and_tell (playlists, with_signal, PlaylistsChanged, [this] { playlists.clear (); });
}

void
Selection::clear_points (bool with_signal)
{
	empty_and_tell (points, with_signal, PointsChanged, [this] { points.clear (); });
}

void
Selection::clear_markers (bool with_signal)
{
	empty_and_tell (markers, with_signal, MarkersChanged, [this] { markers.clear (); });
}

// Notes count only when the caller asks for them: with nothing but notes selected, empty (false)
// is true and empty (true) is false.
bool
Selection::empty (bool internal_selection) const
{
	const bool rest = regions.empty () && tracks.empty () && points.empty () && playlists.empty () && lines.empty () && time.empty () && markers.empty ()
	                  && triggers.empty ();
	return rest && (!internal_selection || midi_notes.empty ());
}

void
Selection::clear_triggers (bool with_signal)
{
	empty_and_tell (triggers, with_signal, TriggersChanged, [this] { triggers.clear (); });
}

void
Selection::set (std::shared_ptr<VELMOR::Trigger> const& t)
{
	if (!t) {
		return;
	}
	/* a clip slot is selected alone: tracks, objects, ranges and markers go */
	core_step ();
	// Spelled out rather than left to object_prelude (), which would empty `triggers` too and so
	// defeat the test below for a slot that is already the only one selected.
	clear_regions (true);
	clear_points (true);
	clear_lines (true);
	clear_time (true);
	clear_playlists (true);
	clear_midi_notes (true);
	clear_markers (true);
	pending_midi_note_selection.clear ();
	// Slots are held as weak pointers, so the entry is locked before it is compared. Choosing the
	// same slot again sends no TriggersChanged, though everything else has been cleared by then.
	if (triggers.size () == 1 && triggers.front ().lock () == t) {
		return;
	}
	triggers.clear ();
	triggers.push_back (t);
	TriggersChanged ();
}

namespace {

/* the session's track whose clip box holds the trigger; the box is only
 * compared by address, never reached, until its track is known to live */
std::shared_ptr<VELMOR::Track>
track_of (VELMOR::Session& s, VELMOR::Trigger const& t)
{
	VELMOR::TriggerBox const* box = &t.box ();
	std::shared_ptr<VELMOR::RouteList const> routes = s.get_routes ();
	for (std::shared_ptr<VELMOR::Route> const& r : *routes) {
		std::shared_ptr<VELMOR::Track> tr = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (tr && tr->triggerbox ().get () == box) {
			return tr;
		}
	}
	return std::shared_ptr<VELMOR::Track> ();
}

}

// Returns the first slot that still exists and whose box belongs to a track of the session; dead
// or orphaned entries are passed over, not removed. `owner` may be null, and it is written only
// when a slot is found.
std::shared_ptr<VELMOR::Trigger>
Selection::first_trigger (VELMOR::Session& s, std::shared_ptr<VELMOR::Track>* owner) const
{
	for (std::weak_ptr<VELMOR::Trigger> const& w : triggers) {
		std::shared_ptr<VELMOR::Trigger> t = w.lock ();
		if (!t) {
			continue;
		}
		std::shared_ptr<VELMOR::Track> tr = track_of (s, *t);
		if (tr) {
			if (owner) {
				*owner = tr;
			}
			return t;
		}
	}
	return std::shared_ptr<VELMOR::Trigger> ();
}

// Removes slots that have died as well as those whose track has left the session. The sizes before
// and after decide whether to signal, so a call that finds nothing to drop stays silent.
void
Selection::drop_orphan_triggers (VELMOR::Session& s)
{
	const size_t before = triggers.size ();
	triggers.remove_if ([&s] (std::weak_ptr<VELMOR::Trigger> const& w) {
		std::shared_ptr<VELMOR::Trigger> t = w.lock ();
		return !t || !track_of (s, *t);
	});
	if (triggers.size () != before) {
		TriggersChanged ();
	}
}

void
Selection::clear_midi_notes (bool with_signal)
{
	empty_and_tell (midi_notes, with_signal, MidiNotesChanged, [this] {
		// The buffers are deleted here because the list owns them; a caller that wants to keep
		// some must take them out first, as set () does.
		for (MidiCutBuffer* m : midi_notes) {
			delete m;
		}
		midi_notes.clear ();
	});
}

// Takes ownership of m. A buffer already in the list is ignored, since a second entry would make
// it be deleted twice.
void
Selection::add (MidiCutBuffer* m)
{
	if (!m || std::find (midi_notes.begin (), midi_notes.end (), m) != midi_notes.end ()) {
		return;
	}
	midi_notes.push_back (m);
	MidiNotesChanged ();
}

// Takes ownership of all the buffers and does not look for duplicates, so none of them may be in
// the list already. An empty list changes nothing and leaves ranges and rows selected.
void
Selection::add (MidiNoteSelection const& ms)
{
	if (ms.empty ()) {
		return;
	}
	object_prelude ();
	midi_notes.insert (midi_notes.end (), ms.begin (), ms.end ());
	MidiNotesChanged ();
}

// Either takes m over or, when it was selected, deletes it. After the call the caller may use the
// pointer only if it went into the list.
void
Selection::toggle (MidiCutBuffer* m)
{
	if (!m) {
		return;
	}
	MidiNoteSelection::iterator i = std::find (midi_notes.begin (), midi_notes.end (), m);
	if (i != midi_notes.end ()) {
		midi_notes.erase (i);
		delete m;
	} else {
		midi_notes.push_back (m);
	}
	MidiNotesChanged ();
}

void
Selection::toggle (MidiNoteSelection const& ms)
{
	object_prelude ();
	/* a copy: the caller's list may be this one */
	const MidiNoteSelection given (ms);
	for (MidiCutBuffer* m : given) {
		toggle (m);
	}
}

// Deletes the buffer as well as dropping it. The overload that takes a list does not delete, and
// leaves the buffers to its caller.
void
Selection::remove (MidiCutBuffer* m)
{
	MidiNoteSelection::iterator i = std::find (midi_notes.begin (), midi_notes.end (), m);
	if (i == midi_notes.end ()) {
		return;
	}
	midi_notes.erase (i);
	delete m;
	MidiNotesChanged ();
}

void
Selection::remove (MidiNoteSelection const& ms)
{
	// Copied because the caller may pass this selection's own list, which the loop below shrinks.
	const MidiNoteSelection given (ms);
	bool changed = false;
	for (MidiCutBuffer* m : given) {
		MidiNoteSelection::iterator i = std::find (midi_notes.begin (), midi_notes.end (), m);
		if (i != midi_notes.end ()) {
			/* the caller has it back */
			midi_notes.erase (i);
			changed = true;
		}
	}
	if (changed) {
		MidiNotesChanged ();
	}
}

void
Selection::set (MidiNoteSelection const& ms)
{
	/* the list may hold buffers this selection holds already: they stay */
	const MidiNoteSelection given (ms);
	if (!given.empty ()) {
		object_prelude ();
	}
	// Buffers that are to stay are taken out before clear_objects () deletes the rest. With A and
	// B held and B and C given, B is taken out, A is deleted, and then B and C are added. This
	// also meets the need of add () for buffers that are not in the list.
	for (MidiCutBuffer* m : given) {
		midi_notes.remove (m);
	}
	clear_objects (true);
	add (given);
}

// Picks out the region views that are MIDI views; the others are skipped, so the result may be
// empty while regions are selected.
MidiRegionSelection
Selection::midi_regions () const
{
	MidiRegionSelection ms;
	for (RegionView* rv : regions) {
		if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
			ms.add (mrv);
		}
	}
	return ms;
}

void
Selection::dump_region_layers () const
{
	std::cerr << "region selection layer dump" << std::endl;
	for (RegionView* rv : regions) {
		std::cerr << "layer: " << (int) rv->region ()->layer () << std::endl;
	}
}

/* ---- rows */

void
Selection::add_tracks_with (TrackViewList const& rows, int op)
{
	if (!editor || !editor->session ()) {
		return;
	}
	// The change signal is held back while the rows are gone through. The two calls must stay
	// paired, so no return may be put between them.
	VELMOR::PresentationInfo::suspend_change_signal ();
	for (TimeAxisView* t : rows) {
		editor->session ()->selection ().select_stripable_with_control (t->stripable (), t->control (), (VELMOR::SelectionOperation) op);
	}
	VELMOR::PresentationInfo::unsuspend_change_signal ();
}

void Selection::add (TimeAxisView* t) { add (TrackViewList (std::list<TimeAxisView*> (1, t))); }
void Selection::toggle (TimeAxisView* t) { toggle (TrackViewList (std::list<TimeAxisView*> (1, t))); }
void Selection::remove (TimeAxisView* t) { remove (TrackViewList (std::list<TimeAxisView*> (1, t))); }
void Selection::set (TimeAxisView* t) { set (TrackViewList (std::list<TimeAxisView*> (1, t))); }
// The row calls only pass an operation on to the core selection. `tracks` is not changed by the
// time they return unless core_selection_changed () has run in between.
void Selection::add (TrackViewList const& rows) { add_tracks_with (rows, VELMOR::SelectionAdd); }
void Selection::toggle (TrackViewList const& rows) { add_tracks_with (rows, VELMOR::SelectionToggle); }
void Selection::remove (TrackViewList const& rows) { add_tracks_with (rows, VELMOR::SelectionRemove); }

// Replaces the selected rows, but leaves the core selection untouched when it already holds
// exactly these rows in whatever order.
void
Selection::set (TrackViewList const& rows)
{
	if (!editor || !editor->session ()) {
		return;
	}
	VELMOR::CoreSelection& cs (editor->session ()->selection ());
	VELMOR::CoreSelection::StripableAutomationControls sac;
	cs.get_stripables (sac);
	bool differ = false;
	for (TimeAxisView* t : rows) {
		auto i = std::find_if (sac.begin (), sac.end (), [t] (VELMOR::CoreSelection::StripableAutomationControl const& s) {
			return s.stripable == t->stripable () && s.controllable == t->control ();
		});
		if (i == sac.end ()) {
			differ = true;
			break;
		}
		// Each match is struck off, so what remains is selected but not wanted. Rows A and B
		// against a core selection of A, B and C find both their matches, yet C is left over and
		// the selection is rebuilt.
		sac.erase (i);
	}
	if (!differ && sac.empty ()) {
		return;
	}
	VELMOR::PresentationInfo::suspend_change_signal ();
	cs.clear_stripables ();
	bool first = true;
	for (TimeAxisView* t : rows) {
		// The first row replaces the selection and the rest add to it; using the set operation for
		// each would keep only the last.
		cs.select_stripable_with_control (t->stripable (), t->control (), first ? VELMOR::SelectionSet : VELMOR::SelectionAdd);
		first = false;
	}
	VELMOR::PresentationInfo::unsuspend_change_signal ();
}

bool
Selection::selected (TimeAxisView* tv) const
{
	if (!editor || !editor->session ()) {
		return false;
	}
	// A row with a control is looked up by that control, not by its stripable, so an automation
	// row is not taken for selected just because its track is.
	if (tv->control ()) {
		return editor->session ()->selection ().selected (tv->control ());
	}
	return editor->session ()->selection ().selected (tv->stripable ());
}

// The one place where `tracks` is filled. It is rebuilt from the core selection each time, so the
// list mirrors the core selection and is not to be edited elsewhere.
void
Selection::core_selection_changed (ZELT::PropertyChange const& what)
{
	if (!what.contains (VELMOR::Properties::selected) || !editor || !editor->session ()) {
		return;
	}
	VELMOR::CoreSelection& cs (editor->session ()->selection ());
	// Objects go only when rows are now selected. When the change is that rows were cleared, as
	// object_prelude () causes, the objects being selected must survive it.
	if (cs.selected ()) {
		clear_objects (true);
	}
	tracks.clear ();
	VELMOR::CoreSelection::StripableAutomationControls sac;
	cs.get_stripables (sac);
	for (auto const& s : sac) {
		// Entries for which this editor has no row are left out: the cast of a null view gives
		// null, so `tracks` may be shorter than the core selection.
		AxisView* av = s.controllable ? editor->axis_view_by_control (s.controllable) : editor->axis_view_by_stripable (s.stripable);
		if (TimeAxisView* tav = dynamic_cast<TimeAxisView*> (av)) {
			tracks.push_back (tav);
		}
	}
	TracksChanged (); /* EMIT SIGNAL */
}

/* ---- region views */

void
Selection::add (RegionView* r)
{
	if (regions.contains (r)) {
		return;
	}
	// The region goes in before object_prelude () clears ranges and rows, so a view that the list
	// refuses costs the user nothing. This works because the prelude leaves regions alone.
	if (regions.add (r)) {
		object_prelude ();
		RegionsChanged ();
	}
}

void
Selection::add (std::vector<RegionView*>& v)
{
	bool changed = false;
	for (RegionView* r : v) {
		if (!regions.contains (r) && regions.add (r)) {
			changed = true;
		}
	}
	// One prelude and one signal for the whole batch, and neither when all the views were selected
	// before.
	if (changed) {
		object_prelude ();
		RegionsChanged ();
	}
}

void
Selection::add (RegionSelection const& rs)
{
	// The views are copied into a vector first, so the loop in the other add () does not walk the
	// list passed in.
	std::vector<RegionView*> v (rs.begin (), rs.end ());
	add (v);
}

void
Selection::toggle (RegionView* r)
{
	std::vector<RegionView*> v (1, r);
	toggle (v);
}

void
Selection::toggle (std::vector<RegionView*>& v)
{
	object_prelude ();
	for (RegionView* r : v) {
		if (regions.contains (r)) {
			regions.remove (r);
		} else {
			regions.add (r);
		}
	}
	RegionsChanged ();
}

void
Selection::remove (RegionView* r)
{
	if (regions.remove (r)) {
		RegionsChanged ();
	}
}

void
Selection::remove (std::vector<RegionView*>& v)
{
	if (regions.remove (v)) {
		RegionsChanged ();
	}
}

void
Selection::remove_regions (TimeAxisView* t)
{
	for (RegionSelection::iterator i = regions.begin (); i != regions.end ();) {
		// The next position is taken before remove (), which erases the current element and makes
		// its iterator useless. Each removed view sends its own RegionsChanged.
		RegionSelection::iterator tmp = i;
		++tmp;
		if (&(*i)->get_time_axis_view () == t) {
			remove (*i);
		}
		i = tmp;
	}
}

// Null only clears the objects. For a view that is already the only region selected, ranges and
// rows are cleared but the region list is neither rebuilt nor signalled.
void
Selection::set (RegionView* r, bool)
{
	if (r) {
		clear_time (true);
		core_step ();
		if (regions.contains (r) && regions.size () == 1) {
			return;
		}
	}
	clear_objects (true);
	if (r) {
		add (r);
	}
}

void
Selection::set (std::vector<RegionView*>& v)
{
	if (!v.empty ()) {
		clear_time (true);
		core_step ();
	}
	clear_objects (true);
	add (v);
}

void
Selection::set (RegionSelection const& rs)
{
	if (!rs.empty ()) {
		clear_time (true);
		core_step ();
	}
	clear_objects (true);
	// Assigned as a whole, not added view by view, and signalled even when `rs` is empty.
	regions = rs;
	RegionsChanged ();
}

bool
Selection::selected (RegionView* rv) const
{
	return regions.contains (rv);
}

/* ---- time */

uint32_t
Selection::add (timepos_t const& start, timepos_t const& end)
{
	// Ranges and objects exclude each other, but the rows stay, and so do the earlier ranges: this
	// adds to them.
	clear_objects (true);
	time.push_back (VELMOR::TimelineRange (start, end, ++next_time_id));
	time.consolidate ();
	// Kept in order of start, so that the front is the earliest range whatever order they were
	// added in.
	time.sort ([] (VELMOR::TimelineRange const& a, VELMOR::TimelineRange const& b) { return a.start () < b.start (); });
	TimeChanged ();
	return next_time_id;
}

void
Selection::toggle (timepos_t const& start, timepos_t const& end)
{
	add (start, end);
}

uint32_t
Selection::set (timepos_t const& start, timepos_t const& end)
{
	clear_objects (true);
	// The old ranges go before the new one is checked, so a refused range still leaves none
	// selected. Start 20 with end 10 returns 0, as does zero to zero; start and end both at 10 is
	// accepted.
	clear_time (true);
	if ((start.is_zero () && end.is_zero ()) || end < start) {
		return 0;
	}
	time.push_back (VELMOR::TimelineRange (start, end, ++next_time_id));
	time.consolidate ();
	TimeChanged ();
	return time.front ().id;
}

// Stretches the outer edges and keeps the gaps. Ranges 10 to 20 and 30 to 40 set to 5 and 50
// become 5 to 20 and 30 to 50. Without a range a new one is made, and a refused span leaves the
// ranges as they were.
void
Selection::set_preserving_all_ranges (timepos_t const& start, timepos_t const& end)
{
	clear_objects (true);
	if ((start.is_zero () && end.is_zero ()) || end < start) {
		return;
	}
	if (!time.empty ()) {
		// The first and last entries must be the outermost ranges before their edges are moved.
		time.sort ([] (VELMOR::TimelineRange const& a, VELMOR::TimelineRange const& b) { return a.start () < b.start (); });
		time.front ().set_start (start);
		time.back ().set_end (end);
	} else {
		time.push_back (VELMOR::TimelineRange (start, end, ++next_time_id));
	}
	time.consolidate ();
	TimeChanged ();
}

// The new range keeps the id, so a caller holding `sid` can go on using it. An unknown id changes
// no range, though the objects are cleared all the same.
void
Selection::replace (uint32_t sid, timepos_t const& start, timepos_t const& end)
{
	clear_objects (true);
	for (TimeSelection::iterator i = time.begin (); i != time.end (); ++i) {
		if (i->id == sid) {
			time.erase (i);
			time.push_back (VELMOR::TimelineRange (start, end, sid));
			time.sort ([] (VELMOR::TimelineRange const& a, VELMOR::TimelineRange const& b) { return a.start () < b.start (); });
			TimeChanged ();
			// The return is needed: the erase made the loop's iterator invalid.
			return;
		}
	}
}

void
Selection::remove (uint32_t selection_id)
{
	for (TimeSelection::iterator i = time.begin (); i != time.end (); ++i) {
		if (i->id == selection_id) {
			time.erase (i);
			TimeChanged ();
			return;
		}
	}
}

// Each range moves by the same distance, so lengths, gaps and order are kept and no new sorting is
// needed. A zero distance sends no signal.
void
Selection::move_time (timecnt_t const& distance)
{
	if (distance.is_zero ()) {
		return;
	}
	for (auto& r : time) {
		r.set_start (r.start () + distance);
		r.set_end (r.end () + distance);
	}
	TimeChanged ();
}

/* ---- control points */

void
Selection::add (ControlPoint* cp)
{
	object_prelude ();
	// Selection is recorded twice, as a flag on the point and as an entry in `points`; toggle ()
	// changes both together and relies on their agreeing.
	cp->set_selected (true);
	points.push_back (cp);
	PointsChanged ();
}

void
Selection::add (std::vector<ControlPoint*>& cps)
{
	object_prelude ();
	for (ControlPoint* cp : cps) {
		cp->set_selected (true);
		points.push_back (cp);
	}
	PointsChanged ();
}

void
Selection::add (PointSelection const& ps)
{
	object_prelude ();
	points.insert (points.end (), ps.begin (), ps.end ());
}

// `notify` is false when a batch is toggled: the caller then runs the prelude and sends
// PointsChanged once for all the points.
void
Selection::toggle (ControlPoint* cp, bool notify)
{
	if (notify) {
		object_prelude ();
	}
	cp->set_selected (!cp->selected ());
	PointSelection::iterator i = std::find (points.begin (), points.end (), cp);
	if (i == points.end ()) {
		points.push_back (cp);
	} else {
		points.erase (i);
	}
	if (notify) {
		PointsChanged ();
	}
}

void
Selection::toggle (std::vector<ControlPoint*>& cps)
{
	object_prelude ();
	for (ControlPoint* cp : cps) {
		toggle (cp, false);
	}
	PointsChanged ();
}

void
Selection::set (ControlPoint* cp)
{
	object_prelude ();
	if (cp->selected () && points.size () == 1) {
		return;
	}
	// Clearing the list does not reset the flags on the points, so they are lowered here while the
	// list still says which points they belong to. If cp is among them, add () raises its flag
	// again.
	for (ControlPoint* p : points) {
		p->set_selected (false);
	}
	clear_objects (true);
	add (cp);
}

// Also called for points that are being deleted, so the pointer is only compared and never
// followed. No signal is sent.
void
Selection::remove (ControlPoint* cp)
{
	PointSelection::iterator i = std::find (points.begin (), points.end (), cp);
	if (i != points.end ()) {
		points.erase (i);
	}
}

bool
Selection::selected (ControlPoint* cp) const
{
	return std::find (points.begin (), points.end (), cp) != points.end ();
}

/* ---- markers */

void
Selection::add (VelmorMarker* m)
{
	object_prelude ();
	if (std::find (markers.begin (), markers.end (), m) == markers.end ()) {
		markers.push_back (m);
		MarkersChanged ();
	}
}

void
Selection::add (std::list<VelmorMarker*> const& m)
{
	object_prelude ();
	markers.insert (markers.end (), m.begin (), m.end ());
	// unique () drops equal neighbours only, so equal pointers must first be brought together. The
	// sort is by address: the list says nothing about the order of markers in time, which is why
	// range () looks at all of them.
	markers.sort ();
	markers.unique ();
	MarkersChanged ();
}

void
Selection::set (VelmorMarker* m)
{
	object_prelude ();
	markers.clear ();
	add (m);
}

void
Selection::toggle (VelmorMarker* m)
{
	// Taking a marker out leaves ranges and rows as they are; putting one in goes through add (),
	// which clears them.
	MarkerSelection::iterator i = std::find (markers.begin (), markers.end (), m);
	if (i != markers.end ()) {
		markers.erase (i);
		MarkersChanged ();
	} else {
		add (m);
	}
}

void
Selection::remove (VelmorMarker* m)
{
	MarkerSelection::iterator i = std::find (markers.begin (), markers.end (), m);
	if (i != markers.end ()) {
		markers.erase (i);
		MarkersChanged ();
	}
}

bool
Selection::selected (VelmorMarker* m) const
{
	return std::find (markers.begin (), markers.end (), m) != markers.end ();
}

/* ---- automation lists */

void
Selection::add (std::shared_ptr<Noktal::ControlList> cl)
{
	std::shared_ptr<VELMOR::AutomationList> al = std::dynamic_pointer_cast<VELMOR::AutomationList> (cl);
	if (!al) {
		ZELT::warning << "Programming error: Selected list is not an VELMOR::AutomationList" << endmsg;
		return;
	}
	// An empty list is still added, but does not cost the user the selected ranges and rows.
	if (!cl->empty ()) {
		object_prelude ();
	}
	// The selection keeps its own copy, so later edits of the original do not reach it.
	lines.push_back (std::shared_ptr<VELMOR::AutomationList> (new VELMOR::AutomationList (*al)));
	LinesChanged ();
}

void
Selection::set (std::shared_ptr<Noktal::ControlList> cl)
{
	clear_time (true);
	core_step ();
	clear_objects (true);
	add (cl);
}

// Found by pointer. As add () stores copies, `r` has to be an entry taken from `lines`, not the
// list once handed to add ().
void
Selection::remove (std::shared_ptr<VELMOR::AutomationList> r)
{
	AutomationSelection::iterator i = std::find (lines.begin (), lines.end (), r);
	if (i != lines.end ()) {
		lines.erase (i);
		LinesChanged ();
	}
}

/* ---- playlists */

void
Selection::add (std::shared_ptr<VELMOR::Playlist> pl)
{
	if (std::find (playlists.begin (), playlists.end (), pl) != playlists.end ()) {
		return;
	}
	object_prelude ();
	// One use () for each entry, paired with the release () made when it leaves. The test for a
	// duplicate above keeps the two in step.
	pl->use ();
	playlists.push_back (pl);
	PlaylistsChanged ();
}

void
Selection::add (PlaylistSelection const& pls)
{
	bool changed = false;
	for (auto const& pl : pls) {
		if (std::find (playlists.begin (), playlists.end (), pl) == playlists.end ()) {
			pl->use ();
			playlists.push_back (pl);
			changed = true;
		}
	}
	if (changed) {
		object_prelude ();
		PlaylistsChanged ();
	}
}

void
Selection::toggle (std::shared_ptr<VELMOR::Playlist> pl)
{
	object_prelude ();
	PlaylistSelection::iterator i = std::find (playlists.begin (), playlists.end (), pl);
	if (i != playlists.end ()) {
		playlists.erase (i);
		pl->release ();
	} else {
		pl->use ();
		playlists.push_back (pl);
	}
	PlaylistsChanged ();
}

void
Selection::remove (std::shared_ptr<VELMOR::Playlist> pl)
{
	PlaylistSelection::iterator i = std::find (playlists.begin (), playlists.end (), pl);
	if (i != playlists.end ()) {
		playlists.erase (i);
		pl->release ();
		PlaylistsChanged ();
	}
}

void
Selection::remove (PlaylistSelection const& pls)
{
	bool changed = false;
	for (auto const& pl : pls) {
		PlaylistSelection::iterator i = std::find (playlists.begin (), playlists.end (), pl);
		if (i != playlists.end ()) {
			pl->release ();
			playlists.erase (i);
			changed = true;
		}
	}
	if (changed) {
		PlaylistsChanged ();
	}
}

void
Selection::set (std::shared_ptr<VELMOR::Playlist> pl)
{
	if (pl) {
		object_prelude ();
	}
	clear_objects (true);
	add (pl);
}

void
Selection::set (PlaylistSelection const& pls)
{
	// With playlists given, the ranges go here and the rows in add (). An empty list clears the
	// objects alone.
	if (!pls.empty ()) {
		clear_time (true);
	}
	clear_objects (true);
	add (pls);
}

/* ---- selectables */

namespace {

/* Region views and control points; anything else is a mistake of the
 * caller, reported and skipped rather than ending the program. */
bool
split_selectables (std::list<Selectable*> const& sl, std::vector<RegionView*>& rvs, std::vector<ControlPoint*>& cps, char const* what)
{
	// The result tells whether all items were of a known kind. One bad item does not stop the
	// others from being sorted, in the order given.
	bool ok = true;
	for (Selectable* s : sl) {
		if (RegionView* rv = dynamic_cast<RegionView*> (s)) {
			rvs.push_back (rv);
		} else if (ControlPoint* cp = dynamic_cast<ControlPoint*> (s)) {
			cps.push_back (cp);
		} else {
			ZELT::error << ZELT::string_compose (_("programming error: %1"), what) << endmsg;
			ok = false;
		}
	}
	return ok;
}

} // namespace

void
Selection::add (std::list<Selectable*> const& sl)
{
	object_prelude ();
	std::vector<RegionView*> rvs;
	std::vector<ControlPoint*> cps;
	split_selectables (sl, rvs, cps, "unknown selectable type passed to Selection::add()");
	// An empty batch is not passed on, as the call for points signals PointsChanged even when it
	// was given none.
	if (!rvs.empty ()) {
		add (rvs);
	}
	if (!cps.empty ()) {
		add (cps);
	}
}

void
Selection::toggle (std::list<Selectable*> const& sl)
{
	object_prelude ();
	std::vector<RegionView*> rvs;
	std::vector<ControlPoint*> cps;
	split_selectables (sl, rvs, cps, "unknown selectable type passed to Selection::toggle()");
	if (!rvs.empty ()) {
		toggle (rvs);
	}
	if (!cps.empty ()) {
		toggle (cps);
	}
}

void
Selection::set (std::list<Selectable*> const& sl)
{
	clear_time (true);
	core_step ();
	clear_objects (true);
	add (sl);
}

// Regions, rows, lists, playlists and ranges are compared, in order; points, markers, notes and
// slots are not. Views and lists count as equal by pointer, so two copies of one automation list
// differ.
bool
Selection::operator== (Selection const& other) const
{
	if (regions.size () != other.regions.size () || !std::equal (regions.begin (), regions.end (), other.regions.begin ())) {
		return false;
	}
	if (tracks != other.tracks || lines != other.lines || playlists != other.playlists) {
		return false;
	}
	if (time.size () != other.time.size ()) {
		return false;
	}
	auto a = time.begin ();
	auto b = other.time.begin ();
	for (; a != time.end (); ++a, ++b) {
		// Two zero positions are taken as equal before == is asked. The ids count too: 10 to 20
		// with id 1 is not equal to 10 to 20 with id 2.
		auto same_pos = [] (timepos_t const& x, timepos_t const& y) { return (x.is_zero () && y.is_zero ()) || x == y; };
		if (a->id != b->id || !same_pos (a->start (), b->start ()) || !same_pos (a->end (), b->end ())) {
			return false;
		}
	}
	return true;
}

/* ---- saved state: objects by their persistent ids, never by pointers */

XMLNode&
Selection::get_state () const
{
	// Allocated here and returned by reference, so the caller becomes its owner and has to delete
	// it or hand it on.
	XMLNode* node = new XMLNode (X_("Selection"));

	for (TimeAxisView* t : tracks) {
		if (dynamic_cast<StripableTimeAxisView*> (t) && t->stripable ()) {
			XMLNode* c = node->add_child (X_("StripableView"));
			c->set_property (X_("id"), t->stripable ()->id ().to_s ());
		} else if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (t)) {
			// An automation row is saved under its stripable's id with both the control's id and
			// the parameter, because set_state () falls back on the parameter when the control's
			// id finds no row.
			if (atv->stripable () && atv->control ()) {
				XMLNode* c = node->add_child (X_("AutomationView"));
				c->set_property (X_("id"), atv->stripable ()->id ().to_s ());
				c->set_property (X_("parameter"), VELMOR::EventTypeMap::instance ().to_symbol (atv->parameter ()));
				c->set_property (X_("ctrl_id"), atv->control ()->id ().to_s ());
			}
		}
	}

	if (!regions.empty () || !regions.pending.empty ()) {
		XMLNode* r = node->add_child (X_("Regions"));
		for (RegionView* rv : regions) {
			XMLNode* c = r->add_child (X_("Region"));
			c->set_property (X_("id"), rv->region ()->id ().to_s ());
		}
		/* and the regions selected before their views came (split parts,
		 * copies): an edit's undo step holds them among what it selected */
		for (ZELT::ID const& id : regions.pending) {
			XMLNode* c = r->add_child (X_("Region"));
			c->set_property (X_("id"), id.to_s ());
		}
	}

	/* the selected notes of each MIDI region, by their event ids */
	PerRegionNoteSelection notes;
	// The selected notes are asked for through a callback, as `midi_notes` holds cut buffers and
	// not the notes marked in the views. Without a callback none are saved.
	if (get_per_region_note_selection) {
		get_per_region_note_selection (notes);
	}
	for (auto const& r : notes) {
		XMLNode* n = node->add_child (X_("MIDINotes"));
		n->set_property (X_("region-id"), r.first.to_s ());
		for (auto const& note : r.second) {
			XMLNode* c = n->add_child (X_("note"));
			// Written as a signed 32-bit number because set_state () reads it back with
			// string_to_int32 ().
			c->set_property (X_("note-id"), ZELT::to_string ((int32_t) note->id ()));
		}
	}

	for (ControlPoint* cp : points) {
		AutomationLine* line = cp->line ();
		if (RegionFxLine* fx = dynamic_cast<RegionFxLine*> (line)) {
			/* a point of a region's line, by the region */
			XMLNode* c = node->add_child (X_("ControlPoint"));
			c->set_property (X_("type"), std::string ("region"));
			c->set_property (X_("region-id"), fx->region_view ().region ()->id ().to_s ());
			c->set_property (X_("view-index"), ZELT::to_string (cp->view_index ()));
			continue;
		}
		// A point that belongs to no automation row, or whose row or line lacks what the ids below
		// are read from, is left out, as it could not be found again.
		AutomationTimeAxisView* atv = line ? dynamic_cast<AutomationTimeAxisView*> (line->trackview ()) : 0;
		if (!atv || !atv->stripable () || !line->control ()) {
			continue;
		}
		XMLNode* c = node->add_child (X_("ControlPoint"));
		c->set_property (X_("type"), std::string ("track"));
		c->set_property (X_("route-id"), atv->stripable ()->id ().to_s ());
		/* the list is named by its control's id (lists have none of their own) */
		c->set_property (X_("automation-list-id"), line->control ()->id ().to_s ());
		c->set_property (X_("parameter"), VELMOR::EventTypeMap::instance ().to_symbol (line->the_list ()->parameter ()));
		c->set_property (X_("view-index"), ZELT::to_string (cp->view_index ()));
	}

	for (VELMOR::TimelineRange const& range : time) {
		XMLNode* t = node->add_child (X_("TimelineRange"));
		t->set_property (X_("start"), range.start ().str ());
		t->set_property (X_("end"), range.end ().str ());
	}

	for (VelmorMarker* m : markers) {
		bool is_start;
		// The location's id alone does not name a marker: find_location_from_marker () also fills
		// `is_start`, and both are needed to look the marker up again. Markers without a location
		// are not saved.
		if (VELMOR::Location* loc = editor->find_location_from_marker (m, is_start)) {
			XMLNode* t = node->add_child (X_("Marker"));
			t->set_property (X_("id"), loc->id ().to_s ());
			t->set_property (X_("start"), ZELT::bool_to_string (is_start));
		}
	}
	return *node;
}

// Returns -1 for a node of another name, before anything is changed. Otherwise it returns 0, even
// if some entries were skipped because their ids, numbers or views could not be found.
int
Selection::set_state (XMLNode const& node, int)
{
	if (node.name () != X_("Selection")) {
		return -1;
	}
	/* the notes selected now go: the saved selection names every note
	 * that is to be selected */
	{
		PerRegionNoteSelection now;
		if (get_per_region_note_selection) {
			get_per_region_note_selection (now);
		}
		for (auto const& r : now) {
			// The note selection lives in the MIDI region views, so it is cleared in each view of
			// each region that has selected notes; clear_midi_notes () below empties only the cut
			// buffers.
			RegionSelection rs;
			editor->get_regionviews_by_id (r.first, rs);
			for (RegionView* rv : rs) {
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
					mrv->clear_note_selection_and_report ();
				}
			}
		}
	}
	clear_regions (true);
	clear_midi_notes (true);
	clear_points (true);
	clear_time (true);
	clear_markers (true);
	/* (slots are not saved: one selected now would outlive the restore) */
	clear_triggers (true);

	for (XMLNode const* child : node.children ()) {
		std::string s;
		if (child->name () == X_("MIDINotes")) {
			if (!child->get_property (X_("region-id"), s)) {
				continue;
			}
			const ZELT::ID id (s);
			std::list<Noktal::event_id_t> ids;
			for (XMLNode const* n : child->children ()) {
				std::string v;
				int32_t note_id;
				// A note without a readable id is skipped, and the rest of the region's notes are
				// still restored.
				if (n->get_property (X_("note-id"), v) && ZELT::string_to_int32 (v, note_id)) {
					ids.push_back (note_id);
				}
			}
			RegionSelection rs;
			editor->get_regionviews_by_id (id, rs);
			bool found = false;
			// One region can be shown by several views, and the notes are selected in each MIDI
			// view among them.
			for (RegionView* rv : rs) {
				if (MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv)) {
					mrv->select_notes (ids, false);
					found = true;
				}
			}
			if (!found) {
				// With no MIDI view of the region yet, the ids are kept with the region's id, so
				// that the notes can be selected later.
				pending_midi_note_selection.push_back (std::make_pair (id, ids));
			}
			continue;
		}
		if (child->name () == X_("Regions")) {
			// The views found are gathered first and added in one go, so RegionsChanged is sent
			// once for the node, not once for each region.
			RegionSelection selected_regions;
			for (XMLNode const* r : child->children ()) {
				if (!r->get_property (X_("id"), s)) {
					continue;
				}
				const ZELT::ID id (s);
				RegionSelection rs;
				editor->get_regionviews_by_id (id, rs);
				if (rs.empty ()) {
					/* selected once a view of it exists */
					regions.pending.push_back (id);
				} else {
					for (RegionView* rv : rs) {
						selected_regions.add (rv);
					}
				}
			}
			if (!selected_regions.empty ()) {
				add (selected_regions);
			}
		} else if (child->name () == X_("TimelineRange")) {
			timepos_t start;
			timepos_t end;
			if (child->get_property (X_("start"), s) && start.string_to (s)) {
				if (child->get_property (X_("end"), s)) {
					end.string_to (s);
				}
			}
			add (start, end);
		} else if (child->name () == X_("ControlPoint")) {
			std::string type, route_id, list_id, param, index;
			if (!child->get_property (X_("type"), type)) {
				continue;
			}
			if (type == "region") {
				/* the point of the line shown in a view of that region */
				std::string region_id;
				uint32_t vi = 0;
				if (!child->get_property (X_("region-id"), region_id) || !child->get_property (X_("view-index"), index) || !ZELT::string_to_uint32 (index, vi)) {
					continue;
				}
				RegionSelection rs;
				editor->get_regionviews_by_id (ZELT::ID (region_id), rs);
				// The point is selected in each audio view of the region that has such a line and
				// a point at that index; other views are passed over.
				for (RegionView* rv : rs) {
					AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
					std::shared_ptr<RegionFxLine> fx = arv ? arv->get_fx_line () : std::shared_ptr<RegionFxLine> ();
					if (ControlPoint* cp = fx ? fx->nth (vi) : 0) {
						std::vector<ControlPoint*> cps (1, cp);
						add (cps);
					}
				}
				continue;
			}
			if (type != "track") {
				continue;
			}
			if (!child->get_property (X_("route-id"), route_id) || !child->get_property (X_("automation-list-id"), list_id)
			    || !child->get_property (X_("parameter"), param) || !child->get_property (X_("view-index"), index)) {
				continue;
			}
			uint32_t vi = 0;
			if (!ZELT::string_to_uint32 (index, vi)) {
				continue;
			}
			StripableTimeAxisView* stv = editor->get_stripable_time_axis_by_id (ZELT::ID (route_id));
			// The id handed over is that of the line's control, which is what get_state () wrote
			// as the list's id.
			std::shared_ptr<AutomationLine> line = stv ? stv->automation_child_by_alist_id (ZELT::ID (list_id)) : std::shared_ptr<AutomationLine> ();
			if (ControlPoint* cp = line ? line->nth (vi) : 0) {
				cp->show ();
				std::vector<ControlPoint*> cps (1, cp);
				add (cps);
			}
		} else if (child->name () == X_("AutomationView")) {
			if (!child->get_property (X_("id"), s)) {
				continue;
			}
			StripableTimeAxisView* stv = editor->get_stripable_time_axis_by_id (ZELT::ID (s));
			if (!stv) {
				continue;
			}
			std::string param, ctrl_id;
			// The result is not tested: a missing property leaves `param` empty, which switches
			// off the search by parameter below.
			child->get_property (X_("parameter"), param);
			std::shared_ptr<AutomationTimeAxisView> atv;
			if (child->get_property (X_("ctrl_id"), ctrl_id)) {
				atv = stv->automation_child (ZELT::ID (ctrl_id));
			}
			// The control's id is tried first as the exact match; the parameter is used only if
			// that fails, and the first row with an equal parameter is taken.
			if (!atv && !param.empty ()) {
				/* a lane whose control is made anew finds its row by what
				 * it controls */
				const Noktal::Parameter p = VELMOR::EventTypeMap::instance ().from_symbol (param);
				for (std::shared_ptr<TimeAxisView> const& c : stv->get_child_list ()) {
					std::shared_ptr<AutomationTimeAxisView> a = std::dynamic_pointer_cast<AutomationTimeAxisView> (c);
					if (a && a->parameter () == p) {
						atv = a;
						break;
					}
				}
			}
			if (atv) {
				TrackViewList one;
				one.push_back (atv.get ());
				// Goes through the core selection like other row calls, so the row reaches
				// `tracks` by way of core_selection_changed ().
				add (one);
			}
		} else if (child->name () == X_("Marker")) {
			if (!child->get_property (X_("id"), s)) {
				continue;
			}
			// Stays false when the property is missing, so the lookup then asks for the marker
			// that is not the start.
			bool is_start = false;
			std::string b;
			if (child->get_property (X_("start"), b)) {
				ZELT::string_to_bool (b, is_start);
			}
			if (VelmorMarker* m = editor->find_marker_from_location_id (ZELT::ID (s), is_start)) {
				add (m);
			}
		}
	}
	return 0;
}
