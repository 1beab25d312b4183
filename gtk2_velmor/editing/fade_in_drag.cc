/*
 * Turns the pointer's position over the primary region into one fade-in length and gives that
 * length to the audio regions in _views. motion applies it live, after clearing each region's
 * recorded changes on the first move. finished builds the undo commands from the changes gathered
 * since then, and aborted reverts those same changes, so the clearing has to come before the first
 * new length is set.
 */
#include <algorithm>

#include "zelt/stateful_diff_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "editing/audio_region_view.h"
#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/fade_in_drag.h"

using namespace Temporal;

FadeInDrag::FadeInDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td)
	: RegionDrag (e, i, p, v, td, true)
{
}

// With P = 1000, L = 10000 and FO = 2000, a pointer at 1050 gives 64, one at 5000 gives 4000 and
// one at 9500, past the fade-out's start at 9000, gives 7999. The test near the region's start
// runs first, so it wins where both limits apply.
samplecnt_t
FadeInDrag::length_for (samplepos_t p, samplepos_t P, samplecnt_t L, samplecnt_t FI, samplecnt_t FO)
{
	if (p < P + 64) {
		return 64;
	}
	if (p > P + L - FO) {
		return L - FO - 1;
	}
	return p - P;
}

samplepos_t
FadeInDrag::pointer_sample (GdkEvent const* e) const
{
	/* the pointer itself, not less the grab offset */
	const timecnt_t sd = snap_delta (e ? e->button.state : 0);
	// The delta is added before snapping and taken off after it, so pointer plus delta lands on
	// the grid. With a delta of 100 and a grid line at 1000, a pointer at 880 that snaps there
	// returns 900.
	timepos_t t = _manager->current_pointer_time () + sd;
	_editing_context.snap_to_with_modifier (t, e, RoundNearest, SnapToAny_Visual, false);
	return t.samples () - sd.samples ();
}

void
FadeInDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	if (!_primary) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (_primary->region ());
	if (!ar) {
		return;
	}
	const timepos_t P = ar->position ();
	setup_snap_delta (P);
	show_verbose_cursor_duration (P, P + timecnt_t (ar->fade_in_length ()));
	show_view_preview (P + timecnt_t (ar->fade_in_length ()));
}

void
FadeInDrag::setup_pointer_offset ()
{
	if (!_primary) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (_primary->region ());
	if (!ar) {
		return;
	}
	// Measured from the end of the fade, the thing being dragged: position 1000, fade 500 and a
	// grab at 1510 give an offset of 10.
	_pointer_offset = (ar->position () + timecnt_t (ar->fade_in_length ())).distance (_unsnapped_grab_time);
}

void
FadeInDrag::apply (samplecnt_t n)
{
	for (DraggingView const& dv : _views) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ())) {
			ar->set_fade_in_length (n);
		}
	}
}

void
FadeInDrag::motion (GdkEvent* e, bool first_move)
{
	if (!_primary) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> pr = std::dynamic_pointer_cast<VELMOR::AudioRegion> (_primary->region ());
	if (!pr) {
		return;
	}
	if (first_move) {
		for (DraggingView const& dv : _views) {
			if (dynamic_cast<AudioRegionView*> (dv.view)) {
				dv.view->set_dragging (true);
				/* what an abort goes back to */
				dv.view->region ()->clear_changes ();
			}
		}
	}
	const samplecnt_t n = length_for (pointer_sample (e), pr->position_sample (), pr->length_samples (), pr->fade_in_length (), pr->fade_out_length ());
	apply (n);
	show_verbose_cursor_duration (pr->position (), pr->position () + timecnt_t (n));
	show_view_preview (pr->position () + timecnt_t (n));
}

void
FadeInDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred || !_primary) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> pr = std::dynamic_pointer_cast<VELMOR::AudioRegion> (_primary->region ());
	VELMOR::Session* s = _editor.session ();
	if (!pr || !s) {
		return;
	}
	// Worked out again from the release event, so the recorded length is the one at the release
	// and not that of the last motion.
	const samplecnt_t n = length_for (pointer_sample (e), pr->position_sample (), pr->length_samples (), pr->fade_in_length (), pr->fade_out_length ());
	bool opened = false;
	for (DraggingView const& dv : _views) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ());
		if (!ar || !dynamic_cast<AudioRegionView*> (dv.view)) {
			continue;
		}
		dv.view->set_dragging (false);
		ar->set_fade_in_length (n);
		ar->set_fade_in_active (true);
		if (!opened) {
			s->begin_reversible_command (_("change fade in length"));
			opened = true;
		}
		ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (ar);
		// An empty diff means that neither the length nor the active flag changed; the session
		// never receives that command, so it is freed here.
		if (c->empty ()) {
			delete c;
		} else {
			s->add_command (c);
		}
	}
	if (opened) {
		s->commit_reversible_command ();
	}
}

void
FadeInDrag::aborted (bool)
{
	for (DraggingView const& dv : _views) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ());
		if (!ar || !dynamic_cast<AudioRegionView*> (dv.view)) {
			continue;
		}
		dv.view->set_dragging (false);
		// Holds what changed since the first move. It is undone at once and stays local, so an
		// abort leaves no step in the session's history.
		ZELT::StatefulDiffCommand c (ar);
		c.undo ();
		ar->clear_changes ();
	}
}
