/*
 * Trims the dragged regions live while their playlists are frozen, then records or undoes the
 * whole gesture at its end. start_grab chooses the edge and suspends the regions' property
 * changes; motion computes one distance from the grab and applies it to each view's initial edge.
 * _frozen holds the playlists to thaw, and _suspended tells whether property changes are still
 * held back. finished and aborted must release both.
 */
#include <algorithm>
#include <set>

#include "zelt/command.h"

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/session_playlists.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "editing/regions/audio_region_view.h"
#include "editing/midi/midi_region_view.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/context/mouse_cursors.h"
#include "editing/context/selection.h"
#include "editing/drags/trim_drag.h"

using namespace Temporal;

TrimDrag::TrimDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td, bool keep_fade_anchor)
	: RegionDrag (e, i, p, v, td, true)
	, _edge (StartEdge)
	, _keep_fade_anchor (keep_fade_anchor)
	, _suspended (false)
{
}

void
TrimDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	// Without a primary region nothing is suspended, so _suspended stays false and resume_regions
	// has nothing to do.
	if (!_primary) {
		Drag::start_grab (e, 0);
		return;
	}
	std::shared_ptr<VELMOR::Region> r = _primary->region ();
	const timepos_t p = adjusted_time (_manager->current_pointer_time (), e);
	const timepos_t s = r->position ();
	const timecnt_t len = r->length ();
	setup_snap_delta (s);
	const timepos_t middle = s + timecnt_t (len.samples () / 2);
	// Chosen before Drag::start_grab is called, as the cursor passed there and
	// setup_pointer_offset both depend on it. The middle counts as the end: for 1000 to 2000, a
	// press at 1500 trims the end.
	_edge = p < middle ? StartEdge : EndEdge;

	/* the anchored-trim modifier shows itself in the cursor only */
	MouseCursors const& mc = _editing_context.cursors ();
	const bool anchored = Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, VelmorKeyboard::trim_anchored_modifier ());
	if (_edge == StartEdge) {
		Drag::start_grab (e, anchored ? mc.anchored_trim_left : mc.trim_left);
	} else {
		Drag::start_grab (e, anchored ? mc.anchored_trim_right : mc.trim_right);
	}

	if (_edge == StartEdge) {
		show_verbose_cursor_time (s);
	} else {
		show_verbose_cursor_duration (s, r->end_position ());
	}
	/* the video at the edge being trimmed */
	show_view_preview (_edge == StartEdge ? s : r->end_position ());
	// Property changes are held back from the press on, moved or not, so a plain click has to go
	// through resume_regions too.
	for (DraggingView const& dv : _views) {
		dv.view->region ()->suspend_property_changes ();
	}
	_suspended = true;
}

void
TrimDrag::setup_pointer_offset ()
{
	for (DraggingView const& dv : _views) {
		if (dv.view == _primary) {
			_pointer_offset = (_edge == StartEdge ? dv.initial_position : dv.initial_end).distance (_unsnapped_grab_time);
			return;
		}
	}
}

timecnt_t
TrimDrag::trim_amount (GdkEvent const* e) const
{
	const timecnt_t sd = snap_delta (e ? e->button.state : 0);
	const timepos_t a = adjusted_time (_manager->current_pointer_time () + sd, e);
	// The offset makes up for the gap between press and edge, so the edge lands on the snapped
	// time. With the edge at 1000, the press at 1010, the snapped pointer at 1200 and no snap
	// delta, 190 + 10 moves it by 200, to 1200.
	timecnt_t dt = _unsnapped_grab_time.distance (a) + _pointer_offset;
	return timecnt_t (dt.samples () - sd.samples ());
}

