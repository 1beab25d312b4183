/*
 * Carries out the mixer's commands on the strips that Mixer_UI::targets returns; session and
 * targets are read anew on each call. Solo, mute and record arming go through
 * apply_control_toggle, which collects one control per strip and hands the session a single new
 * value. Gain commands set each strip's gain control directly, with its group. Most processor
 * commands pass through processor_operation to the strips' processor boxes, and the two strip
 * selection commands act on the session's selection instead.
 */
#include "mixer/mixer_actions.h"

#include <algorithm>
#include <set>
#include <vector>

#include "velmor/control/automation_types.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "plugins/processors/processor_box.h"

using namespace VELMOR;

MixerActions::MixerActions (Mixer_UI& m)
	: _mixer (m)
{
}

// The function which picks a strip's control and may return an empty pointer, which leaves that
// strip out. The first control found decides for all: with mute values 0, 1, 0 the new value is 1,
// so all three end up muted; with 1, 0, 0 it is 0.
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
	Temporal::timepos_t const now (_mixer.session ()->audible_sample ());
	for (MixerStrip* ms : _mixer.targets ()) {
		std::shared_ptr<Stripable> s = ms->stripable ();
		std::shared_ptr<AutomationControl> c = s ? which (s) : std::shared_ptr<AutomationControl> ();
		if (!c) {
			continue;
		}
		// The touch begins before the value changes, and at the same position for all controls, as
		// now is read once ahead of the loop.
		c->start_touch (now);
		if (cl->empty ()) {
			val = c->get_value () == 0 ? 1.0 : 0.0;
		}
		cl->push_back (c);
	}
	_mixer.session ()->set_controls (cl, val, ZELT::Controllable::UseGroup);
}

void
MixerActions::solo ()
{
	apply_control_toggle ([] (std::shared_ptr<Stripable> s) -> std::shared_ptr<AutomationControl> {
		std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
		// Only a route can be refused here. A stripable that is not a route leaves r empty and is
		// soloed through its own control.
		if (r && !r->can_solo ()) {
			return std::shared_ptr<AutomationControl> ();
		}
		return s->solo_control ();
	});
}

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
		// A strip that is not a track gives an empty pointer, so a selection that mixes busses and
		// tracks arms the tracks alone.
		return t ? std::static_pointer_cast<AutomationControl> (t->rec_enable_control ()) : std::shared_ptr<AutomationControl> ();
	});
}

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
		if (std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (ms->route ())) {
			rl->push_back (mt);
			onoff = !mt->input_active ();
		}
	}
	_mixer.session ()->set_exclusive_input_active (rl, onoff, flip);
}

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
		// The choice is flipped as a bit, so the other choice stays as it is: with a choice of 2,
		// a current value of 1 becomes 3, and 3 becomes 1 again.
		int const val = (cur & choice) ? (cur & ~choice) : (cur | choice);
		std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
		// When second is set, first is not looked at: the value goes to the routes themselves,
		// without group handling.
		if (second) {
			/* every route of the session */
			std::shared_ptr<RouteList const> all = _mixer.session ()->get_routes ();
			for (std::shared_ptr<Route> const& o : *all) {
				if (o->monitoring_control ()) {
					cl->push_back (o->monitoring_control ());
				}
			}
			_mixer.session ()->set_controls (cl, val, ZELT::Controllable::NoGroup);
		} else {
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

void
MixerActions::gain_step (double db)
{
	/* each gain control once, also where strips share a group */
	std::set<std::shared_ptr<AutomationControl>> done;
	for (MixerStrip* ms : _mixer.targets ()) {
		std::shared_ptr<AutomationControl> c = ms->route ()->gain_control ();
		// insert reports false for a control that was already stepped in this call.
		if (!c || !done.insert (c).second) {
			continue;
		}
		double const now = c->get_value ();
		// Multiplying can't move a gain of 0, so a step up from silence starts at -60 dB (0.001)
		// and a step down stays at 0. Otherwise 0.1 dB turns 1.0 into about 1.0116; the next line
		// caps the result at the control's upper bound.
		double const g = now > 0 ? now * dB_to_coefficient ((float) db) : (db > 0 ? dB_to_coefficient (-60.f) : 0.0);
		c->set_value (std::min ((double) c->upper (), g), ZELT::Controllable::UseGroup);
	}
}

void
MixerActions::step_gain_up ()
{
	gain_step (0.1);
}

void
MixerActions::step_gain_down ()
{
	gain_step (-0.1);
}

void
MixerActions::unity_gain ()
{
	for (MixerStrip* ms : _mixer.targets ()) {
		if (std::shared_ptr<AutomationControl> c = ms->route ()->gain_control ()) {
			c->set_value (1.0, ZELT::Controllable::UseGroup);
		}
	}
}

// op must be a ProcessorBox::ProcessorOperation value, as it is cast without a check. Strips
// without a processor box are passed over.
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
	/* the strips the action is for, not every strip with a selection */
	processor_operation (ProcessorBox::OpDelete);
}

// Each selected processor flips on its own, unlike the control toggles above: one active and one
// inactive processor swap their states.
void
MixerActions::toggle_processors ()
{
	for (MixerStrip* ms : _mixer.targets ()) {
		ProcessorBox* b = ms->processor_box ();
		if (!b) {
			continue;
		}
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

void
MixerActions::select_next_strip ()
{
	if (_mixer.session ()) {
		_mixer.session ()->selection ().select_next_stripable (true, true);
	}
}

void
MixerActions::select_prev_strip ()
{
	if (_mixer.session ()) {
		_mixer.session ()->selection ().select_prev_stripable (true, true);
	}
}
