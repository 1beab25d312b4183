/* A row shows the lane of a control of its route while the control is
 * touched (a fader or knob held, a control surface touched) and the editor
 * asks for it, with the lanes of the controls linked with it; the next touch
 * anywhere, or turning the setting off, hides again what the touch showed. */

#include "zelt/controllable.h"

#include "velmor/control/automation_control.h"

#include "config/gui_loop.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/public_editor.h"
#include "editing/rows/route_time_axis_view.h"

sigc::signal<void, bool> RouteTimeAxisView::signal_ctrl_touched;

void
RouteTimeAxisView::watch_touched_controls ()
{
	/* touches come from any thread; the row answers in the GUI thread */
	ZELT::Controllable::ControlTouched.connect (row_connections, ZELT::invalidator (*this),
	                                            [this] (std::weak_ptr<ZELT::Controllable> w) { show_touched_automation (w); }, gui_loop ());
}

void
RouteTimeAxisView::show_touched_automation (std::weak_ptr<ZELT::Controllable> w)
{
	std::shared_ptr<VELMOR::AutomationControl> c = std::dynamic_pointer_cast<VELMOR::AutomationControl> (w.lock ());
	if (!c) {
		return;
	}
	if (!_editor.show_touched_automation ()) {
		if (touch_hide.c.connected ()) {
			signal_ctrl_touched (true);
		}
		return;
	}
	std::vector<AutomatableParameter> const params = automatable_parameters ();
	auto ours = [this, &params] (std::shared_ptr<VELMOR::AutomationControl> const& ac) {
		for (AutomatableParameter const& p : params) {
			if (p.control == ac) {
				return true;
			}
		}
		return (bool) automation_child (ac->id ());
	};
	if (!ours (c)) {
		/* another route's control, or none a lane can show: its row answers,
		 * and what an earlier touch showed stays */
		return;
	}

	/* what the last touch showed, on any row, goes first */
	signal_ctrl_touched (true);

	std::vector<std::weak_ptr<VELMOR::AutomationControl>> shown;
	auto reveal = [this, &shown] (std::shared_ptr<VELMOR::AutomationControl> const& ac) {
		std::shared_ptr<AutomationTimeAxisView> l = automation_row (ac);
		if (l && !l->marked_for_display ()) {
			show_automation (ac, true);
			shown.push_back (ac);
		}
		return l;
	};
	std::shared_ptr<AutomationTimeAxisView> lane = reveal (c);
	/* the lanes of the controls that belong with it come along */
	for (std::weak_ptr<VELMOR::AutomationControl> const& w : c->linked_controls ()) {
		std::shared_ptr<VELMOR::AutomationControl> linked = w.lock ();
		if (linked && ours (linked)) {
			reveal (linked);
		}
	}
	if (!shown.empty ()) {
		touch_hide.c = signal_ctrl_touched.connect ([this, shown] (bool hide) { maybe_hide_automation (hide, shown); });
	}
	if (lane) {
		_editor.ensure_time_axis_view_is_visible (*lane, false);
	}
}

void
RouteTimeAxisView::maybe_hide_automation (bool hide, std::vector<std::weak_ptr<VELMOR::AutomationControl>> const& controls)
{
	/* a copy: the list lives in the slot that the disconnection drops */
	const std::vector<std::weak_ptr<VELMOR::AutomationControl>> list (controls);
	touch_hide.c.disconnect ();
	if (!hide) {
		return;
	}
	for (std::weak_ptr<VELMOR::AutomationControl> const& w : list) {
		if (std::shared_ptr<VELMOR::AutomationControl> c = w.lock ()) {
			show_automation (c, false);
		}
	}
}
