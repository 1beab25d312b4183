#include <chrono>
#include <cmath>
#include <thread>

#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "editing/drags/cursor_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/drags/verbose_cursor.h"

using namespace Temporal;

CursorDrag::CursorDrag (Editor& e, EditorCursor& c, VelmorCanvas::Item* i, bool stop)
	: EditorDrag (e, i, AudioTime, 0, true)
	, _cursor (c)
	, _stop (stop)
	, _start_sample (c.current_sample ())
{
}

timepos_t
CursorDrag::pointer_position (GdkEvent const* e) const
{
	const timecnt_t sd = snap_delta (e ? e->button.state : 0);
	timepos_t where = _manager->current_pointer_time () + sd;
	_editing_context.snap_to_with_modifier (where, e, RoundNearest, SnapToAny_Visual, false);
	return timepos_t (std::max<samplepos_t> (0, where.samples () - sd.samples ()));
}

void
CursorDrag::fake_locate (samplepos_t t)
{
	if (!_editor.session ()) {
		return;
	}
	/* the playhead moves on the canvas; the transport waits for the release.
	 * Machines following the session's MMC go along at once, while the
	 * session's own timecode is held back */
	_cursor.set_position (t);
	if (_editor.session ()->timecode_transmission_suspended ()) {
		_editor.session ()->send_mmc_locate (_cursor.current_sample ());
	}
	if (VerboseCursor* vc = _manager->verbose_cursor ()) {
		vc->set_time (t);
		vc->show ();
	}
}

void
CursorDrag::suspend_timecode (VELMOR::Session& s)
{
	VELMOR::AudioEngine& engine = s.engine ();
	if (!engine.running ()) {
		return;
	}
	s.request_suspend_timecode_transmission ();
	/* the process thread takes the request at its next cycle; a session that
	 * runs no cycle (one being loaded) must not hang the drag */
	std::chrono::steady_clock::time_point const give_up = std::chrono::steady_clock::now () + std::chrono::milliseconds (500);
	while (!s.timecode_transmission_suspended () && engine.running () && std::chrono::steady_clock::now () < give_up) {
		std::this_thread::yield ();
	}
	_timecode_suspended = true;
}

void
CursorDrag::resume_timecode ()
{
	if (_timecode_suspended) {
		_timecode_suspended = false;
		if (VELMOR::Session* s = _editor.session ()) {
			s->request_resume_timecode_transmission ();
		}
	}
}

void
CursorDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	setup_snap_delta (timepos_t (_cursor.current_sample ()));
	_editor.set_dragging_playhead (true);
	if (VELMOR::Session* s = _editor.session ()) {
		if (_was_rolling && _stop) {
			s->request_stop (false, false, VELMOR::TRS_UI);
		}
		if (s->is_auditioning ()) {
			s->cancel_audition ();
		}
		suspend_timecode (*s);
	}
	/* it takes the pointer's events while it is dragged */
	_cursor.set_sensitive (true);
	/* a press on the rulers takes the playhead there at once */
	if (!_stop) {
		fake_locate (pointer_position (e).samples ());
	}
	_last_mx = (int) e->button.x;
	_last_my = (int) e->button.y;
	_last_dx = 0;
	_last_y_delta = 0;
}

void
CursorDrag::motion (GdkEvent* e, bool)
{
	const timepos_t where = pointer_position (e);
	if (where.samples () != _cursor.current_sample ()) {
		fake_locate (where.samples ());
	}
	if (!UIConfiguration::instance ().get_use_time_rulers_to_zoom_with_vertical_drag () || !e) {
		return;
	}
	const double ex = e->type == GDK_MOTION_NOTIFY ? e->motion.x : e->button.x;
	const double ey = e->type == GDK_MOTION_NOTIFY ? e->motion.y : e->button.y;
	const double dx = std::fabs (ex - _last_mx);
	const double dy = std::fabs (ey - _last_my);
	const int y_delta = ((int) (_grab_y - current_pointer_y ())) / 2;
	/* a mainly vertical movement, after one with no horizontal part */
	if (dx < dy && _last_dx == 0 && y_delta != _last_y_delta) {
		_editing_context.temporal_zoom_step_mouse_focus_scale (_last_y_delta > y_delta, 1.2);
		_last_y_delta = y_delta;
	}
	_last_my = (int) ey;
	_last_mx = (int) ex;
	_last_dx = (int) dx;
}

void
CursorDrag::finished (GdkEvent* e, bool movement_occurred)
{
	_editor.set_dragging_playhead (false);
	_cursor.set_sensitive (UIConfiguration::instance ().get_sensitize_playhead ());
	if (!movement_occurred && _stop) {
		/* a click on the playhead: it stays where the transport has it, and
		 * the timecode goes on */
		resume_timecode ();
		return;
	}
	motion (e, false);
	if (VELMOR::Session* s = _editor.session ()) {
		/* until the session reports the locate done */
		_editor.set_pending_locate_request (true);
		s->request_locate (_cursor.current_sample (), false, _was_rolling ? VELMOR::MustRoll : VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
	}
	resume_timecode ();
}

void
CursorDrag::aborted (bool)
{
	_editor.set_dragging_playhead (false);
	resume_timecode ();
	_cursor.set_sensitive (UIConfiguration::instance ().get_sensitize_playhead ());
	/* back to where the transport is; nothing was asked of it */
	_cursor.set_position (_start_sample);
}
