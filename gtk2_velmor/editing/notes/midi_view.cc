/*
 * Lays out the notes, patch changes and sysex flags of one MIDI region on a canvas, either at the
 * region's place on a timeline or from the start of its source. A region leads to its model, and
 * each model change matches the canvas notes against the model's; range and zoom changes go
 * through a lighter pass that moves what is already there. While a recording runs, a table with
 * one slot per pitch is active, and both passes then leave the notes to the live feed. Pixel
 * positions come from the editing context, pitch heights from the background lane or from the
 * view's own range.
 */
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "zelt/event_loop.h"

#include "temporal/tempo_map.h"

#include "velmor/cues/trigger.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/note.h"
#include "canvas/rectangle.h"
#include "canvas/utils.h"

#include "config/ui_config.h"

#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/notes/hit.h"
#include "editing/notes/midi_view.h"
#include "midi/end_boundary_rect.h"
#include "midi/start_boundary_rect.h"
#include "editing/notes/note_group.h"
#include "editing/midi_tools/midi_list_editor.h"
#include "editing/drags/midi_rubberband_select_drag.h"
#include "editing/drags/note_create_drag.h"
#include "editing/notes/note.h"
#include "editing/notes/patch_change.h"
#include "editing/notes/sys_ex.h"
#include "editing/drags/verbose_cursor.h"

using VelmorCanvas::Container;
using VelmorCanvas::Duple;
using VelmorCanvas::Item;
using VelmorCanvas::Rect;
using VelmorCanvas::Rectangle;
using VelmorCanvas::change_alpha;
using Temporal::Beats;
using Temporal::timecnt_t;
using Temporal::timepos_t;

// End time of a live note whose note-off has not come. live_note_on gives the note the length
// unfinished_end - t, so its end lands here whatever its start t is. As the length of
// _capture_extent the same value means that no capture limits the notes.
const MidiView::TimeType MidiView::unfinished_end = Temporal::Beats::ticks (4123168602239LL);

// Makes the note group that holds the notes and leaves the view empty: nothing is drawn until
// set_region or set_model supplies a model.
MidiView::MidiView (std::shared_ptr<VELMOR::MidiTrack> mt, Item& parent, EditingContext& ec, MidiViewBackground& bg)
	: _editing_context (ec)
	, _background (bg)
	, _capture_extent (timepos_t (unfinished_end), timepos_t (Beats ()))
	, _note_group (new NoteGroup (&parent))
	, _step_edit_cursor_width (1, 0)
	, _step_edit_cursor_position ()
{
	_note_group->set_name ("note group");
	init (mt);
}

// The copy shares the region, background and track but gets a note group of its own under the same
// parent. The model and the canvas notes are not taken over, so it too starts empty.
MidiView::MidiView (MidiView const& other)
	: sigc::trackable (other)
	, _editing_context (other._editing_context)
	, _background (other._background)
	, _midi_region (other._midi_region)
	, _capture_extent (timepos_t (unfinished_end), timepos_t (Beats ()))
	, _note_group (new NoteGroup (other._note_group->parent ()))
	, _step_edit_cursor_width (1, 0)
	, _step_edit_cursor_position ()
{
	_note_group->set_name ("note group");
	init (other._midi_track);
}

// Order matters here: the signals are cut first so that none reaches a half-destroyed view, and
// clear_events runs while the note group still exists, because it walks that group to delete the
// notes.
MidiView::~MidiView ()
{
	if (_editing_context.drags ()) {
		/* not made now: at the program's end the canvas may be going */
		if (VerboseCursor* vc = _editing_context.drags ()->existing_verbose_cursor ()) {
			vc->hide ();
		}
	}
	_grid_connection.disconnect ();
	_mouse_mode_connection.disconnect ();
	_background.set_note_highlight (255);
	delete _list_editor;
	_list_editor = nullptr;
	_midi_region.reset ();
	_model.reset ();
	_region_connections.drop_connections ();
	_model_connections.drop_connections ();
	_range_connection.disconnect ();
	_note_mode_connection.disconnect ();
	delete _active_notes;
	_active_notes = nullptr;
	_finished_live_notes.clear ();
	abort_resizing ();
	_entered_note = nullptr;
	clear_events ();
	delete _note_group;
	_note_group = nullptr;
	delete _note_diff_command;
	_note_diff_command = nullptr;
}

// Shared by both constructors. The track may be null; the background's signals are connected last,
// when the note group and the colours are ready for a layout.
void
MidiView::init (std::shared_ptr<VELMOR::MidiTrack> mt)
{
	NoteCreateDrag::install ();
	MidiRubberbandSelectDrag::install ();
	if (mt) {
		set_track (mt);
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	_patch_change_outline = ui.color ("midi patch change outline");
	_patch_change_fill = ui.color_mod ("midi patch change fill", "midi patch change fill");
	_note_group->raise_to_top ();
	_note_group->Event.connect (sigc::mem_fun (*this, &MidiView::note_group_event));
	// Kept as a connection because model_changed blocks it while it matches notes.
	_range_connection = _background.VisibleRangeChanged.connect (sigc::mem_fun (*this, &MidiView::view_changed));
	_note_mode_connection = _background.NoteModeChanged.connect (sigc::mem_fun (*this, &MidiView::note_mode_changed));
}

// Swaps the track; null is allowed. The old track's going-away connection is cut first, so that
// its end cannot reset the pointer to the new one.
void
MidiView::set_track (std::shared_ptr<VELMOR::MidiTrack> mt)
{
	_midi_track = mt;
	_track_going_away_connection.disconnect ();
	if (_midi_track) {
		_midi_track->DropReferences.connect (_track_going_away_connection, ZELT::invalidator (*this), [this] () { track_going_away (); },
		                                     ZELT::EventLoop::get_event_loop_for_thread ());
	}
}

void
MidiView::track_going_away ()
{
	_midi_track.reset ();
}

// Ends any live display, then follows the new region down to the model of its first source. A null
// region empties the view through region_going_away; a region without a source passes a null model
// on, which also leaves no notes.
void
MidiView::set_region (std::shared_ptr<VELMOR::MidiRegion> r)
{
	// Frees the table alone: the notes it points to are held in _events and go with clear_events.
	delete _active_notes;
	_active_notes = nullptr;
	_finished_live_notes.clear ();
	_marked_for_selection.clear ();
	_marked_for_velocity.clear ();
	_capture_extent = timecnt_t (timepos_t (unfinished_end), _capture_extent.position ());
	// Dropped before the new region is connected, so that the old one can no longer resize or
	// empty this view.
	_region_connections.drop_connections ();
	_midi_region = r;
	if (!r) {
		region_going_away ();
		return;
	}
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	if (_start_boundary_rect) {
		size_start_rect ();
	}
	if (_end_boundary_rect) {
		size_end_rect ();
	}
	r->DropReferences.connect (_region_connections, ZELT::invalidator (*this), [this] () { region_going_away (); }, loop);
	r->PropertyChanged.connect (_region_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const& what) { region_resized (what); }, loop);
	std::shared_ptr<VELMOR::MidiSource> src = r->midi_source (0);
	set_model (src ? src->model () : std::shared_ptr<VELMOR::MidiModel> ());
}

// Brings the view back to its empty state. The boundary rectangles go as well, since their sizes
// are taken from the region.
void
MidiView::region_going_away ()
{
	_model.reset ();
	_midi_region.reset ();
	delete _start_boundary_rect;
	_start_boundary_rect = nullptr;
	delete _end_boundary_rect;
	_end_boundary_rect = nullptr;
	clear_events ();
	_region_connections.drop_connections ();
	_model_connections.drop_connections ();
}