void
TrimDrag::motion (GdkEvent* e, bool first_move)
{
	// This is the whole distance since the grab, not since the last event. It is applied to the
	// initial edges, so repeated calls do not add up.
	const timecnt_t dt = trim_amount (e);
	VELMOR::Session* s = _editor.session ();

	if (first_move) {
		if (s) {
			/* these two names are kept as they are in saved histories */
			s->begin_reversible_command (_edge == StartEdge ? "Region start trim" : "Region end trim");
		}
		for (DraggingView const& dv : _views) {
			std::shared_ptr<VELMOR::Playlist> pl = dv.view->region ()->playlist ();
			dv.view->set_dragging (true);
			/* the region's line is redrawn once the trim is done */
			if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
				arv->temporarily_hide_envelope ();
			}
			// The insert succeeds once for a playlist shared by several regions, which keeps one
			// freeze to one thaw. Earlier owned changes are cleared first, so that rdiff later
			// yields this gesture's alone.
			if (pl && _frozen.insert (pl).second) {
				pl->clear_owned_changes ();
				pl->freeze ();
			}
			/* a MIDI region's front trim changes its source: every
			 * playlist with a region of that source holds its changes
			 * to the end of the gesture and records them with it */
			std::shared_ptr<VELMOR::Region> r = dv.view->region ();
			if (s && _edge == StartEdge && dynamic_cast<MidiRegionView*> (dv.view) && r->n_channels () > 0 && r->source (0)) {
				std::vector<std::shared_ptr<VELMOR::Playlist>> all;
				s->playlists ()->get (all);
				for (std::shared_ptr<VELMOR::Playlist> const& other : all) {
					if (other && other->uses_source (r->source (0), false) && _frozen.insert (other).second) {
						other->clear_owned_changes ();
						other->freeze ();
					}
				}
			}
		}
	}

	const bool no_overlap = e && Zedor2ezu::Keyboard::modifier_state_contains (e->button.state, VelmorKeyboard::trim_overlap_modifier ());

	bool last_changed = false;
	for (DraggingView& dv : _views) {
		std::shared_ptr<VELMOR::Region> r = dv.view->region ();
		if (_edge == StartEdge) {
			timepos_t np = dv.initial_position + dt;
			if (np.is_negative ()) {
				np = timepos_t ();
			}
			/* never past the region's own end */
			if (np >= dv.initial_end) {
				// One sample is left over: a region from 1000 to 2000 can have its start pulled to
				// 1999 at most.
				np = dv.initial_end.earlier (timecnt_t (1));
			}
			const bool changed = dv.view->trim_front (np, no_overlap);
			last_changed = changed;
			std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
			if (changed && _keep_fade_anchor && ar) {
				// Keeps the fade's inner end in place while the region's edge moves. With the
				// start moved from 1000 to 900, a fade-in of 100 becomes 200 and still ends at
				// 1100. The length is capped at the region's own and only drawn here; finished
				// stores it.
				dv.fade_length = std::min<samplecnt_t> (ar->fade_in_length () + dv.initial_position.samples () - r->position_sample (), r->length_samples ());
				/* drawn as it will be left */
				if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
					arv->show_fade_length (true, dv.fade_length);
				}
			}
		} else {
			timepos_t ne = dv.initial_end + dt;
			if (ne <= dv.initial_position) {
				ne = dv.initial_position + timecnt_t (1);
			}
			/* the view takes the region's last sample */
			const bool changed = dv.view->trim_end (ne.earlier (timecnt_t (1)), no_overlap);
			last_changed = changed;
			std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
			if (changed && _keep_fade_anchor && ar) {
				// The same from the other side: an end moved from 2000 to 2100 turns a fade-out of
				// 100 into 200, still starting at 1900.
				dv.fade_length = std::min<samplecnt_t> (ar->fade_out_length () + (r->position_sample () + r->length_samples ()) - dv.initial_end.samples (), r->length_samples ());
				if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
					arv->show_fade_length (false, dv.fade_length);
				}
			}
		}
	}

	if (last_changed) {
		/* the stacked rows show at once what the trimmed regions now hide
		 * (their playlists, frozen, tell it only at the release) */
		std::set<StreamView*> rows;
		for (DraggingView const& dv : _views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&dv.view->get_time_axis_view ());
			StreamView* sv = rtv ? rtv->view () : nullptr;
			// Several dragged regions can share a row; the set lets each row update once.
			if (sv && rows.insert (sv).second) {
				sv->update_coverage_frame ();
			}
		}
	}

	if (_primary) {
		std::shared_ptr<VELMOR::Region> pr = _primary->region ();
		if (_edge == StartEdge) {
			show_verbose_cursor_time (pr->position ());
		} else {
			show_verbose_cursor_duration (pr->position (), pr->end_position ());
		}
		show_view_preview (_edge == StartEdge ? pr->position () : pr->end_position ());
	}
}

