/*
 * Turns the pointer into one fade length on the primary region and writes it to the dragged audio
 * regions. motion () applies it live and records no command; finished () works it out again from
 * the release and gathers the regions' differences into one undo step. Both that step and an abort
 * are built from the regions' change records, which is why the first move clears them.
 */
#include "zelt/stateful_diff_command.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "editing/regions/audio_region_view.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/fade_drag.h"

using namespace Temporal;

FadeDrag::FadeDrag (Editor& e, VelmorCanvas::Item* i, RegionView* p, std::list<RegionView*> const& v, TimeDomain td)
	: RegionDrag (e, i, p, v, td, true)
{
}

std::shared_ptr<VELMOR::AudioRegion>
FadeDrag::primary_audio () const
{
	if (!_primary) {
		return std::shared_ptr<VELMOR::AudioRegion> ();
	}
	return std::dynamic_pointer_cast<VELMOR::AudioRegion> (_primary->region ());
}

samplepos_t
FadeDrag::pointer_sample (GdkEvent const* e) const
{
	/* the pointer itself, not less the grab offset */
	const timecnt_t sd = snap_delta (e ? e->button.state : 0);
	// The snap delta is added before snapping and taken off afterwards, so the shifted point meets
	// the grid. With a delta of 300, a pointer at 47600 and a grid line at 48000, 47900 snaps to
	// 48000 and 47700 is returned.
	timepos_t t = _manager->current_pointer_time () + sd;
	_editing_context.snap_to_with_modifier (t, e, RoundNearest, SnapToAny_Visual, false);
	return t.samples () - sd.samples ();
}

void
FadeDrag::apply (samplecnt_t n)
{
	for (DraggingView const& dv : _views) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ())) {
			set_fade_length (*ar, n);
		}
	}
}

void
FadeDrag::motion (GdkEvent* e, bool first_move)
{
	std::shared_ptr<VELMOR::AudioRegion> pr = primary_audio ();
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
		_moved = true;
	}
	const samplecnt_t n = length_at (*pr, pointer_sample (e));
	apply (n);
	show_fade (*pr, n);
}

void
FadeDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred) {
		return;
	}
	std::shared_ptr<VELMOR::AudioRegion> pr = primary_audio ();
	VELMOR::Session* s = _editor.session ();
	if (!pr || !s) {
		return;
	}
	const samplecnt_t n = length_at (*pr, pointer_sample (e));
	bool opened = false;
	for (DraggingView const& dv : _views) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ());
		if (!ar || !dynamic_cast<AudioRegionView*> (dv.view)) {
			continue;
		}
		dv.view->set_dragging (false);
		// The release can lie where no motion event reported the pointer, so the length is set
		// once more before the difference is taken.
		set_fade_length (*ar, n);
		set_fade_active (*ar);
		// Opened at the first audio region found, so a drag without one leaves no empty undo step.
		if (!opened) {
			s->begin_reversible_command (undo_name ());
			opened = true;
		}
		ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (ar);
		// An empty difference means the region ended with the fade it had before; its command is
		// not recorded.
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
FadeDrag::aborted (bool)
{
	for (DraggingView const& dv : _views) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (dv.view->region ());
		if (!ar || !dynamic_cast<AudioRegionView*> (dv.view)) {
			continue;
		}
		dv.view->set_dragging (false);
		if (!_moved) {
			/* nothing of this drag to take back: what the record holds
			 * belongs to earlier edits */
			continue;
		}
		// This command lives on the stack and never reaches the session's history. Clearing the
		// record after the undo keeps the reversal out of the next edit's difference.
		ZELT::StatefulDiffCommand c (ar);
		c.undo ();
		ar->clear_changes ();
	}
}