// Empties the canvas before the model is replaced, because _events is keyed by the old model's
// notes. With a null model it stops there; otherwise it picks a channel, connects the signals and
// has model_changed build the notes.
void
MidiView::set_model (std::shared_ptr<VELMOR::MidiModel> m)
{
	clear_events ();
	_model_connections.drop_connections ();
	_model = m;
	if (!_model) {
		return;
	}
	// The second argument drops the selection, too.
	set_visible_channel (pick_visible_channel (), true);
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	_model->ContentsChanged.connect (_model_connections, ZELT::invalidator (*this), [this] () { model_changed (); }, loop);
	// The track's signals share the model's connection list, so the next set_model drops them
	// together and the handlers are not connected twice.
	if (_midi_track) {
		_midi_track->PlaybackChannelModeChanged.connect (_model_connections, ZELT::invalidator (*this), [this] () { midi_channel_mode_changed (); }, loop);
		_midi_track->PlaybackChannelMaskChanged.connect (_model_connections, ZELT::invalidator (*this), [this] () { midi_channel_mode_changed (); }, loop);
		_midi_track->instrument_info ().Changed.connect (_model_connections, ZELT::invalidator (*this), [this] () { instrument_settings_changed (); }, loop);
	}
	_grid_connection.disconnect ();
	_mouse_mode_connection.disconnect ();
	_grid_connection = _editing_context.GridChanged.connect ([this] () { snap_changed (); });
	_mouse_mode_connection = _editing_context.MouseModeChanged.connect ([this] () { mouse_mode_changed (); });
	model_changed ();
}

void
MidiView::display_model (std::shared_ptr<VELMOR::MidiModel> m)
{
	(void) m;
	set_model (_model);
	model_changed ();
}

// With view_only the existing notes are just laid out again, by reporting start and length as
// changed. If a model change was put off while the display was disabled, that is not enough, and
// the full match runs in either case.
void
MidiView::redisplay (bool view_only)
{
	if (view_only && !_model_change_pending) {
		ZELT::PropertyChange what;
		what.add (VELMOR::Properties::start);
		what.add (VELMOR::Properties::length);
		region_resized (what);
	} else if (_model) {
		// While this is set, add_note does not widen the lane's note range. The old value is put
		// back instead of false, so that a nested call does not end the outer one's protection.
		const bool was = _redisplaying;
		_redisplaying = true;
		model_changed ();
		_redisplaying = was;
	}
}

// A lane switches between Hit and Note items, which are different classes, so the old items cannot
// be reused: they are deleted and built anew.
void
MidiView::note_mode_changed ()
{
	clear_events ();
	if (_model) {
		model_changed ();
	}
}

void
MidiView::instrument_settings_changed ()
{
	for (auto& p : _patch_changes) {
		p.second->update_name ();
	}
}

void
MidiView::region_resized (ZELT::PropertyChange const& what)
{
	ZELT::PropertyChange bounds;
	bounds.add (VELMOR::Properties::start);
	bounds.add (VELMOR::Properties::length);
	if (what.contains (VELMOR::Properties::start) || what.contains (VELMOR::Properties::length)) {
		size_start_rect ();
		size_end_rect ();
	}
	if (what.contains (bounds)) {
		view_changed ();
	}
}

// Used during a recording when the zoom has changed. Notes still sounding are skipped; the
// recording calls stretch those.
void
MidiView::layout_finished_notes ()
{
	LayoutPass pass (*this);
	for (auto& e : _events) {
		if (!unfinished (*e.first)) {
			update_note (e.second);
		}
	}
}

// Brings the canvas in line with the model by mark and sweep: each shown note is marked invalid,
// those still in the model are marked valid again, the rest are deleted, and model notes without
// an item are added. Layout of the kept notes is left to the signal at the end.
void
MidiView::model_changed ()
{
	if (!display_is_enabled ()) {
		/* caught up when the display is enabled again */
		_model_change_pending = true;
		return;
	}
	_model_change_pending = false;
	Temporal::TempoMapScope tms (_editing_context);
	LayoutPass pass (*this);

	// During a recording the live notes are not in the model, so the sweep below would delete
	// them. Only a new zoom is dealt with, by laying out the finished notes.
	if (_active_notes) {
		if (_editing_context.samples_per_pixel () != _last_display_zoom) {
			layout_finished_notes ();
			_last_display_zoom = _editing_context.samples_per_pixel ();
		}
		return;
	}

	// A range change made below must not start view_changed while the notes are half matched. The
	// signal is sent once at the end instead.
	_range_connection.block ();
	/* one redraw of the whole group at the end, not one per note */
	_note_group->block_change_notifications ();
	for (auto& e : _events) {
		e.second->invalidate ();
	}

	if (_model) {
		auto lock = _model->read_lock ();
		if (!_model->notes ().empty ()) {
			const uint8_t lo = _model->lowest_note ();
			const uint8_t hi = _model->highest_note ();
			// The data range is recorded in each case, but the lane takes it on only if it follows
			// the data and no button release is being handled.
			const bool changed = _background.update_data_note_range (lo, hi);
			if (!_in_button_release && changed && _background.visible_range_style () == MidiViewBackground::DataNoteRange) {
				_background.maybe_apply_note_range (lo, hi, true);
			}
		}

		// Collected first and added after the sweep, so that _events does not grow while its stale
		// entries are being taken out.
		std::vector<NotePtr> missing;
		const bool had_events = !_events.empty ();
		for (NotePtr const& n : _model->notes ()) {
			bool visible;
			// A note that starts outside the region gets no item, unless the whole source is
			// drawn; then it is added, but hidden.
			if (!_draw_whole_source && !note_in_region_range (n, visible)) {
				continue;
			}
			// On an empty canvas no lookup can succeed, so the first fill skips them.
			if (!had_events) {
				missing.push_back (n);
				continue;
			}
			if (NoteBase* nb = find_canvas_note (n)) {
				nb->validate ();
			} else {
				missing.push_back (n);
			}
		}

		if (had_events) {
			for (auto i = _events.begin (); i != _events.end ();) {
				NoteBase* nb = i->second;
				if (nb->valid ()) {
					bool visible;
					/* laid out by the re-layout that the range signal
					 * below runs for every shown note */
					if (note_in_region_range (i->first, visible) && visible) {
						nb->show ();
					} else {
						nb->hide ();
					}
					++i;
				} else {
					ghost_remove_note (nb);
					// The hint is an iterator into _events. If it points at the entry about to be
					// erased it would dangle, so it is given up first.
					if (_find_hint_valid && _find_hint == i) {
						_find_hint_valid = false;
					}
					i = _events.erase (i);
					delete nb;
				}
			}
		}

		const bool was_silent = _silent_select;
		// Selecting a note also starts it playing; the flag is raised around this batch, where
		// notes are selected because they were just made and not because the user picked them.
		_silent_select = true;
		for (NotePtr const& n : missing) {
			bool visible = false;
			if (!note_in_region_range (n, visible)) {
				visible = false;
			}
			NoteBase* nb = add_note (n, visible);
			// Pending ids bring a selection back onto notes whose items are new, since a pointer
			// to an earlier item would be of no use.
			if (nb && _pending_select_ids.count (n->id ())) {
				add_to_selection (nb);
			}
		}
		_silent_select = was_silent;

		ghosts_model_changed ();
		display_sysexes ();
		display_patch_changes ();
		// The marks count for one pass. Left in place they would select or label the same notes
		// again when their items are next rebuilt.
		_marked_for_selection.clear ();
		_marked_for_velocity.clear ();
		_pending_select_ids.clear ();

		if (_midi_region && _start_boundary_rect) {
			size_start_rect ();
		}
		size_end_rect ();
	}

	// Both blocks are lifted before the signal goes out, as this view's own view_changed must hear
	// it to lay out the kept notes. The model's read lock has ended with the block above, so
	// handlers run without it.
	_note_group->unblock_change_notifications (true);
	_range_connection.unblock ();
	_background.VisibleRangeChanged (); /* EMIT SIGNAL */
}

