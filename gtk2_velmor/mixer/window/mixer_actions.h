#pragma once

/* MixerActions: what the "Mixer" actions do to the mixer's selected strips
 * (`Mixer_UI::targets`): solo, mute and record toggles through the route
 * groups, gain steps, MIDI input, monitoring choices, the processor
 * operations on each strip's processor list, A/B of the plug-ins, and the
 * session selection's next and previous strip; it registers them with the
 * mixer's other actions. It owns nothing: the strips
 * and the selection stay the mixer's. GUI thread only. */

#include <functional>
#include <set>
#include <vector>
#include <memory>

#include "velmor/util/types.h"

namespace VELMOR {
class AutomationControl;
class Stripable;
}

class Mixer_UI;

/* One for the mixer's life, made in the Mixer_UI constructor, which calls
 * register_actions () once. Each action acts on the mixer's targets (the
 * selected strips) at the moment it fires. */
class MixerActions
{
public:
	explicit MixerActions (Mixer_UI&);

	/* the "Mixer" action group: these actions, the section switches, the
	 * scene slots' store, recall and clear, and the panes' toggles (all
	 * shown at first) */
	void register_actions ();

	/* The first target with the control decides the new state (off when
	 * on, else on) for all targets; the engine applies each route's
	 * group. Routes that cannot solo, and for record those that are no
	 * tracks, are left out. */
	void solo ();
	void mute ();
	void rec_enable ();
	/* a tenth of a dB up or down on each gain control of the targets and
	 * of their gain-sharing groups, each once, from its own level */
	void step_gain_up ();
	void step_gain_down ();
	void unity_gain ();
	void copy_processors ();
	void cut_processors ();
	void paste_processors ();
	void delete_processors ();
	void select_all_processors ();
	/* flips each selected processor on or off */
	void toggle_processors ();
	void ab_plugins ();
	void select_next_strip ();
	void select_prev_strip ();
	/* see Mixer_UI::toggle_midi_input_active, toggle_monitor_action */
	void toggle_midi_input_active (bool flip_others);
	void toggle_monitor_action (VELMOR::MonitorChoice, bool first, bool second);

private:
	Mixer_UI& _mixer;
	/* one new state for all targets, decided by the first control found */
	/* the stripables of the selected strips in the mixer's order, then
	 * those of the selected VCA masters */
	std::vector<std::shared_ptr<VELMOR::Stripable>> target_stripables () const;
	void apply_control_toggle (std::function<std::shared_ptr<VELMOR::AutomationControl> (std::shared_ptr<VELMOR::Stripable>)>);
	/* the gain controls of the targets (not VCA masters) with those of
	 * their gain-sharing groups, each once */
	std::set<std::shared_ptr<VELMOR::AutomationControl>> selected_gaincontrols () const;
	void gain_step (double db);
	void processor_operation (int);
};