void
TrimDrag::resume_regions ()
{
	// The flag pairs one suspend with one resume, so a second call changes nothing.
	if (!_suspended) {
		return;
	}
	_suspended = false;
	for (DraggingView const& dv : _views) {
		dv.view->region ()->resume_property_changes ();
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (dv.view)) {
			arv->unhide_envelope ();
		}
	}
}

void
TrimDrag::finished (GdkEvent* e, bool movement_occurred)
{
	VELMOR::Session* s = _editor.session ();
	if (!movement_occurred) {
		const timepos_t a = adjusted_current_time (e, true);
		const timepos_t b = adjusted_current_time (e, false);
		// Resumed first, so that changes made by point_trim are not held back. Equal times below
		// mean that snapping left the click where it was, and then nothing is trimmed.
		resume_regions ();
		if (a != b && _primary && s) {
			_editor.point_trim (e, a, _primary);
		}
		return;
	}

	// Applies the release position and brings fade_length up to date before it is stored below.
	motion (e, false);

	for (DraggingView& dv : _views) {
		if (_edge == StartEdge) {
			dv.view->trim_front_ending ();
		}
		dv.view->set_dragging (false);
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ());
		if (_keep_fade_anchor && dv.fade_length > 0 && ar) {
			if (_edge == StartEdge) {
				ar->set_fade_in_length (dv.fade_length);
				ar->set_fade_in_active (true);
			} else {
				ar->set_fade_out_length (dv.fade_length);
				ar->set_fade_out_active (true);
			}
		}
	}
	resume_regions ();

	for (std::shared_ptr<VELMOR::Playlist> const& pl : _frozen) {
		std::vector<ZELT::Command*> cmds;
		// The changes are gathered while the playlist is still frozen. They go to the session's
		// open undo step; with no session nobody takes them over, hence the delete.
		pl->rdiff (cmds);
		if (s) {
			for (ZELT::Command* c : cmds) {
				s->add_command (c);
			}
		} else {
			for (ZELT::Command* c : cmds) {
				delete c;
			}
		}
		pl->thaw (false);
	}
	_frozen.clear ();
	if (s) {
		s->commit_reversible_command ();
	}
}

void
TrimDrag::aborted (bool)
{
	/* every region the gesture touched (neighbours trimmed to avoid
	 * overlaps among them) takes back what it had */
	for (std::shared_ptr<VELMOR::Playlist> const& pl : _frozen) {
		std::vector<ZELT::Command*> cmds;
		pl->rdiff (cmds);
		for (ZELT::Command* c : cmds) {
			// Undone while the playlists are frozen and the property changes suspended. The owned
			// changes are cleared afterwards, so that neither the trim nor its undoing stays on
			// the playlist's record. Resuming and thawing wait until the regions are back.
			c->undo ();
			delete c;
		}
		pl->clear_owned_changes ();
	}
	for (DraggingView const& dv : _views) {
		dv.view->set_dragging (false);
	}
	resume_regions ();
	for (std::shared_ptr<VELMOR::Playlist> const& pl : _frozen) {
		pl->thaw (false);
	}
	_frozen.clear ();
}