// Lays out what is on the canvas again without consulting the model's contents: nothing is created
// or deleted. It serves zoom, height and note range changes.
void
MidiView::view_changed ()
{
	if (!display_is_enabled ()) {
		return;
	}
	Temporal::TempoMapScope tms (_editing_context);
	LayoutPass pass (*this);
	// During a recording the range may change without the notes being moved here; the feed
	// handlers lay out the live notes themselves when they widen the range.
	if (_active_notes) {
		if (_editing_context.samples_per_pixel () != _last_display_zoom) {
			layout_finished_notes ();
		}
		return;
	}
	if (!_model) {
		return;
	}
	_note_group->block_change_notifications ();
	for (auto& e : _events) {
		/* a note above or below the lane's range is laid out too (and
		 * hidden by its layout): its lollipop in the velocity lane is
		 * shown and stands where the note is */
		if (note_in_region_time_range (e.first)) {
			update_note (e.second);
		} else {
			e.second->hide ();
		}
	}
	_note_group->unblock_change_notifications (true);
	ghosts_view_changed ();
	update_sysexes ();
	update_patch_changes ();
	if (_midi_region && _start_boundary_rect) {
		size_start_rect ();
	}
	size_end_rect ();
}

// Builds the item for one note, lays it out, and enters it in _events, which holds it from then
// on. The result is null when the lane's note mode is neither percussive nor sustained, so callers
// test it.
NoteBase*
MidiView::add_note (NotePtr const& note, bool visible)
{
	if (!_redisplaying) {
		_background.maybe_extend_note_range (note->note ());
	}
	NoteBase* event = nullptr;
	switch (_background.note_mode ()) {
	case VELMOR::Percussive: {
		// Two pixels less than the row, but at least one: a row of 12.5 gives 10, a row of 2 gives
		// 1.
		const double size = std::max (std::floor (shown_note_height ()) - 2, 1.0);
		Hit* h = new Hit (*this, _note_group, size, note, true);
		update_hit (h);
		event = h;
		break;
	}
	case VELMOR::Sustained: {
		Note* n = new Note (*this, _note_group, note, true);
		update_sustained (n);
		event = n;
		break;
	}
	default:
		return nullptr;
	}

	ghost_add_note (event);

	// Covers notes made by an operation that wants its results selected, either all of them or the
	// ones marked beforehand.
	if (_select_all_notes_after_add) {
		add_to_selection (event);
		selection_changed_notify ();
	} else if (_marked_for_selection.count (note)) {
		clear_selection_internal ();
		add_to_selection (event);
		selection_changed_notify ();
	}
	if (_marked_for_velocity.count (note)) {
		event->show_velocity ();
	}
	event->on_channel_selection_change (get_selected_channels ());
	_events.insert (std::make_pair (note, event));
	// The layout above has shown or hidden the note by pitch alone. The caller's flag also takes
	// in the region's time range, so it is applied last.
	if (visible) {
		event->show ();
	} else {
		event->hide ();
	}
	return event;
}

void
MidiView::update_note (NoteBase* nb)
{
	if (Note* n = dynamic_cast<Note*> (nb)) {
		update_sustained (n);
	} else if (Hit* h = dynamic_cast<Hit*> (nb)) {
		update_hit (h);
	}
}

// Without a region there is no offset to add, and source beats are taken as timeline beats;
// timeline_to_source_beats is the inverse under the same rule.
Temporal::timepos_t
MidiView::source_beats_to_timeline (TimeType const& b) const
{
	if (_midi_region) {
		return _midi_region->source_beats_to_absolute_time (b);
	}
	return timepos_t (b);
}

MidiView::TimeType
MidiView::timeline_to_source_beats (timepos_t const& p) const
{
	if (_midi_region) {
		return _midi_region->absolute_time_to_source_beats (p);
	}
	return p.beats ();
}

// On a timeline, x counts from the region's position; otherwise from the start of the source. With
// a region that starts at source beat 4, a note at beat 6 stands two beats in on the timeline and
// six beats in elsewhere.
double
MidiView::source_beats_to_x (TimeType const& b) const
{
	if (_midi_region && _on_timeline) {
		return _editing_context.duration_to_pixels (_midi_region->position ().distance (_midi_region->source_beats_to_absolute_time (b)));
	}
	return _editing_context.duration_to_pixels (timecnt_t (timepos_t (b), timepos_t (Beats ())));
}

// Gathers the region values that each note's layout needs, so that a pass over many notes reads
// them once. A region must be set, as it is dereferenced unchecked.
MidiView::RegionLayout
MidiView::region_layout () const
{
	RegionLayout l;
	VELMOR::MidiRegion const& r (*_midi_region);
	l.region = &r;
	l.position = r.position ().samples ();
	l.samples_per_pixel = _editing_context.samples_per_pixel ();
	l.start = r.start ().beats ();
	// start and end are in source beats, the unit of the note times they are compared with.
	l.end = l.start + r.length ().beats ();
	l.length_pixels = std::max (1.0, _editing_context.duration_to_pixels (r.length ()));
	return l;
}

