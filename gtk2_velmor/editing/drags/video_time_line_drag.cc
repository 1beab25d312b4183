/*
 * Turns the pointer's distance from the grab into a video offset in whole frames and moves the
 * locked regions along. The constructor gathers those regions, start_grab fixes the starting
 * offset and the leftward limit, and motion counts from these, so rounding does not build up
 * between events. The first motion holds back the regions' notifications; finished, aborted and
 * the destructor release them through resume. The handlers look the video timeline up afresh, as
 * it may be null.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "temporal/timecode.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/context/region_selection.h"
#include "editing/context/track_view_list.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/video_time_line_drag.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "video/video_timeline.h"

using namespace Temporal;
using VELMOR::sampleoffset_t;

namespace {

/* the video timeline of the program (the editor's) */
VideoTimeLine*
timeline ()
{
	return VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->current_video_timeline () : 0;
}

void
flush ()
{
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->flush_videotimeline_cache (true);
	}
}

/* "-" before a negative offset, a blank before the others, then its
 * absolute value as the session's timecode */
std::string
signed_timecode (VELMOR::Session& s, sampleoffset_t v, bool use_offset)
{
	Timecode::Time tc;
	// The sign is printed apart, so the conversion gets the absolute value. Callers pass
	// use_offset true for the video's start and false for a distance moved.
	s.sample_to_timecode ((samplepos_t) std::llabs (v), tc, use_offset, false);
	char buf[128];
	snprintf (buf, sizeof (buf), "%c%02d:%02d:%02d:%02d", v < 0 ? '-' : ' ', (int) tc.hours, (int) tc.minutes, (int) tc.seconds, (int) tc.frames);
	return buf;
}

} // namespace

// Needs a view that has a region; the drag's constructor skips views without one. The position is
// the one before any movement, which motion and aborted count from.
AVDraggingView::AVDraggingView (RegionView* v)
	: view (v)
	, initial_position (v->region ()->position_sample ())
	, region (v->region ())
	, suspended (false)
{
}

VideoTimeLineDrag::VideoTimeLineDrag (Editor& e, VelmorCanvas::Item* i)
	: EditorDrag (e, i, e.time_domain (), 0, true)
	, _initial_video_offset (0)
	, _max_backwards_drag (-1)
	, _stuck (false)
	, _grabbed (false)
{
	RegionSelection rs;
	_editor.get_regions_after (rs, timepos_t (), TrackViewList ());
	for (RegionView* rv : rs.by_layer ()) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		if (!r || !r->video_locked ()) {
			continue;
		}
		if (r->locked ()) {
			_stuck = true;
		}
		_views.push_back (AVDraggingView (rv));
	}
}

sampleoffset_t
VideoTimeLineDrag::round_to_frames (sampleoffset_t x, float apv)
{
	// Negated so that a NaN frame length, like zero or a negative one, returns x unchanged.
	if (!(apv > 0)) {
		return x;
	}
	// With x 5000 and apv 1920, 2.6 frames round to 3 and the result is 5760.
	return (sampleoffset_t) (apv * rintf ((float) x / apv));
}

void
VideoTimeLineDrag::show_stuck ()
{
	show_verbose_cursor_text (_("One or more Audio Regions\nare both Locked and\nLocked to Video.\nThe video cannot be moved."));
}

void
VideoTimeLineDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, 0);
	VELMOR::Session* s = _editor.session ();
	VideoTimeLine* vtl = timeline ();
	if (!s || !vtl) {
		return;
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		/* the video alone: what is locked to it stays */
		_stuck = false;
		_views.clear ();
	}
	if (_stuck) {
		show_stuck ();
		return;
	}
	const float apv = vtl->get_apv ();
	_grabbed = true;
	_initial_video_offset = vtl->video_offset ();
	/* until one frame of the video is left after the start */
	_max_backwards_drag = (sampleoffset_t) ((float) (vtl->video_offset () + vtl->video_duration ()) - ceilf (apv));
	for (AVDraggingView const& v : _views) {
		// With the video at 48000, 96000 long, and apv 1920, the limit starts at 142080; a moving
		// region at 10000 lowers it to 9600, five whole frames. The second test replaces a
		// negative limit, which motion would take as no limit.
		if (v.initial_position < _max_backwards_drag || _max_backwards_drag < 0) {
			_max_backwards_drag = round_to_frames (v.initial_position, apv);
		}
	}
	show_verbose_cursor_text (std::string ("Video Start:\n") + signed_timecode (*s, _initial_video_offset, true));
}

