/*
 * Carries the mixer's actions out on whatever strips are targets when the action fires; nothing
 * about them is kept between calls. Solo, mute and record gather one control per target and hand
 * the session a single list with a single value, while gain steps set each control by itself.
 * Processor operations go to the processor box of each target strip. Registration ties action
 * names to methods of the mixer or to small lambdas, and only then switches the pane toggles on,
 * because that runs the handlers just connected.
 */
#include "mixer/window/mixer_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "velmor/control/automation_types.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "zelt/compose.h"

#include "widgets/tabbable.h"
#include "zedor2ezu/actions.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "editing/context/route_processor_selection.h"
#include "mixer/window/vca_master_strip.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;
using ZELT::string_compose;

MixerActions::MixerActions (Mixer_UI& m)
	: _mixer (m)
{
}

// The order matters to apply_control_toggle, which takes its new state from the first entry that
// has the control: strips come first, selected VCA masters after them. Without a session only the
// strips are listed.
std::vector<std::shared_ptr<Stripable>>
MixerActions::target_stripables () const
{
	std::vector<std::shared_ptr<Stripable>> v;
	for (MixerStrip* ms : _mixer.targets ()) {
		// Null stripables are dropped here, so callers use the entries without testing them.
		if (std::shared_ptr<Stripable> s = ms->stripable ()) {
			v.push_back (s);
		}
	}
	/* a selected VCA master is a target too */
	if (VELMOR::Session* s = _mixer.session ()) {
		for (std::shared_ptr<VCA> const& vca : s->vca_manager ().vcas ()) {
			VCAMasterStrip* vs = _mixer.vca_strip (vca);
			// A VCA may have no strip in the mixer, so the pointer is tested before the selection
			// is asked about it.
			if (vs && _mixer.strip_selection ().selected (vs)) {
				v.push_back (vca);
			}
		}
	}
	return v;
}

// `which` returns the control to switch for one target, or null to leave that target out. Targets
// in mixed states end up alike: if the first is muted (1) and the second is not (0), val becomes 0
// and both are unmuted.
void
MixerActions::apply_control_toggle (std::function<std::shared_ptr<AutomationControl> (std::shared_ptr<Stripable>)> which)
{
	if (!_mixer.session ()) {
		return;
	}
	/* one new state for all, decided by the first control found; the
	 * engine applies each control's route group */
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	double val = 0.0;
	// Read once before the loop, so that all the touches start at the same time.
	Temporal::timepos_t const now (_mixer.session ()->audible_sample ());
	for (std::shared_ptr<Stripable> const& s : target_stripables ()) {
		std::shared_ptr<AutomationControl> c = which (s);
		if (!c) {
			continue;
		}
		c->start_touch (now);
		// The list is empty only until the first control is pushed, so this test must stay ahead
		// of push_back. Only an exact 0 counts as off; any other value turns to 0.
		if (cl->empty ()) {
			val = c->get_value () == 0 ? 1.0 : 0.0;
		}
		cl->push_back (c);
	}
	_mixer.session ()->set_controls (cl, val, ZELT::Controllable::UseGroup);
}

// A VCA is no Route, so the cast gives null and its solo control is used without the can_solo
// question. Only a route that refuses solo is left out.
void
MixerActions::solo ()
{
	apply_control_toggle ([] (std::shared_ptr<Stripable> s) -> std::shared_ptr<AutomationControl> {
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		if (r && !r->can_solo ()) {
			return std::shared_ptr<AutomationControl> ();
		}
		return s->solo_control ();
	});
}

// There is no filter here: a target without a mute control gives null, which apply_control_toggle
// skips.
void
MixerActions::mute ()
{
	apply_control_toggle ([] (std::shared_ptr<Stripable> s) -> std::shared_ptr<AutomationControl> { return s->mute_control (); });
}

void
MixerActions::rec_enable ()
{
	apply_control_toggle ([] (std::shared_ptr<Stripable> s) -> std::shared_ptr<AutomationControl> {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s);
		// Busses and VCAs fail the cast to Track and give null. The static cast is there because
		// both branches of the conditional must have the same pointer type.
		return t ? std::static_pointer_cast<AutomationControl> (t->rec_enable_control ()) : std::shared_ptr<AutomationControl> ();
	});
}