// Pixels from the region's position, rounded to the nearest whole one with halves going away from
// zero: 2.5 becomes 3 and -2.5 becomes -3. Notes left of the region thus round as mirror images of
// those inside.
double
MidiView::RegionLayout::x_of (Beats const& b) const
{
	const samplepos_t s = region->source_beats_to_absolute_time (b).samples ();
	const double x = (s - position) / samples_per_pixel;
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

// Caches the region's layout in the view for as long as the object lives. Passes nest, as when
// model_changed calls layout_finished_notes: the first one owns the cache, and the inner ones find
// it filled and leave it alone.
MidiView::LayoutPass::LayoutPass (MidiView& v)
	: _view (v)
	, _owner (!v._pass_layout && v._midi_region && v._on_timeline)
{
	if (_owner) {
		_view._pass_layout = _view.region_layout ();
	}
}

// Only the owner empties the cache. It must not outlast the pass, because region and zoom may be
// different by the next one.
MidiView::LayoutPass::~LayoutPass ()
{
	if (_owner) {
		_view._pass_layout.reset ();
	}
}

// Works out a note's rectangle on the timeline, relative to the region's position. A zero-length
// note is one pixel wide, one still sounding reaches the region's end, and a finished one is cut
// at the region's end unless the whole source is drawn.
void
MidiView::region_update_sustained (Note* ev, RegionLayout const& l, double& x0, double& y0, double& x1, double& y1)
{
	NoteType const& n (*ev->note ());
	x0 = l.x_of (n.time ());
	y0 = shown_note_to_y (n.note ()) + 1;
	Beats end = n.end_time ();
	if (end == n.time ()) {
		x1 = x0 + 1;
	} else if (unfinished (n)) {
		x1 = l.length_pixels;
	} else {
		// With a region ending at source beat 8, a note from beat 3 to 10 is drawn up to 8.
		if (!_draw_whole_source && end > l.end) {
			end = l.end;
		}
		/* a note is never narrower than one pixel, however far out the zoom is */
		x1 = std::max (x0 + 1, l.x_of (end));
	}
	const double nh = shown_note_height ();
	// One pixel is left free between rows, but the note keeps at least one: a row of 10.6 gives 9,
	// a row of 1.5 gives 1. The bottom edge stays within the contents height.
	y1 = std::min (y0 + std::max (std::floor (nh) - 1, 1.0), shown_contents_height ());
}

// The counterpart for a view off the timeline, where x counts from the start of the source and the
// limit is the captured extent instead of the region's end.
void
MidiView::clip_capture_update_sustained (Note* ev, double& x0, double& y0, double& x1, double& y1)
{
	NoteType const& n (*ev->note ());
	const Beats start = n.time ();
	x0 = _editing_context.duration_to_pixels (timecnt_t (timepos_t (start), timepos_t (Beats ())));
	y0 = shown_note_to_y (n.note ()) + 1;
	Beats end = n.end_time ();
	const Beats extent_end = _capture_extent.beats ();
	if (end == start) {
		x1 = x0 + 1;
	} else if (unfinished (n)) {
		// A sounding note reaches the end of the capture: started at beat 2 with 5 beats captured,
		// it is three beats wide and grows with each clip_data_recorded.
		x1 = x0 + std::max (1.0, _editing_context.duration_to_pixels (timecnt_t (timepos_t (extent_end - start), timepos_t (start))));
	} else {
		// An extent of unfinished_end means no capture is running, and the note keeps its own end.
		if (extent_end != unfinished_end && extent_end < end) {
			end = extent_end;
		}
		x1 = x0 + std::max (1.0, _editing_context.duration_to_pixels (timecnt_t (timepos_t (end - start), timepos_t (start))));
	}
	y1 = y0 + std::max (shown_note_height () - 1, 1.0);
}

// Lays out, colours and shows or hides one sustained note. During a recording it also registers an
// unfinished note in the table of active notes, which is how live_note_on gets its note in there.
void
MidiView::update_sustained (Note* ev)
{
	double x0, y0, x1, y1;
	if (_midi_region && _on_timeline) {
		// Inside a LayoutPass the cached values serve; a call for a single note works them out
		// afresh.
		if (_pass_layout) {
			region_update_sustained (ev, *_pass_layout, x0, y0, x1, y1);
		} else {
			region_update_sustained (ev, region_layout (), x0, y0, x1, y1);
		}
	} else {
		clip_capture_update_sustained (ev, x0, y0, x1, y1);
	}
	ev->set (Rect (x0, y0, x1, y1));
	NoteType const& n (*ev->note ());
	// MIDI velocity 0 to 127 becomes a fraction from 0 to 1, so 64 gives about 0.504.
	ev->set_velocity (n.velocity () / 127.0);

	if (unfinished (n)) {
		// The table has 128 slots, hence the bound. Each pitch has one slot: a new unfinished note
		// takes it over, and the note it replaces gets an outline on all four sides, as later
		// calls no longer stretch it.
		if (_active_notes && n.note () < 128) {
			Note* old = (*_active_notes)[n.note ()];
			if (old && old != ev) {
				old->set_x1 (x1);
				old->set_outline_all ();
			}
			(*_active_notes)[n.note ()] = ev;
		}
		// The right side is left open because the end is not known yet.
		ev->set_outline_what (Rectangle::What (Rectangle::LEFT | Rectangle::TOP | Rectangle::BOTTOM));
	} else {
		ev->set_outline_all ();
	}

	if (shown_note_visible (n.note ())) {
		if (y1 > shown_contents_height ()) {
			ev->set_y1 (shown_contents_height () - 1);
		}
		ev->show ();
	} else {
		ev->hide ();
	}
	color_note (ev, n.channel ());
	// A note takes events only if the view is sensitive, the note is not the ghost note, and it is
	// on the visible channel. A negative _visible_channel stands for all channels.
	ev->set_ignore_events (!(_sensitive && ev != _ghost_note && (_visible_channel < 0 || n.channel () == _visible_channel)));
}

// Lays out one percussive hit, placed by its centre and not by its corners. Nothing is done
// without a region.
void
MidiView::update_hit (Hit* ev)
{
	if (!_midi_region) {
		return;
	}
	NoteType const& n (*ev->note ());
	double x;
	if (!_on_timeline) {
		x = _editing_context.duration_to_pixels (timecnt_t (timepos_t (n.time ()), timepos_t (Beats ())));
	} else {
		x = _editing_context.time_to_pixel (_midi_region->source_beats_to_absolute_time (n.time ())) - _editing_context.time_to_pixel (_midi_region->position ());
	}
	double size = std::max (std::floor (shown_note_height ()) - 2, 1.0);
	// The centre, half a pixel below the row's top plus half the size: a row of 12 gives size 10
	// and a centre 5.5 below the top.
	const double y = shown_note_to_y (n.note ()) + 0.5 + size / 2;
	if (shown_note_visible (n.note ())) {
		const double limit = shown_contents_height () - 2;
		// A hit in the lowest row is made smaller to stay clear of the edge. With contents 100
		// high the limit is 98; a hit of size 10 centred at 95 would reach 100, so its size
		// becomes 8.
		if (y + size / 2 > limit) {
			size -= (y + size / 2) - limit;
		}
		ev->show ();
	} else {
		ev->hide ();
	}
	ev->set_position (Duple (x, y));
	ev->set_height (size);
	const uint32_t fill = ev->base_color ();
	ev->set_fill_color (fill);
	ev->set_outline_color (ev->selected () ? NoteBase::selected_outline () : NoteBase::calculate_outline (fill));
	color_note (ev, n.channel ());
	ev->set_ignore_events (!(_sensitive && ev != _ghost_note && (_visible_channel < 0 || n.channel () == _visible_channel)));
}

// Picks fill and outline from pitch, velocity, colour mode and selection. Without a track a grey
// stands in for the track's colour.
void
MidiView::color_note (NoteBase* nb, int channel)
{
	if (!nb->note ()) {
		return;
	}
	/* called for every note of a display pass: the track is held by the
	 * view, so no reference of its own */
	VELMOR::MidiTrack const* t = _midi_track.get ();
	NoteType const& n (*nb->note ());
	const uint32_t track_color = t ? t->presentation_info ().color () : 0x808080ff;
	uint32_t fill = NoteBase::base_color (n.note (), n.velocity (), _background.color_mode (), track_color, channel, nb->selected ());
	// Faded like this, a note shows that it cannot be edited here; the test matches the one by
	// which the layout makes it ignore events.
	if (!_sensitive || nb == _ghost_note || (_visible_channel >= 0 && n.channel () != _visible_channel)) {
		fill = change_alpha (fill, 0.15);
	}
	// Comes after the channel test, so that a note outside the key ends with the fainter alpha
	// even if it was faded already.
	if (t && (t->key_enforcement_policy () & 0x1)) {
		VELMOR::MusicalKey const* key = t->key ();
		if (key && !key->in_key (n.note ())) {
			fill = change_alpha (fill, 0.05);
		}
	}
	nb->set_fill_color (fill);
	nb->set_outline_color (nb->selected () && !nb->selection_hidden () ? NoteBase::selected_outline () : NoteBase::calculate_outline (fill));
}

// Reads the theme again and recolours the notes and their ghosts. The stored patch change colours
// are handed to flags when these are created.
void
MidiView::color_handler ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_patch_change_outline = ui.color ("midi patch change outline");
	_patch_change_fill = ui.color_mod ("midi patch change fill", "midi patch change fill");
	for (auto& e : _events) {
		color_note (e.second, e.first->channel ());
		ghost_sync_selection (e.second);
	}
}

// Deletes the canvas items and then tells listeners that the selection is empty. The selection is
// emptied first, since it holds plain pointers to the notes about to be deleted.
void
MidiView::clear_events ()
{
	_selection.clear ();
	clear_ghost_events ();
	remove_ghost_note ();
	Events copy;
	// The entries are moved out first, so that anything that looks into _events during the deletes
	// finds it empty and not pointing at dead notes.
	copy.swap (_events);
	_find_hint_valid = false;
	/* in the order of the canvas, which removes each from the note group at
	 * once (a large region goes in linear time) */
	std::unordered_set<NoteBase*> mine;
	for (auto& e : copy) {
		mine.insert (e.second);
	}
	if (_note_group) {
		std::vector<NoteBase*> order;
		for (Item* it : _note_group->items ()) {
			NoteBase* nb = static_cast<NoteBase*> (it->get_data ("notebase"));
			// erase tells whether the item is one of this view's notes and also strikes it off, so
			// the loop further down deletes just those not met in the group and no note twice.
			if (nb && mine.erase (nb)) {
				order.push_back (nb);
			}
		}
		for (NoteBase* nb : order) {
			delete nb;
		}
	}
	for (NoteBase* nb : mine) {
		delete nb;
	}
	// The flags go before the group is cleared, because the sysex flags are built as items of that
	// group.
	_patch_changes.clear ();
	_sys_exes.clear ();
	if (_note_group) {
		_note_group->clear (true);
	}
	_ghost_note = nullptr;
	_entered_note = nullptr;
	_find_hint_valid = false;
	SelectionChanged (); /* EMIT SIGNAL */
	_editing_context.midi_view_selection_changed (_selection);
}

