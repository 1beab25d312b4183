#include "zelt/stateful_diff_command.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/region_slip_contents_drag.h"
#include "editing/regions/region_view.h"

using namespace Temporal;

RegionSlipContentsDrag::RegionSlipContentsDrag (EditingContext& ec, VelmorCanvas::Item* i, RegionView* primary, std::list<RegionView*> const& v,
                                                TimeDomain td)
	: Drag (ec, i, td, nullptr, true)
	, _primary (primary)
	, _slip_items (v)
{
	if (_primary && std::find (_slip_items.begin (), _slip_items.end (), _primary) == _slip_items.end ()) {
		_slip_items.push_front (_primary);
	}
}

void
RegionSlipContentsDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, _editing_context.cursors ().slip_contents);
}

void
RegionSlipContentsDrag::motion (GdkEvent* e, bool first_move)
{
	VELMOR::Session* s = _editing_context.session ();
	if (first_move) {
		if (s) {
			s->begin_reversible_command (_("Slip Contents"));
			_command_open = true;
		}
		for (RegionView* rv : _slip_items) {
			std::shared_ptr<VELMOR::Region> r = rv->region ();
			r->clear_changes ();
			_starts.push_back (std::make_pair (r, r->start ()));
		}
		return;
	}
	const timecnt_t d = _last_pointer_time.distance (adjusted_current_time (e, false));
	if (!d.is_zero ()) {
		for (auto const& rs : _starts) {
			/* the pointer going right slides the contents right: what was
			 * under the pointer stays under it */
			rs.first->move_start (-d);
		}
	}
	if (_primary) {
		show_verbose_cursor_time (_primary->region ()->start ());
	}
}

void
RegionSlipContentsDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred || _starts.empty ()) {
		aborted (movement_occurred);
		return;
	}
	VELMOR::Session* s = _editing_context.session ();
	for (auto const& rs : _starts) {
		if (s) {
			s->add_command (new ZELT::StatefulDiffCommand (rs.first));
		}
	}
	if (s && _command_open) {
		s->commit_reversible_command ();
	}
	_command_open = false;
	_starts.clear ();
}

void
RegionSlipContentsDrag::aborted (bool)
{
	/* the contents go back where they were, and nothing is recorded */
	for (auto const& rs : _starts) {
		rs.first->set_start (rs.second);
		rs.first->clear_changes ();
	}
	_starts.clear ();
	VELMOR::Session* s = _editing_context.session ();
	if (s && _command_open) {
		s->abort_reversible_command ();
	}
	_command_open = false;
}
