#pragma once

/* Drags the playhead (from the playhead itself, the rulers or the marker
 * bar). The playhead follows the pointer on the canvas only; the release
 * asks the transport for one locate. While the playhead is dragged the
 * session's timecode output is held back and every move goes out as an MMC
 * locate (with "send-mmc"). A click on the playhead itself (stop
 * set) locates nowhere; an abort leaves the transport where it was. With
 * "use-time-rulers-to-zoom-with-vertical-drag", each two pixels of a
 * mainly vertical movement zoom one step around the pointer (up in, down
 * out). */

#include "editing/drags/editor_drag.h"

class EditorCursor;

namespace VELMOR {
class Session;
}

/* Started by a press on the playhead (stop set), the rulers, the marker bars or
 * the section box. */
class CursorDrag : public EditorDrag
{
public:
	CursorDrag (Editor&, EditorCursor&, VelmorCanvas::Item*, bool stop);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }
	bool autoscrolls_vertically () const override { return false; }

private:
	Temporal::timepos_t pointer_position (GdkEvent const*) const;
	void fake_locate (samplepos_t);
	void suspend_timecode (VELMOR::Session&);
	void resume_timecode ();

	EditorCursor& _cursor;
	bool _stop;
	samplepos_t _start_sample;
	int _last_mx = 0;
	int _last_my = 0;
	int _last_dx = 0;
	int _last_y_delta = 0;
	bool _timecode_suspended = false;
};