// The layout comes first because it shows the flags inside the region again; hiding them before it
// would have no effect. The first flag's width stands for the rest: if it fills pixel_width, all
// are hidden.
void
MidiView::reset_width_dependent_items (double pixel_width)
{
	view_changed ();
	if (!_patch_changes.empty () && _patch_changes.begin ()->second->width () >= pixel_width) {
		for (auto& p : _patch_changes) {
			p.second->hide ();
		}
	}
	/* the step-entry cursor stays on its beat and keeps its length at the new zoom */
	move_step_edit_cursor (_step_edit_cursor_position);
}

// The height itself belongs to the background; h is just compared with it to see whether a layout
// is due.
void
MidiView::set_height (double h)
{
	if (h != height ()) {
		view_changed ();
	}
	for (auto& p : _patch_changes) {
		p.second->set_height (_background.contents_height ());
	}
	if (_step_edit_cursor) {
		_step_edit_cursor->set_y1 (_background.contents_height ());
	}
}

double
MidiView::height () const
{
	return _background.height ();
}

// The arguments are not needed: the layout asks for the range in force through lowest_shown_note
// and its companions.
void
MidiView::apply_note_range (uint8_t, uint8_t, bool)
{
	view_changed ();
}

// Gives this view a pitch range and height of its own, which then take precedence over the lane's
// in the shown_ methods. Swapped bounds are put right, a height below 1 becomes 1, and an
// unchanged range costs no layout.
void
MidiView::show_own_note_range (uint8_t lowest, uint8_t highest, double contents_height)
{
	if (lowest > highest) {
		std::swap (lowest, highest);
	}
	const OwnRange r { lowest, highest, std::max (contents_height, 1.0) };
	if (_own_range && _own_range->lowest == r.lowest && _own_range->highest == r.highest && _own_range->contents_height == r.contents_height) {
		return;
	}
	_own_range = r;
	view_changed ();
}

void
MidiView::clear_own_note_range ()
{
	if (!_own_range) {
		return;
	}
	_own_range.reset ();
	view_changed ();
}

uint8_t
MidiView::lowest_shown_note () const
{
	return _own_range ? _own_range->lowest : _background.lowest_visible_note ();
}

uint8_t
MidiView::highest_shown_note () const
{
	return _own_range ? _own_range->highest : _background.highest_visible_note ();
}

double
MidiView::shown_note_height () const
{
	if (!_own_range) {
		return _background.note_height ();
	}
	/* as the lane works it out: whole pixels when they fill the height
	 * within a quarter of a note */
	const int n = _own_range->highest - _own_range->lowest + 1;
	const double h = std::floor (_own_range->contents_height);
	const double raw = h / n;
	const double r = std::floor (raw + 0.5);
	// With 13 notes in 105 pixels a row is 8.08; 13 rows of 8 fill 104, one short and within 2.02,
	// so 8 is used. With 12 notes in 100 a row is 8.33; rows of 8 leave 4 pixels over, more than
	// 2.08, so it stays 8.33.
	if (std::fabs (r * n - h) < raw / 4) {
		return r;
	}
	return raw;
}

// Top of the note's row, counted down from the highest note at 0: with highest 72 and rows of 8,
// note 70 is at 16. Notes above the range give a negative y, so callers check shown_note_visible.
int
MidiView::shown_note_to_y (uint8_t note) const
{
	if (!_own_range) {
		return _background.note_to_y (note);
	}
	return (int) (shown_note_height () * ((int) _own_range->highest - (int) note));
}

bool
MidiView::shown_note_visible (uint8_t note) const
{
	return note >= lowest_shown_note () && note <= highest_shown_note ();
}

double
MidiView::shown_contents_height () const
{
	return _own_range ? std::floor (_own_range->contents_height) : (double) _background.contents_height ();
}

void
MidiView::set_note_range (uint8_t lowest, uint8_t highest)
{
	_background.apply_note_range (lowest, highest, true);
}

void
MidiView::maybe_set_note_range (uint8_t lowest, uint8_t highest)
{
	_background.maybe_apply_note_range (lowest, highest, true);
}

void
MidiView::set_visibility_note_range (MidiViewBackground::VisibleNoteRange r, bool)
{
	_background.set_note_visibility_range_style (r);
}

// Gives two separate answers: the result says whether the note starts within the region's time,
// visible whether its pitch is within the shown range. Without a region both are true.
bool
MidiView::note_in_region_range (NotePtr const& note, bool& visible) const
{
	if (!_midi_region) {
		visible = true;
		return true;
	}
	visible = shown_note_visible (note->note ());
	return note_in_region_time_range (note);
}

// Goes by the note's start, with the region's end excluded: for source beats 4 to 8, a note at 4
// is in and one at 8 is out, as is one that starts at 3 and sounds into the region. Off the
// timeline each note counts as in.
bool
MidiView::note_in_region_time_range (NotePtr const& note) const
{
	if (!_on_timeline || !_midi_region) {
		return true;
	}
	if (_pass_layout) {
		return note->time () >= _pass_layout->start && note->time () < _pass_layout->end;
	}
	const Beats s = _midi_region->start ().beats ();
	const Beats e = s + _midi_region->length ().beats ();
	return note->time () >= s && note->time () < e;
}

// Tries the entry after the last one found before searching the map, so a walk in the map's order
// costs one step per note. The hint must point at a live entry; code that erases from _events has
// to reset it, as clear_events and begin_write do.
NoteBase*
MidiView::find_canvas_note (NotePtr const& n)
{
	if (_find_hint_valid) {
		Events::iterator next = _find_hint;
		++next;
		if (next != _events.end () && next->first == n) {
			_find_hint = next;
			return next->second;
		}
	}
	Events::iterator i = _events.find (n);
	if (i == _events.end ()) {
		_find_hint_valid = false;
		return nullptr;
	}
	_find_hint = i;
	_find_hint_valid = true;
	return i->second;
}

// A linear search, since the map is ordered by note and not by id.
NoteBase*
MidiView::find_canvas_note (Noktal::event_id_t id)
{
	for (auto& e : _events) {
		if (e.first->id () == id) {
			return e.second;
		}
	}
	return nullptr;
}

// Adds to out without emptying it. Notes that match in the model but have no item here are passed
// over.
void
MidiView::get_events (Events& out, Noktal::Sequence<TimeType>::NoteOperator op, uint8_t val, int chan_mask)
{
	if (!_model) {
		return;
	}
	Noktal::Sequence<TimeType>::Notes notes;
	_model->get_notes (notes, op, val, chan_mask);
	for (NotePtr const& n : notes) {
		if (NoteBase* nb = find_canvas_note (n)) {
			out.insert (std::make_pair (n, nb));
		}
	}
}

bool
MidiView::should_be_editable (NoteBase* nb) const
{
	if (!_sensitive || nb == _ghost_note) {
		return false;
	}
	if (_visible_channel < 0) {
		return true;
	}
	return nb->note () && nb->note ()->channel () == _visible_channel;
}

// The lowest channel that has notes: a mask of 0x0a, channels 1 and 3, gives 1. Without a model or
// notes it is 0.
int
MidiView::pick_visible_channel () const
{
	if (!_model) {
		return 0;
	}
	const uint16_t mask = _model->channels_with_notes ();
	for (int c = 0; c < 16; ++c) {
		if (mask & (1 << c)) {
			return c;
		}
	}
	return 0;
}

