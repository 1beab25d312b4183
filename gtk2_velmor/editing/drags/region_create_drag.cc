#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "text/i18n.h"
#include "editing/drags/region_create_drag.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"

using namespace Temporal;

RegionCreateDrag::RegionCreateDrag (Editor& e, VelmorCanvas::Item* i, TimeAxisView* row)
	: EditorDrag (e, i, e.time_domain (), static_cast<VelmorCanvas::Item const*> (e.get_trackview_group ()), true)
	, _view (dynamic_cast<MidiTimeAxisView*> (row))
{
}

void
RegionCreateDrag::motion (GdkEvent* ev, bool first_move)
{
	if (!_view) {
		return;
	}
	if (first_move) {
		if (VELMOR::Session* s = _editing_context.session ()) {
			s->begin_reversible_command (_("create region"));
		}
		_region = _view->add_region (_grab_time, timecnt_t (Beats (1, 0), _grab_time), false);
		if (_region) {
			if (std::shared_ptr<VELMOR::Playlist> pl = _region->playlist ()) {
				pl->freeze ();
			}
		}
		return;
	}
	if (!_region) {
		return;
	}
	const Beats grab = _grab_time.beats ();
	const Beats p = adjusted_current_time (ev, true).beats ();
	/* the region runs from the press to the pointer, whichever side of
	 * the press the pointer is on */
	_region->set_initial_position (timepos_t (p <= grab ? p : grab));
	if (p != grab) {
		const Beats len = p > grab ? p - grab : grab - p;
		_region->set_length (timecnt_t (len, timepos_t (BeatTime)));
	}
	show_verbose_cursor_duration (_region->position (), _region->end ());
}

void
RegionCreateDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!_view) {
		return;
	}
	if (!movement_occurred) {
		_view->add_region (_grab_time, timecnt_t (Beats (1, 0), _grab_time), true);
		return;
	}
	if (!_region) {
		/* the first move opened the operation but made nothing */
		if (VELMOR::Session* s = _editing_context.session ()) {
			s->abort_reversible_command ();
		}
		return;
	}
	if (std::shared_ptr<VELMOR::Playlist> pl = _region->playlist ()) {
		pl->thaw (false);
	}
	if (VELMOR::Session* s = _editing_context.session ()) {
		s->commit_reversible_command ();
		/* the session's range takes in the drawn region, so that an export of
		 * the session holds its notes */
		s->widen_session_range (timepos_t (_region->position ().samples ()), timepos_t (_region->end_position ().samples ()));
	}
	_region.reset ();
}

void
RegionCreateDrag::aborted (bool)
{
	if (!_region) {
		return;
	}
	/* the manager drops the undo operation, so the drawn region must not
	 * stay behind as an edit nothing can undo */
	if (std::shared_ptr<VELMOR::Playlist> pl = _region->playlist ()) {
		pl->thaw (false);
		pl->remove_region (_region);
	}
	_region.reset ();
}