// `flip` is not used here, only passed on to the session. All the MIDI tracks found get one state:
// with the first active and the last inactive, onoff ends as true and both are made active.
void
MixerActions::toggle_midi_input_active (bool flip)
{
	if (!_mixer.session ()) {
		return;
	}
	/* the last MIDI track visited decides the new state */
	std::shared_ptr<RouteList> rl (new RouteList);
	bool onoff = false;
	for (MixerStrip* ms : _mixer.targets ()) {
		// The cast also gives null for a strip without a route, so such strips drop out together
		// with audio tracks and busses.
		if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (ms->route ())) {
			rl->push_back (mt);
			onoff = !mt->input_active ();
		}
	}
	_mixer.session ()->set_exclusive_input_active (rl, onoff, flip);
}

// Unlike solo and mute, each target works out its new value from its own current one. `second`
// outranks `first`, which is read only when `second` is false.
void
MixerActions::toggle_monitor_action (MonitorChoice choice, bool first, bool second)
{
	if (!_mixer.session ()) {
		return;
	}
	for (MixerStrip* ms : _mixer.targets ()) {
		std::shared_ptr<Route> r = ms->route ();
		std::shared_ptr<MonitorControl> mc = r ? r->monitoring_control () : std::shared_ptr<MonitorControl> ();
		if (!mc) {
			continue;
		}
		int const cur = (int) mc->get_value ();
		// The value is treated as a set of bits: the choice is removed if present and added if
		// not, and the other bits stay. With cur 1 and a choice of 2 the result is 3, and the same
		// choice again gives 1.
		int const val = (cur & choice) ? (cur & ~choice) : (cur | choice);
		std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
		if (second) {
			/* every route of the session */
			std::shared_ptr<RouteList const> all = _mixer.session ()->get_routes ();
			for (std::shared_ptr<Route> const& o : *all) {
				// Routes without a monitoring control must not enter the list as null pointers.
				if (o->monitoring_control ()) {
					cl->push_back (o->monitoring_control ());
				}
			}
			_mixer.session ()->set_controls (cl, val, ZELT::Controllable::NoGroup);
		} else {
			// The list holds this target's control alone; which others follow is left to the group
			// flag, which `first` turns into the inverse one.
			cl->push_back (mc);
			_mixer.session ()->set_controls (cl, val, first ? ZELT::Controllable::InverseGroup : ZELT::Controllable::UseGroup);
		}
	}
}

void
MixerActions::ab_plugins ()
{
	processor_operation (ProcessorBox::OpAB);
}

// The set is keyed by pointer, so overlapping groups do no harm: two selected routes that share a
// group of two give two controls, not four. gain_step depends on that, since a control listed
// twice would move twice.
std::set<std::shared_ptr<AutomationControl>>
MixerActions::selected_gaincontrols () const
{
	std::set<std::shared_ptr<AutomationControl>> controls;
	for (MixerStrip* ms : _mixer.targets ()) {
		std::shared_ptr<Route> r = ms->route ();
		std::shared_ptr<AutomationControl> c = r ? r->gain_control () : std::shared_ptr<AutomationControl> ();
		if (!c) {
			continue;
		}
		// Kept in a local so that begin and end below belong to one and the same list.
		AutomationControlList const members = c->grouped_controls ();
		controls.insert (members.begin (), members.end ());
		// Inserted by itself as well, so an ungrouped control is there even when its group list is
		// empty.
		controls.insert (c);
	}
	return controls;
}

// The step is added in dB and not to the coefficient, so it is the same ratio at every level. From
// a coefficient of 1.0, which is 0 dB, a step of 0.1 gives about 1.0116.
void
MixerActions::gain_step (double db)
{
	for (std::shared_ptr<AutomationControl> const& c : selected_gaincontrols ()) {
		// The set holds plain AutomationControls, so anything that is not a gain control is passed
		// over before its value is read as a level.
		if (!std::dynamic_pointer_cast<GainControl> (c)) {
			continue;
		}
		/* each from its own level, so grouped levels keep their offsets;
		 * silence stays silent (minus infinity plus a tenth of a dB) */
		float const now = (float) c->get_value ();
		// The cutoff of 1e-15 lies at about -300 dB. Below it the logarithm is not taken, as it
		// has no finite value at zero.
		float level = now < 1e-15f ? -std::numeric_limits<float>::infinity () : accurate_coefficient_to_dB (now);
		level = (float) ((double) level + db);
		float const g = dB_to_coefficient (level);
		/* the group's members are in the list already: each moves alone,
		 * so none moves twice */
		c->set_value (g, ZELT::Controllable::NoGroup);
	}
}