// Recolours the visible notes and sets which of them take events. Hidden ones are skipped because
// their layout does both when they are next shown. A negative channel makes notes of all channels
// editable.
void
MidiView::set_visible_channel (int channel, bool clear_sel)
{
	if (!takes_visible_channel ()) {
		return;
	}
	_visible_channel = channel;
	VisibleChannelChanged (); /* EMIT SIGNAL */
	if (display_is_enabled () && _model) {
		for (auto& e : _events) {
			if (!e.second->item () || !e.second->item ()->visible ()) {
				continue;
			}
			color_note (e.second, e.first->channel ());
			if (_sensitive) {
				e.second->set_ignore_events (!should_be_editable (e.second));
			}
		}
	}
	if (clear_sel) {
		clear_selection_internal ();
	}
}

// With a forced channel the track's mask does not count, and all 16 bits are set. The patch change
// flags are dropped and built again.
void
MidiView::midi_channel_mode_changed ()
{
	if (!_midi_track) {
		return;
	}
	const uint16_t mask = _midi_track->playback_channel_mode () == VELMOR::ForceChannel ? 0xFFFF : _midi_track->playback_channel_mask ();
	for (auto& e : _events) {
		e.second->on_channel_selection_change (mask);
	}
	_patch_changes.clear ();
	display_patch_changes ();
}

int
MidiView::get_channel_mode () const
{
	return _midi_track ? (int) _midi_track->playback_channel_mode () : 0;
}

// Switches between a view that can be edited and one that is just looked at. The recolouring must
// follow the new value, as color_note fades the notes of an insensitive view; the boundary
// rectangles exist only while it is sensitive.
void
MidiView::set_sensitive (bool yn)
{
	_sensitive = yn;
	for (auto& e : _events) {
		e.second->set_ignore_events (!yn);
	}
	for (auto& p : _patch_changes) {
		p.second->set_ignore_events (!yn);
	}
	for (auto& x : _sys_exes) {
		x.second->set_ignore_events (!yn);
	}
	color_handler ();
	show_start (yn);
	show_end (yn);
	if (yn) {
		_note_group->raise_to_top ();
	}
}

/* ---- selection */

void
MidiView::add_to_selection (NoteBase* nb)
{
	end_note_splitting ();
	if (!nb) {
		return;
	}
	// Asked before the insert, so that this view becomes the selected one with its first note and
	// not again with each further one.
	if (_selection.empty ()) {
		select_self_uniquely ();
	}
	// A note already selected ends the call here and is not played a second time.
	if (!_selection.insert (nb).second) {
		return;
	}
	nb->set_selected (true);
	start_playing_midi_note (nb->note ());
	ghost_sync_selection (nb);
}

// Taking out the last note also deselects the view, the reverse of what the first add does.
void
MidiView::remove_from_selection (NoteBase* nb)
{
	end_note_splitting ();
	if (!nb) {
		return;
	}
	_selection.erase (nb);
	nb->set_selected (false);
	nb->hide_velocity ();
	ghost_sync_selection (nb);
	if (_selection.empty ()) {
		unselect_self ();
	}
}

// Sends no signal, so that callers can go on to select other notes and report once;
// clear_note_selection_and_report is the form that reports.
void
MidiView::clear_selection_internal ()
{
	for (NoteBase* nb : _selection) {
		nb->set_selected (false);
		if (nb->note ()) {
			color_note (nb, nb->note ()->channel ());
		}
		nb->hide_velocity ();
		ghost_sync_selection (nb);
	}
	_selection.clear ();
}

void
MidiView::clear_note_selection_and_report ()
{
	clear_selection_internal ();
	selection_changed_notify ();
}

void
MidiView::selection_changed_notify ()
{
	SelectionChanged (); /* EMIT SIGNAL */
	_editing_context.midi_view_selection_changed (_selection);
}

/* ---- what items tell the view */

void
MidiView::note_deleted (NoteBase* nb)
{
	if (nb == _entered_note) {
		_entered_note = nullptr;
	}
	if (nb == _ghost_note) {
		_ghost_note = nullptr;
	}
	_selection.erase (nb);
}

/* ---- flags */

namespace {

/* A boundary of the clip shown over the notes (`yn`), made the first time
 * beside the note group; or taken away. Shown, it is outlined on the side
 * `outline` only, in the theme's colours `fill` (at the boundary alpha) and
 * `outline_color`, without the handle (it is trimmed elsewhere). True when
 * the boundary is there to be sized (never without a region). */
template <typename Boundary>
bool
show_boundary (Boundary*& rect, bool yn, bool have_region, Item* note_group, Rectangle::What outline, char const* fill,
               char const* outline_color, char const* name)
{
	// rect refers to the caller's member, so deleting it here also resets that member, and the
	// size_ methods then do nothing.
	if (!yn) {
		delete rect;
		rect = nullptr;
		return false;
	}
	if (!have_region) {
		return false;
	}
	if (!rect) {
		UIConfiguration& ui (UIConfiguration::instance ());
		rect = new Boundary (note_group->parent ());
		rect->set_outline_what (outline);
		rect->set_fill_color (ui.color_mod (fill, "cue boundary alpha"));
		rect->set_outline_color (ui.color (outline_color));
		rect->set_name (name);
		rect->set_with_handle (false);
	}
	return true;
}

/* song position pointers and MIDI time code: shown only zoomed in */
bool
periodic (uint8_t const* b, uint32_t size)
{
	// The size is tested before the bytes, so a short or empty buffer is not read past its end.
	if (size == 3 && b[0] == 0xf2) {
		return true;
	}
	if (size == 2 && b[0] == 0xf1) {
		return true;
	}
	// A full time code message of ten bytes; b[2] is the device id and may have any value.
	if (size == 10 && b[0] == 0xf0 && b[1] == 0x7f && b[3] == 0x01 && b[4] == 0x01) {
		return true;
	}
	return false;
}

} // namespace

// Matches the flags with the model's sysex events: flags whose event is gone are removed, existing
// ones moved, new ones made. Flags outside the region are kept but hidden, so that a later resize
// can show them.
void
MidiView::display_sysexes ()
{
	if (!_midi_region || !_model) {
		return;
	}
	bool have_periodic = false;
	for (SysExPtr const& e : _model->sysexes ()) {
		if (periodic (e->buffer (), e->size ())) {
			have_periodic = true;
			break;
		}
	}
	bool show_periodic = !UIConfiguration::instance ().get_never_display_periodic_midi ();
	if (show_periodic && have_periodic) {
		VELMOR::Session* s = _editing_context.session ();
		// Two fifteenths of a second per pixel: at 48000 samples a second the limit is 6400
		// samples per pixel, and periodic messages are hidden when zoomed out further.
		const double limit = s ? s->sample_rate () * 2.0 / 15.0 : 48000 * 2.0 / 15.0;
		show_periodic = _editing_context.samples_per_pixel () <= limit;
	}
	/* the flags of events the model no longer holds (deleted, undone) go */
	for (SysExes::iterator i = _sys_exes.begin (); i != _sys_exes.end ();) {
		if (std::find (_model->sysexes ().begin (), _model->sysexes ().end (), i->first) == _model->sysexes ().end ()) {
			i = _sys_exes.erase (i);
		} else {
			++i;
		}
	}
	const timepos_t P = _midi_region->position ();
	const Beats rstart = _midi_region->start ().beats ();
	for (SysExPtr const& e : _model->sysexes ()) {
		if (!show_periodic && periodic (e->buffer (), e->size ())) {
			SysExes::iterator i = _sys_exes.find (e);
			if (i != _sys_exes.end ()) {
				i->second->hide ();
			}
			continue;
		}
		const double x = _editing_context.time_to_pixel (timepos_t (P.distance (_midi_region->source_beats_to_absolute_time (e->time ()))));
		const double h = _background.contents_height ();
		std::shared_ptr<SysEx> flag;
		SysExes::iterator i = _sys_exes.find (e);
		if (i != _sys_exes.end ()) {
			flag = i->second;
			flag->set_height (h);
			flag->move_to (x, 1);
		} else {
			flag.reset (new SysEx (*this, _note_group, SysEx::text_of (e->buffer (), e->size ()), h, x, 1, e));
			_sys_exes.insert (std::make_pair (e, flag));
		}
		const bool hidden = _midi_region->source_relative_position (_midi_region->source_beats_to_absolute_time (e->time ())) >= timepos_t (_midi_region->length ())
		                    || e->time () < rstart;
		if (hidden) {
			flag->hide ();
		} else {
			flag->show ();
		}
	}
}

