/*
 * Turns a drawn stroke into automation points and records the change as one undo step. The points
 * are converted in place to list times and model values, merged into the list between two state
 * snapshots, and then found again on the redrawn line to be selected. The snapshots must enclose
 * every change to the list, or undo would not restore it.
 */
#include <algorithm>

#include "noktal/control_list.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"
#include "zelt/memento_command.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing_context.h"
#include "editing/midi/mergeable_line.h"
#include "editing/context/selection.h"

using namespace VELMOR;
using Temporal::timepos_t;

MergeableLine::MergeableLine (std::shared_ptr<AutomationLine> l, std::shared_ptr<AutomationControl> c,
                              TimeConverter tc, StateSetter ss, AutoHideCanceller ahc)
	: _line (l)
	, _control (c)
	, _time_converter (tc)
	, _state_setter (ss)
	, _auto_hide_canceller (ahc)
{
}

MergeableLine::~MergeableLine ()
{
}

void
MergeableLine::merge_drawn_line (EditingContext& ec, Session& s, Noktal::ControlList::OrderedPoints& points, bool thin)
{
	if (points.empty () || !_line) {
		return;
	}
	std::shared_ptr<AutomationList> list = _line->the_list ();
	if (!list || list->in_write_pass ()) {
		return;
	}

	// Taken after the early returns and before the first change to the list.
	XMLNode& before = list->get_state ();

	if (_time_converter) {
		for (auto& p : points) {
			p.when = _time_converter (p.when);
		}
	}

	// Read after the conversion, so the range is in the list's own time and can be compared with
	// the model points below. A stroke drawn leftwards from beat 8 to beat 4 gives 4 to 8 after
	// the swap.
	timepos_t start = points.front ().when;
	timepos_t end = points.back ().when;
	if (end < start) {
		std::swap (start, end);
	}

	/* heights as the line draws them (it keeps a margin at top and bottom) */
	for (auto& p : points) {
		// Clamped first, so a pointer dragged beyond the lane gives the lowest or highest value.
		p.value = _line->view_to_model_fraction (std::max (0.0, std::min (1.0, _line->fraction_of_y (p.value))));
	}

	list->freeze ();
	list->editor_add_ordered (points, true);
	if (thin) {
		list->thin (Config ? Config->get_automation_thinning_factor () : 20.0);
	}
	list->thaw ();

	// With automation off the drawn points would not be played, so only that state is changed;
	// others stay as they are.
	if (_state_setter && _control && _control->alist () && _control->alist ()->automation_state () == Off) {
		_state_setter (Play);
	}

	if (_auto_hide_canceller && UIConfiguration::instance ().get_automation_edit_cancels_auto_hide ()
	    && _control && s.recently_touched_controllable () == std::dynamic_pointer_cast<ZELT::Controllable> (_control)) {
		_auto_hide_canceller ();
	}

	XMLNode& after = list->get_state ();
	/* in the history of the editor drawn in (a clip editor keeps its own) */
	ZELT::HistoryOwner* h = ec.history () ? ec.history () : &s;
	h->begin_reversible_command (_("draw automation"));
	/* a region's line makes the edit heard, in the same step */
	_line->end_draw_merge ();
	h->add_command (_line->memento_command (&before, &after));

	/* the line shows the new points by now: select those in the drawn range */
	_line->reset ();
	// Collected only after the reset, since the control points have to match the merged and
	// thinned list. Both ends of the range count.
	std::vector<ControlPoint*> drawn;
	for (uint32_t i = 0; i < _line->npoints (); ++i) {
		ControlPoint* cp = _line->nth (i);
		if (cp && cp->model () && cp->model ()->when >= start && cp->model ()->when <= end) {
			drawn.push_back (cp);
		}
	}
	Selection& sel = ec.get_selection ();
	sel.clear_points ();
	if (!drawn.empty ()) {
		sel.add (drawn);
	}
	h->commit_reversible_command ();
	s.set_dirty ();
}
