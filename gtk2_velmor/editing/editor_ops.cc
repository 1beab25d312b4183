/* The editor's operations on the selection that the later editing
 * commands build on: cutting, copying and deleting the selected time
 * ranges of the selected tracks (rippling in the ripple edit mode), undo
 * and redo. */

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "config/i18n.h"

#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/route_time_axis_view.h"
#include "editing/selection.h"

using namespace Editing;

bool
Editor::should_ripple () const
{
	return VELMOR::Config && VELMOR::Config->get_edit_mode () == VELMOR::Ripple;
}

void
Editor::cut_copy (CutCopyOp op)
{
	if (cut_copy_notes (op)) {
		return;
	}
	if (!_session || selection->time.empty ()) {
		return;
	}
	/* the rows the ranges apply to: the selected ones, else every track */
	TrackViewList rows = selection->tracks;
	if (rows.empty ()) {
		for (TimeAxisView* tv : track_views) {
			if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
				if (rtv->is_track () && !tv->hidden ()) {
					rows.push_back (tv);
				}
			}
		}
	}
	/* rows sharing a playlist are cut once */
	rows = rows.filter_to_unique_playlists ();
	if (op != Copy) {
		cut_buffer->clear ();
	}
	const char* names[] = { N_("delete"), N_("cut"), N_("copy"), N_("clear") };
	if (op == Copy) {
		cut_buffer->clear ();
		for (TimeAxisView* tv : rows) {
			tv->cut_copy_clear (*selection, op);
		}
		return;
	}
	_session->begin_reversible_command (_(names[op]));
	for (TimeAxisView* tv : rows) {
		tv->cut_copy_clear (*selection, op);
	}
	_session->commit_reversible_command ();
	selection->clear_time ();
}

void
Editor::undo (uint32_t n)
{
	do_undo (n);
}

void
Editor::redo (uint32_t n)
{
	do_redo (n);
}