// Repositions the flags that display_sysexes has made; it creates none and so needs no model.
void
MidiView::update_sysexes ()
{
	if (!_midi_region) {
		return;
	}
	const timepos_t P = _midi_region->position ();
	const Beats rstart = _midi_region->start ().beats ();
	for (auto& i : _sys_exes) {
		SysExPtr const& e = i.first;
		const bool hidden = _midi_region->source_relative_position (_midi_region->source_beats_to_absolute_time (e->time ())) >= timepos_t (_midi_region->length ())
		                    || e->time () < rstart;
		if (hidden) {
			i.second->hide ();
		} else {
			i.second->set_height (_background.contents_height ());
			i.second->move_to (_editing_context.time_to_pixel (timepos_t (P.distance (_midi_region->source_beats_to_absolute_time (e->time ())))), 1);
			i.second->show ();
		}
	}
}

// Needs the track, whose instrument info the flags use for their names.
void
MidiView::display_patch_changes ()
{
	if (!_midi_track) {
		return;
	}
	for (uint8_t c = 0; c < 16; ++c) {
		display_patch_changes_on_channel (c, false);
	}
}

// Makes the missing flags of one channel and places each of its flags. The region's end is
// excluded, so a change exactly there is hidden.
void
MidiView::display_patch_changes_on_channel (uint8_t channel, bool)
{
	if (!_midi_region || !_model) {
		return;
	}
	const timepos_t P = _midi_region->position ();
	const timepos_t end = P + _midi_region->length ();
	for (PatchChangePtr const& p : _model->patch_changes ()) {
		if (p->channel () != channel) {
			continue;
		}
		PatchChanges::iterator i = _patch_changes.find (p);
		if (i == _patch_changes.end ()) {
			add_canvas_patch_change (p);
			i = _patch_changes.find (p);
			// add_canvas_patch_change makes nothing without a track, so a second miss is possible
			// and the change is skipped.
			if (i == _patch_changes.end ()) {
				continue;
			}
		}
		const timepos_t T = _midi_region->source_beats_to_absolute_time (p->time ());
		if (P <= T && T < end) {
			i->second->move_to (_editing_context.time_to_pixel (T) - _editing_context.time_to_pixel (P), 1);
			i->second->update_name ();
			i->second->show ();
		} else {
			i->second->hide ();
		}
	}
}

// Makes a flag unless there is one already. Its parent is that of the note group, so clearing the
// group does not reach it; it goes when _patch_changes lets it go.
void
MidiView::add_canvas_patch_change (PatchChangePtr const& p)
{
	if (!_midi_track || !_midi_region) {
		return;
	}
	if (_patch_changes.count (p)) {
		return;
	}
	const timepos_t P = _midi_region->position ();
	const double x = _editing_context.duration_to_pixels (P.distance (_midi_region->source_beats_to_absolute_time (p->time ())));
	std::shared_ptr<PatchChange> flag (new PatchChange (*this, _note_group->parent (), &_midi_track->instrument_info (), p, _patch_change_outline,
	                                                    _patch_change_fill, _background.contents_height (), x, 1));
	_patch_changes.insert (std::make_pair (p, flag));
}

// Moves and renames the existing flags, with the same bounds as display_patch_changes_on_channel
// but without looking at the model.
void
MidiView::update_patch_changes ()
{
	if (!_midi_region) {
		return;
	}
	const timepos_t P = _midi_region->position ();
	const timepos_t end = P + _midi_region->length ();
	for (auto& i : _patch_changes) {
		const timepos_t T = _midi_region->source_beats_to_absolute_time (i.first->time ());
		if (P <= T && T < end) {
			i.second->move_to (_editing_context.time_to_pixel (T) - _editing_context.time_to_pixel (P), 1);
			i.second->update_name ();
			i.second->show ();
		} else {
			i.second->hide ();
		}
	}
}

std::shared_ptr<PatchChange>
MidiView::find_canvas_patch_change (PatchChangePtr const& p) const
{
	PatchChanges::const_iterator i = _patch_changes.find (p);
	return i == _patch_changes.end () ? std::shared_ptr<PatchChange> () : i->second;
}

std::shared_ptr<SysEx>
MidiView::find_canvas_sys_ex (SysExPtr const& e) const
{
	SysExes::const_iterator i = _sys_exes.find (e);
	return i == _sys_exes.end () ? std::shared_ptr<SysEx> () : i->second;
}

// A rectangle fresh from show_boundary has no size yet, so it is sized straight away; show_end
// does the same.
void
MidiView::show_start (bool yn)
{
	if (show_boundary (_start_boundary_rect, yn, (bool) _midi_region, _note_group, Rectangle::What (2), "cue editor start rect fill",
	                   "cue editor start rect outline", "start boundary rect")) {
		size_start_rect ();
	}
}

void
MidiView::show_end (bool yn)
{
	if (show_boundary (_end_boundary_rect, yn, (bool) _midi_region, _note_group, Rectangle::What (1), "cue editor end rect fill",
	                   "cue editor end rect outline", "end boundary rect")) {
		size_end_rect ();
	}
}

// Covers the part of the source before the region's start. Off the timeline that runs from 0 to
// the start's x.
void
MidiView::size_start_rect ()
{
	if (!_midi_region || !_start_boundary_rect) {
		return;
	}
	if (_on_timeline) {
		/* the view starts at the region's start: the source before it
		 * lies to the left */
		const timepos_t pos = _midi_region->position ();
		const timepos_t source_start = _midi_region->source_position ();
		// With the region at pixel 500 and its source starting at 420, the rectangle runs from -80
		// to 0. The min below keeps its left edge from passing to the right of 0.
		const double x0 = _editing_context.time_to_pixel (source_start) - _editing_context.time_to_pixel (pos);
		_start_boundary_rect->set (Rect (std::min (x0, 0.0), 0, 0, height ()));
		return;
	}
	const double x = _editing_context.time_to_pixel (timepos_t (_midi_region->start ().beats ()));
	_start_boundary_rect->set (Rect (0, 0, x, height ()));
}

// Covers what lies after the region, to the canvas's far limit. On the timeline x is a difference
// of absolute pixels: a region from 500 to 900 gives 400.
void
MidiView::size_end_rect ()
{
	if (!_midi_region || !_end_boundary_rect) {
		return;
	}
	if (_on_timeline) {
		const timepos_t pos = _midi_region->position ();
		const double x = _editing_context.time_to_pixel (pos + _midi_region->length ()) - _editing_context.time_to_pixel (pos);
		_end_boundary_rect->set (Rect (x, 0, VelmorCanvas::COORD_MAX, height ()));
		return;
	}
	const double x = _editing_context.time_to_pixel (timepos_t (_midi_region->start ().beats () + _midi_region->length ().beats ()));
	_end_boundary_rect->set (Rect (x, 0, VelmorCanvas::COORD_MAX, height ()));
}

/* ---- the live display of a recording */

