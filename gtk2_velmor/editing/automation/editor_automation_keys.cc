/* Automation from the keyboard, on the lane under the pointer: a point at
 * the edit position, the one selected point raised or lowered by a tenth of
 * its control's range or moved a grid step, and the lane's value entry
 * opened or closed (closing with nothing open is the escape key). Each
 * change of a point is one undo step. */

#include <algorithm>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "zelt/memento_command.h"

#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"

namespace {

AutomationTimeAxisView*
lane_under (Editor const& e)
{
	return dynamic_cast<AutomationTimeAxisView*> (e.row_under_pointer ());
}

} // namespace

AutomationTimeAxisView*
Editor::keyboard_automation_lane (ControlPoint** point) const
{
	AutomationTimeAxisView* lane = lane_under (*this);
	if (!lane || !lane->line () || !lane->control () || !lane->control ()->alist ()) {
		return 0;
	}
	if (point) {
		*point = 0;
		if (selection->points.size () != 1) {
			return 0;
		}
		ControlPoint* p = selection->points.front ();
		if (!p || p->line () != lane->line ().get () || !p->model ()) {
			return 0;
		}
		*point = p;
	}
	return lane;
}

void
Editor::automation_create_point_at_edit_point (bool with_guard_points)
{
	AutomationTimeAxisView* lane = keyboard_automation_lane (0);
	if (!lane || !_session) {
		return;
	}
	std::shared_ptr<VELMOR::AutomationList> list = lane->control ()->alist ();
	const Temporal::timepos_t where = _get_preferred_edit_position (Editing::EditIgnoreOption (0), false, false);
	if (list->has_event_at (where)) {
		lane->line ()->begin_edit ();
		return;
	}
	double value;
	{
		std::shared_lock<std::shared_mutex> lm (list->lock ());
		value = list->unlocked_eval (where);
	}
	if (list->in_write_pass ()) {
		return;
	}
	XMLNode& before = list->get_state ();
	if (!list->editor_add (where, value, with_guard_points)) {
		delete &before;
		return;
	}
	begin_reversible_command (_("add automation event"));
	_session->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, &before, &list->get_state ()));
	commit_reversible_command ();
}

void
Editor::nudge_selected_automation_point (double value_step, int grid_steps, std::string const& name)
{
	ControlPoint* p = 0;
	AutomationTimeAxisView* lane = keyboard_automation_lane (&p);
	if (!lane || !p || !_session) {
		return;
	}
	lane->line ()->end_edit ();
	std::shared_ptr<VELMOR::AutomationList> list = lane->control ()->alist ();
	Noktal::ControlList::iterator it = std::find (list->begin (), list->end (), p->model ());
	if (it == list->end ()) {
		return;
	}
	Temporal::timepos_t when = (*it)->when;
	double value = (*it)->value;
	if (value_step != 0.0) {
		std::shared_ptr<VELMOR::AutomationControl> c = lane->control ();
		const double f = std::max (0.0, std::min (1.0, c->internal_to_interface (value, false) + value_step));
		value = c->interface_to_internal (f, false);
	}
	if (grid_steps != 0) {
		bool ok = false;
		Temporal::Beats len = get_grid_type_as_beats (ok, when);
		if (!ok || len == Temporal::Beats ()) {
			len = Temporal::Beats::ticks (Temporal::Beats::PPQN);
		}
		const int64_t ticks = len.to_ticks ();
		const Temporal::BBT_Offset step (0, (int32_t) (ticks / Temporal::Beats::PPQN), (int32_t) (ticks % Temporal::Beats::PPQN));
		when = grid_steps > 0 ? when + step : when.earlier (step);
	}
	begin_reversible_command (name);
	_session->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, &list->get_state (), 0));
	list->modify (it, when, value);
	_session->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, 0, &list->get_state ()));
	commit_reversible_command ();
}

void
Editor::automation_raise_points ()
{
	nudge_selected_automation_point (0.1, 0, _("automation event raise"));
}

void
Editor::automation_lower_points ()
{
	nudge_selected_automation_point (-0.1, 0, _("automation event lower"));
}

void
Editor::automation_move_points_later ()
{
	nudge_selected_automation_point (0.0, 1, _("automation points move later"));
}

void
Editor::automation_move_points_earlier ()
{
	nudge_selected_automation_point (0.0, -1, _("automation points move earlier"));
}

void
Editor::automation_begin_edit ()
{
	if (AutomationTimeAxisView* lane = keyboard_automation_lane (0)) {
		lane->line ()->begin_edit ();
	}
}

void
Editor::automation_end_edit ()
{
	AutomationTimeAxisView* lane = keyboard_automation_lane (0);
	if (lane && lane->line ()->end_edit ()) {
		return;
	}
	/* nothing was open: the key works as escape */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->Escape ();
	} else {
		escape ();
	}
}