void
MixerActions::step_gain_up ()
{
	gain_step (0.1);
}

// The exact opposite of step_gain_up, so one step each way returns to the starting level but for
// rounding.
void
MixerActions::step_gain_down ()
{
	gain_step (-0.1);
}

void
MixerActions::unity_gain ()
{
	/* tracks, busses and VCA masters alike */
	for (std::shared_ptr<Stripable> const& s : target_stripables ()) {
		// The value is a linear coefficient, where 1.0 means 0 dB. The group is left to the
		// control here, whereas gain_step has expanded the groups itself and sets each control
		// with NoGroup.
		if (std::shared_ptr<AutomationControl> c = s->gain_control ()) {
			c->set_value (1.0, ZELT::Controllable::UseGroup);
		}
	}
}

// `op` must be one of ProcessorBox's operation values, since it is cast back without a check. It
// travels as an int, which keeps the processor box's type out of the class declaration. Strips
// without a box are skipped.
void
MixerActions::processor_operation (int op)
{
	for (MixerStrip* ms : _mixer.targets ()) {
		if (ProcessorBox* b = ms->processor_box ()) {
			b->processor_operation ((ProcessorBox::ProcessorOperation) op);
		}
	}
}

void
MixerActions::select_all_processors ()
{
	processor_operation (ProcessorBox::OpSelectAll);
}

void
MixerActions::copy_processors ()
{
	processor_operation (ProcessorBox::OpCopy);
}

void
MixerActions::cut_processors ()
{
	processor_operation (ProcessorBox::OpCut);
}

void
MixerActions::paste_processors ()
{
	processor_operation (ProcessorBox::OpPaste);
}

void
MixerActions::delete_processors ()
{
	/* every strip deletes what is chosen in it, whether the strip itself is
	 * selected or not: choosing a processor does not select its strip */
	for (MixerStrip* ms : _mixer._strips) {
		// Goes through the strip itself and not through processor_operation, which would reach the
		// targets only.
		ms->delete_processors ();
	}
}

// Each processor flips from its own state, with no common state as for mute: of two selected
// processors, one on and one off, the first goes off and the second on.
void
MixerActions::toggle_processors ()
{
	for (MixerStrip* ms : _mixer.targets ()) {
		ProcessorBox* b = ms->processor_box ();
		if (!b) {
			continue;
		}
		// A fresh list for each strip, so that the processors of one strip are not flipped again
		// along with those of the next.
		std::vector<std::shared_ptr<Processor>> sel;
		b->get_selected_processors (sel);
		for (std::shared_ptr<Processor> const& p : sel) {
			if (p->active ()) {
				p->deactivate ();
			} else {
				p->activate ();
			}
		}
	}
}

// The selection being moved belongs to the session. Processor choices are cleared first, and that
// happens even when there is no session.
void
MixerActions::select_next_strip ()
{
	/* the processors chosen in the strip left behind are not carried along */
	_mixer.deselect_all_strip_processors ();
	if (_mixer.session ()) {
		/* in the mixer's order, the VCAs among the strips */
		_mixer.session ()->selection ().select_next_stripable (true, false);
	}
}

void
MixerActions::select_prev_strip ()
{
	/* the processors chosen in the strip left behind are not carried along */
	_mixer.deselect_all_strip_processors ();
	if (_mixer.session ()) {
		/* in the mixer's order, the VCAs among the strips */
		_mixer.session ()->selection ().select_prev_stripable (true, false);
	}
}