void
MidiView::begin_write ()
{
	if (_active_notes) {
		for (Note* n : *_active_notes) {
			if (n) {
				_events.erase (n->note ());
			}
		}
		delete _active_notes;
	}
	for (Note* n : _finished_live_notes) {
		_events.erase (n->note ());
	}
	_find_hint_valid = false;
	// From here until end_write the table's existence is itself the sign of a recording:
	// model_changed and view_changed test it and leave the matching alone.
	_active_notes = new std::array<Note*, 128> ();
	_active_notes->fill (nullptr);
	_finished_live_notes.clear ();
	_capture_extent = timecnt_t (timepos_t (Beats ()), timepos_t (Beats ()));
}

// The live notes stay in _events and on show until a model_changed does not find them in the model
// and replaces them with the recorded ones. The extent goes back to meaning no limit.
void
MidiView::end_write ()
{
	delete _active_notes;
	_active_notes = nullptr;
	_finished_live_notes.clear ();
	_marked_for_selection.clear ();
	_marked_for_velocity.clear ();
	_capture_extent = timecnt_t (timepos_t (unfinished_end), _capture_extent.position ());
}

void
MidiView::extend_unfinished_live_notes ()
{
	if (!_midi_region) {
		return;
	}
	extend_unfinished_live_notes (_midi_region->length ());
}

// Moves just the right edge of the sounding notes; their start, height and colour stay as they
// are.
void
MidiView::extend_unfinished_live_notes (timecnt_t const& d)
{
	if (!_midi_region || !_active_notes) {
		return;
	}
	const double x1 = _editing_context.duration_to_pixels (d);
	for (Note* n : *_active_notes) {
		if (n) {
			n->set_x1 (x1);
		}
	}
}

// True for a channel message that the track's filter shuts out. With mask 0x0003, status 0x92 is
// on channel 2, whose bit is not set, so it is dropped. Other messages, and tracks in another
// mode, pass.
bool
MidiView::live_channel_filtered (uint8_t status) const
{
	if (status < 0x80 || status > 0xef || !_midi_track) {
		return false;
	}
	return _midi_track->playback_channel_mode () == VELMOR::FilterChannels && !(_midi_track->playback_channel_mask () & (1 << (status & 0x0f)));
}

// Adds a sounding note at t, in beats. A pitch outside the lane's range widens it first, so that
// the note is laid out in the new range; range_applied tells the caller that the other live notes
// have to move.
void
MidiView::live_note_on (uint8_t const* msg, TimeType const& t, bool& range_applied)
{
	const uint8_t number = msg[1] & 0x7f;
	NotePtr note (new NoteType (msg[0] & 0x0f, t, unfinished_end - t, number, msg[2] & 0x7f));
	if (number < _background.lowest_visible_note ()) {
		_background.update_data_note_range (number, _background.highest_visible_note ());
		_background.apply_note_range (number, _background.highest_visible_note (), true);
		range_applied = true;
	} else if (number > _background.highest_visible_note ()) {
		_background.update_data_note_range (_background.lowest_visible_note (), number);
		_background.apply_note_range (_background.lowest_visible_note (), number, true);
		range_applied = true;
	}
	NoteBase* nb = add_note (note, _background.note_visible (number));
	if (nb) {
		// Set after add_note, whose layout has already given the note its ordinary colour.
		const uint32_t c = UIConfiguration::instance ().color ("recording note");
		nb->set_fill_color (c);
		nb->set_outline_color (c);
	}
}

// Draws the recording of a clip that has no place on the timeline yet: captured is its length so
// far in samples. The sounding notes are stretched first, then the feed's note-ons and note-offs
// are taken in order.
void
MidiView::clip_data_recorded (Temporal::samplecnt_t captured)
{
	std::shared_ptr<VELMOR::TriggerBox> box = _midi_track ? _midi_track->triggerbox () : std::shared_ptr<VELMOR::TriggerBox> ();
	if (!_active_notes || !box) {
		return;
	}
	Temporal::TempoMapScope tms (_editing_context);
	LayoutPass pass (*this);
	/* the clip so far: the notes still sounding reach its end */
	_capture_extent = timecnt_t (timepos_t (captured), timepos_t ((samplepos_t) 0));
	for (Note* n : *_active_notes) {
		if (n) {
			update_sustained (n);
		}
	}
	bool range_applied = false;
	for (VELMOR::MidiFeedBuffer::Event ev : box->get_gui_feed_buffer ()) {
		if (ev.size < 3) {
			continue;
		}
		const uint8_t status = ev.buffer[0];
		if (live_channel_filtered (status)) {
			continue;
		}
		/* (times from the clip's start) */
		const Beats t = timepos_t ((samplepos_t) ev.time).beats ();
		if ((status & 0xf0) == 0x90) {
			live_note_on (ev.buffer, t, range_applied);
		} else if ((status & 0xf0) == 0x80) {
			const uint8_t number = ev.buffer[1] & 0x7f;
			Note* n = (*_active_notes)[number];
			// There is no open note when its note-on was filtered or came before this recording,
			// or when the lane draws hits, which are not entered in the table.
			if (!n) {
				continue;
			}
			(*_active_notes)[number] = nullptr;
			/* closed: laid out whole, with all four sides; kept with the
			 * notes this recording closed (the next one lets them go) */
			n->note ()->set_length (t - n->note ()->time ());
			update_sustained (n);
			_finished_live_notes.push_back (n);
		}
	}
	// view_changed returns early during a recording unless the zoom has changed, so a wider range
	// does not move the live notes by itself; both sounding and finished ones are laid out here.
	if (range_applied) {
		for (Note* n : *_active_notes) {
			if (n) {
				update_sustained (n);
			}
		}
		for (Note* n : _finished_live_notes) {
			update_sustained (n);
		}
	}
}

// The counterpart for recording into a region, called when a source has new data. It goes on only
// if that source still exists and is the one this region shows.
void
MidiView::data_recorded (std::weak_ptr<VELMOR::MidiSource> w)
{
	std::shared_ptr<VELMOR::MidiSource> src = w.lock ();
	if (!_active_notes || !src || !_midi_region || src != _midi_region->midi_source (0) || !_midi_track) {
		return;
	}
	Temporal::TempoMapScope tms (_editing_context);
	LayoutPass pass (*this);
	bool range_applied = false;
	VELMOR::MidiFeedBuffer const& feed (_midi_track->get_gui_feed_buffer ());
	for (VELMOR::MidiFeedBuffer::Event ev : feed) {
		if (ev.size < 1) {
			continue;
		}
		const uint8_t status = ev.buffer[0];
		if (live_channel_filtered (status)) {
			continue;
		}
		// Feed times are absolute; the notes need theirs from the start of the capture.
		const timecnt_t since = src->time_since_capture_start (timepos_t ((samplepos_t) ev.time));
		const Beats t = since.beats ();
		if ((status & 0xf0) == 0x90 && ev.size >= 3) {
			live_note_on (ev.buffer, t, range_applied);
		} else if ((status & 0xf0) == 0x80 && ev.size >= 3) {
			const uint8_t number = ev.buffer[1] & 0x7f;
			Note* n = (*_active_notes)[number];
			if (!n) {
				continue;
			}
			n->note ()->set_length (t - n->note ()->time ());
			const double x = since.samples () / (double) _editing_context.samples_per_pixel ();
			// Rounded as in x_of: 48000 samples at 256 per pixel are 187.5, drawn at 188. The edge
			// is set directly, without a layout of the whole note.
			n->set_x1 (x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5));
			n->set_outline_all ();
			_finished_live_notes.push_back (n);
			(*_active_notes)[number] = nullptr;
		}
	}
	if (range_applied) {
		for (Note* n : *_active_notes) {
			if (n) {
				update_sustained (n);
			}
		}
		for (Note* n : _finished_live_notes) {
			update_sustained (n);
		}
	}
}