void
VideoTimeLineDrag::motion (GdkEvent* e, bool first_move)
{
	VELMOR::Session* s = _editor.session ();
	VideoTimeLine* vtl = timeline ();
	if (!s || !vtl || vtl->offset_locked ()) {
		return;
	}
	if (_stuck) {
		show_stuck ();
		return;
	}
	const float apv = vtl->get_apv ();
	const sampleoffset_t t = adjusted_current_time (e).samples ();
	// With no pointer offset, a move of 2500 from offset 3840 asks for 6340, which rounds to 5760
	// at apv 1920, so dt is 1920.
	const sampleoffset_t n = round_to_frames (t - _unsnapped_grab_time.samples () + _pointer_offset.samples () + _initial_video_offset, apv);
	sampleoffset_t dt = n - _initial_video_offset;
	if (_max_backwards_drag >= 0 && dt <= -_max_backwards_drag) {
		dt = -_max_backwards_drag;
	}
	vtl->set_video_offset (round_to_frames (_initial_video_offset + dt, apv));
	flush ();

	ZELT::PropertyChange resized;
	resized.add (VELMOR::Properties::length);
	for (AVDraggingView& v : _views) {
		std::shared_ptr<VELMOR::Region> r = v.view->region ();
		if (first_move) {
			/* one recorded change of each region at the end; until then its
			 * playlist and the rest hear nothing, and only its view follows */
			v.view->drag_start ();
			// Starts the region's change record afresh, so that the diff command made in finished
			// holds this drag's move and nothing earlier.
			r->clear_changes ();
			r->suspend_property_changes ();
			v.suspended = true;
		}
		r->set_position (timepos_t (v.initial_position + dt));
		v.view->region_changed (resized);
	}

	char buf[128];
	snprintf (buf, sizeof (buf), "%s\n%s\n%s\n%s", _("Video Start:"), signed_timecode (*s, vtl->video_offset (), true).c_str (), _("Diff:"),
	          signed_timecode (*s, dt, false).c_str ());
	show_verbose_cursor_text (buf);
}

void
VideoTimeLineDrag::finished (GdkEvent*, bool movement_occurred)
{
	VELMOR::Session* s = _editor.session ();
	VideoTimeLine* vtl = timeline ();
	if (!s || !vtl || vtl->offset_locked () || _stuck || !movement_occurred) {
		return;
	}
	flush ();
	_editor.begin_reversible_command (_("Move Video"));
	// The two states are read on either side of save_undo, so moving that call would change what
	// the undo step holds.
	XMLNode& before = vtl->get_state ();
	vtl->save_undo ();
	XMLNode& after = vtl->get_state ();
	s->add_command (new ZELT::MementoCommand<VideoTimeLine> (*vtl, &before, &after));
	for (AVDraggingView& v : _views) {
		v.view->drag_end ();
		resume (v);
		s->add_command (new ZELT::StatefulDiffCommand (v.view->region ()));
	}
	// Both ends are held at zero: an offset of -48000 with a duration of 96000 gives a range of 0
	// to 48000.
	s->maybe_update_session_range (timepos_t (std::max ((sampleoffset_t) 0, vtl->video_offset ())),
	                               timepos_t (std::max ((sampleoffset_t) 0, vtl->video_offset () + vtl->video_duration ())));
	_editor.commit_reversible_command ();
}

void
VideoTimeLineDrag::aborted (bool)
{
	VideoTimeLine* vtl = timeline ();
	if (!vtl || vtl->offset_locked ()) {
		return;
	}
	// Without a completed grab _initial_video_offset is still 0, and restoring it would move the
	// video there.
	if (_grabbed) {
		vtl->set_video_offset (round_to_frames (_initial_video_offset, vtl->get_apv ()));
		flush ();
	}
	for (AVDraggingView& v : _views) {
		/* not left drawn as dragged */
		if (v.suspended) {
			v.view->drag_end ();
		}
		resume (v);
		v.view->region ()->set_position (timepos_t (v.initial_position));
	}
}

void
VideoTimeLineDrag::resume (AVDraggingView& v)
{
	// The flag keeps suspend and resume in pairs: after finished or aborted the destructor calls
	// this again, and it must then do nothing.
	if (v.suspended) {
		v.suspended = false;
		v.region->resume_property_changes ();
	}
}

VideoTimeLineDrag::~VideoTimeLineDrag ()
{
	/* a drag dropped without its end (the session going) does not leave
	 * the regions deaf */
	for (AVDraggingView& v : _views) {
		resume (v);
	}
}