// The names registered here are the keys by which handlers, here and in MixerBusColumns, find an
// action again, so a renamed action must be renamed in those lookups too.
void
MixerActions::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::create_action_group (&_mixer, X_("Mixer"));
	// A row fits a method of the mixer that takes no arguments and returns nothing; actions that
	// need arguments are registered with lambdas further down. Two names may share one method, as
	// the two delete entries do.
	struct A {
		char const* name;
		char const* label;
		void (Mixer_UI::*fn) ();
	} const plain[] = {
		{ "solo", _("Toggle Solo on Mixer-Selected Tracks/Busses"), &Mixer_UI::solo_action },
		{ "mute", _("Toggle Mute on Mixer-Selected Tracks/Busses"), &Mixer_UI::mute_action },
		{ "recenable", _("Toggle Rec-enable on Mixer-Selected Tracks/Busses"), &Mixer_UI::rec_enable_action },
		{ "increment-gain", _("Increase Gain on Mixer-Selected Tracks/Busses"), &Mixer_UI::step_gain_up_action },
		{ "decrement-gain", _("Decrease Gain on Mixer-Selected Tracks/Busses"), &Mixer_UI::step_gain_down_action },
		{ "unity-gain", _("Set Gain to 0dB on Mixer-Selected Tracks/Busses"), &Mixer_UI::unity_gain_action },
		{ "copy-processors", _("Copy Selected Processors"), &Mixer_UI::copy_processors },
		{ "cut-processors", _("Cut Selected Processors"), &Mixer_UI::cut_processors },
		{ "paste-processors", _("Paste Selected Processors"), &Mixer_UI::paste_processors },
		{ "delete-processors", _("Delete Selected Processors"), &Mixer_UI::delete_processors },
		{ "delete-processors-alt", _("Delete Selected Processors"), &Mixer_UI::delete_processors },
		{ "select-all-processors", _("Select All (visible) Processors"), &Mixer_UI::select_all_processors },
		{ "toggle-processors", _("Toggle Selected Processors"), &Mixer_UI::toggle_processors },
		{ "ab-plugins", _("Toggle Selected Plugins"), &Mixer_UI::ab_plugins },
		{ "select-none", _("Deselect all strips and processors"), &Mixer_UI::select_none },
		{ "select-next-stripable", _("Select Next Mixer Strip"), &Mixer_UI::select_next_strip },
		{ "select-prev-stripable", _("Select Previous Mixer Strip"), &Mixer_UI::select_prev_strip },
		{ "scroll-left", _("Scroll Mixer Window to the left"), &Mixer_UI::scroll_left },
		{ "scroll-right", _("Scroll Mixer Window to the right"), &Mixer_UI::scroll_right },
	};
	for (A const& a : plain) {
		ActionManager::register_action (group, a.name, a.label, sigc::mem_fun (_mixer, a.fn));
	}
	ActionManager::register_action (group, "toggle-midi-input-active", _("Toggle MIDI Input Active for Mixer-Selected Tracks/Busses"), [this] () { _mixer.toggle_midi_input_active (false); });
	struct E {
		char const* name;
		char const* label;
		int elem;
	} const elems[] = {
		{ "ToggleStripEQ", _("Mixer Strips: Toggle EQs"), Mixer_UI::ElemEQ },
		{ "ToggleStripBus", _("Mixer Strips: Toggle Sends"), Mixer_UI::ElemBus },
		{ "ToggleStripComp", _("Mixer Strips: Toggle Comp"), Mixer_UI::ElemComp },
		{ "ToggleStripSrnd", _("Mixer Strips: Toggle Immersive Panning"), Mixer_UI::ElemSrnd },
		{ "ToggleStripGate", _("Mixer Strips: Toggle Gate"), Mixer_UI::ElemGate },
		{ "ToggleStripDeEss", _("Mixer Strips: Toggle DeEsser"), Mixer_UI::ElemDeEss },
		{ "ToggleStripDnse", _("Mixer Strips: Toggle Denoiser"), Mixer_UI::ElemDenoise },
		{ "ToggleStripCtrls", _("Mixer Strips: Toggle Rec/Input"), Mixer_UI::ElemCtrl },
	};
	for (E const& e : elems) {
		// Copied into a local so that the lambda holds the number itself; the table it comes from
		// is gone when the action fires.
		int const n = e.elem;
		ActionManager::register_action (group, e.name, e.label, [this, n] () { _mixer.toggle_strip_elem (n); });
	}
	// This sets the sends section on instead of flipping it, so firing it again does not hide the
	// sends.
	ActionManager::register_action (group, "ShowStripBus", _("Mixer Strips: Show Sends"), [this] () { _mixer.switch_strip_elem (Mixer_UI::ElemBus, true, false); });
	for (int n = 1; n <= 12; ++n) {
		// Action names and labels count from 1, the slots from 0: "store-mixer-scene-1" works on
		// slot 0 and "store-mixer-scene-12" on slot 11. The lambdas capture the slot by value.
		int const i = n - 1;
		ActionManager::register_action (group, string_compose ("store-mixer-scene-%1", n), string_compose (_("Store Mixer Scene #%1"), n), [this, i] () { _mixer.prompt_store_mixer_scene (i); });
		ActionManager::register_action (group, string_compose ("recall-mixer-scene-%1", n), string_compose (_("Recall Mixer Scene #%1"), n), [this, i] () { _mixer.recall_mixer_scene (i, true, false); });
		ActionManager::register_action (group, string_compose ("clear-mixer-scene-%1", n), string_compose (_("Clear Mixer Scene #%1"), n), [this, i] () { _mixer.clear_mixer_scene (i, true); });
	}
	// The handler receives no state, so it looks its own action up by name and reads the state
	// from there. The pane toggles below work the same way.
	ActionManager::register_toggle_action (group, "ToggleVCAPane", _("Mixer: Show VCAs"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleVCAPane", false)) {
			// The flag is set before sync_vca_pane runs, because that call is not given the new
			// state.
			_mixer._show_vca_pane = t->get_active ();
			_mixer.sync_vca_pane ();
		}
	});
	ActionManager::register_toggle_action (group, "TogglePraxelPane", _("Mixer: Show Praxelses"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "TogglePraxelPane", false)) {
			_mixer._show_praxel_pane = t->get_active ();
			_mixer.sync_praxel_pane ();
		}
	});
	ActionManager::register_toggle_action (group, "ToggleMixerList", _("Mixer: Show Sidebar List"), [this] () {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerList", false)) {
			_mixer._show_mixer_list = t->get_active ();
			_mixer._sidebar.set_visible (_mixer._show_mixer_list);
			/* on the mixer's page the sidebar is the page's right side */
			if (VelmorWidgets::Tabbable* page = GUIShell::page_tabbable ? GUIShell::page_tabbable ("mixer") : nullptr) {
				// page_tabbable is a hook that may be unset and may also return null; both are
				// checked before the page is touched.
				page->showhide_att_right (_mixer._show_mixer_list);
			}
		}
	});
	ActionManager::register_toggle_action (group, "ToggleMixerProps", _("Mixer: Show Properties Bottom"), sigc::mem_fun (_mixer, &Mixer_UI::toggle_mixer_props));
	if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", "ToggleMixerProps", false)) {
		t->set_tooltip (_("Show/Hide Bottom Panel"));
	}
	// MixerBusColumns has handlers for this toggle and the next two which read the state back from
	// the actions by these names.
	ActionManager::register_toggle_action (group, "ToggleMonitorSection", _("Mixer: Show Monitor Section"), sigc::mem_fun (_mixer, &Mixer_UI::toggle_monitor_section));
	ActionManager::register_toggle_action (group, "ToggleSurroundMaster", _("Immersive Panning"), sigc::mem_fun (_mixer, &Mixer_UI::toggle_surround_master));
	ActionManager::register_toggle_action (group, "ToggleFoldbackStrip", _("Mixer: Show Foldback Strip"), sigc::mem_fun (_mixer, &Mixer_UI::toggle_foldback_strip));
	/* the handlers never read the toggle state: each activation flips the
	 * choice on the selected routes once */
	ActionManager::register_toggle_action (group, "toggle-disk-monitor", _("Toggle Disk Monitoring"), [this] () { _mixer.toggle_monitor_action (MonitorDisk, false, false); });
	ActionManager::register_toggle_action (group, "toggle-input-monitor", _("Toggle Input Monitoring"), [this] () { _mixer.toggle_monitor_action (MonitorInput, false, false); });
	// A set_active that changes the state runs the toggle's handler, so this brings the panes and
	// their flags in line with the actions. It has to come after the registrations above. The
	// surround, foldback and monitoring toggles are not in the list and are not switched on here.
	for (char const* n : { "ToggleVCAPane", "TogglePraxelPane", "ToggleMixerList", "ToggleMixerProps", "ToggleMonitorSection" }) {
		if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", n, false)) {
			t->set_active (true);
		}
	}
}
