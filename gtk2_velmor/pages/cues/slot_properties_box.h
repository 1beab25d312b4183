#pragma once

/* The properties of the selected cue slot, below the grid: the clip's name,
 * file, colour and gain (a MIDI slot's velocity adjustment); how it
 * launches (velocity sense, launch style, quantisation, legato, cue
 * isolation); and what follows it (two follow actions, the probability of
 * the second, the follow count and follow length, in beats of the clip's
 * meter). A MIDI clip's "Send Patches" lets it send its patches, and its
 * "MIDI Patches" (greyed while it may not) opens the clip patch window on
 * it. A follow action's "Multi..." opens the choice of several jump
 * targets, shown then as "Jump: Multi". Each control writes
 * straight into the slot's trigger, and shows again what the trigger holds
 * when it changes, from here or elsewhere. */

#include <memory>
#include <vector>

#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "velmor/cues/follow_action.h"
#include <gtkmm/sizegroup.h>

#include "velmor/session/session_handle.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "pages/trigger_ui.h"

namespace VELMOR {
class Route;
}

class PatchChangeTriggerWindow;

// Made by the selection properties box (which holds it) and shown there for
// the selected slot, on the cue page and in the editor. GUI thread; the
// trigger's settings it writes are read by the engine's process thread.
class SlotPropertiesBox : public Gtk::VBox, public TriggerUI, public VELMOR::SessionHandlePtr
{
public:
	SlotPropertiesBox ();
	~SlotPropertiesBox () override;

	// binds the box to a slot (or to none); the controls show its trigger
	void set_slot (VELMOR::TriggerReference r) { set_trigger (r); }
	// the trigger changed (any thread's change, handed to the GUI thread by
	// TriggerUI): the controls show its values again
	void on_trigger_changed (ZELT::PropertyChange const&) override;
	void on_trigger_set () override;

	/* the controls, as a user finds them */
	Gtk::Label& gain_label () { return _gain_label; }
	// the clip's gain in dB (-20..20), written as a gain coefficient
	Gtk::Adjustment& gain_adjustment () { return _gain_adj; }
	// a MIDI slot's velocity sense, 0..1
	Gtk::Adjustment& velocity_adjustment () { return _velocity_adj; }
	/* "Trigger", "Retrigger", "Gate", "Toggle", "Repeat" */
	VelmorWidgets::VelmorDropdown& launch_style_dropdown () { return _launch_style; }
	/* "4 Bars" down to "1/64", and "None" */
	VelmorWidgets::VelmorDropdown& quantize_dropdown () { return _quantize; }
	/* lamps: a press flips the trigger's setting (the double and triple
	 * presses of a fast click flip nothing), the lamp shows it */
	VelmorWidgets::VelmorButton& legato_button () { return _legato; }
	VelmorWidgets::VelmorButton& isolate_button () { return _isolate; }
	/* the two follow actions: "None", "Stop", "Again", "Reverse",
	 * "Forward", and "Jump" with "Multi..." and a jump to each cue */
	VelmorWidgets::VelmorDropdown& follow_dropdown (int side) { return side ? _follow1 : _follow0; }
	// the chance of the second follow action, 0..100 per cent
	Gtk::Adjustment& probability_adjustment () { return _probability_adj; }
	Gtk::Label& left_probability_label () { return _left_prob; }
	Gtk::Label& right_probability_label () { return _right_prob; }
	// how often the clip plays before it follows, 1..128
	Gtk::Adjustment& follow_count_adjustment () { return _follow_count_adj; }
	VelmorWidgets::VelmorButton& follow_length_button () { return _use_follow_length; }
	// the follow length in whole beats of the clip's meter (1..128); setting it
	// turns "use follow length" on
	Gtk::Adjustment& follow_length_adjustment () { return _follow_length_adj; }
	/* shown for a MIDI clip: the patch window on it (greyed while the clip
	 * may not send its patches), and whether it may */
	VelmorWidgets::VelmorButton& load_button () { return _load; }
	VelmorWidgets::VelmorButton& patches_button () { return _patches; }
	VelmorWidgets::VelmorButton& send_patches_button () { return _send_patches; }
	/* its lamp shows the clip's colour; a click chooses another */
	VelmorWidgets::VelmorButton& color_button () { return _color; }
	// Shows the clip patch window on the slot's MIDI clip; nothing for audio.
	void patch_button_clicked ();
	/* none until a MIDI slot is first bound */
	PatchChangeTriggerWindow* patch_window () const { return _patch_window.get (); }
	/* the follow controls greyed while the first follow action is "None" */
	std::vector<Gtk::Widget*> follow_controls ();

	/* the follow actions the dropdowns offer at their top, in their order
	 * (their "Jump" holds "Multi...", the jump targets' dialog, then a jump
	 * to each cue); a dropdown reads as its action does, "Jump: Multi"
	 * while it jumps to several cues */
	static std::vector<VELMOR::FollowAction> follow_choices ();

private:
	// set while the controls show the trigger's values: their changes are not
	// written back
	bool _updating = false;
	Gtk::Table _table;
	VelmorWidgets::Frame _clip_frame, _launch_frame, _follow_frame;
	Gtk::Table _clip_table, _launch_table, _follow_table;
	VelmorWidgets::VelmorButton _load;
	Gtk::Label _color_label;
	VelmorWidgets::VelmorButton _color;
	VelmorWidgets::VelmorButton _send_patches;
	VelmorWidgets::VelmorButton _patches;
	std::unique_ptr<PatchChangeTriggerWindow> _patch_window;
	Gtk::Label _gain_label;
	Gtk::Adjustment _gain_adj;
	Gtk::SpinButton _gain;
	Gtk::Adjustment _velocity_adj;
	Gtk::HScale _velocity;
	VelmorWidgets::VelmorDropdown _launch_style;
	VelmorWidgets::VelmorDropdown _quantize;
	VelmorWidgets::VelmorButton _legato;
	VelmorWidgets::VelmorButton _isolate;
	VelmorWidgets::VelmorDropdown _follow0;
	VelmorWidgets::VelmorDropdown _follow1;
	Gtk::Label _left_prob, _right_prob;
	Gtk::Adjustment _probability_adj;
	Gtk::HScale _probability;
	Gtk::Label _count_label;
	Gtk::Adjustment _follow_count_adj;
	Gtk::SpinButton _follow_count;
	VelmorWidgets::VelmorButton _use_follow_length;
	Gtk::Label _length_label;
	Gtk::Adjustment _follow_length_adj;
	Gtk::SpinButton _follow_length;
	Gtk::Label _beats_label;
	/* the name, Load, the colour, the velocity slider and the follow count
	 * at one height */
	Glib::RefPtr<Gtk::SizeGroup> _size_group;

	void update_sensitivity ();
	/* a follow dropdown showing an action */
	void show_follow (VelmorWidgets::VelmorDropdown&, VELMOR::FollowAction const&);
	/* a follow dropdown's menu, for the first action (0) or the second */
	void fill_follow_menu (VelmorWidgets::VelmorDropdown&, int side);
	/* the route that owns the slot's box (none when it is not a route) */
	std::shared_ptr<VELMOR::Route> slot_route () const;
	void reset_patch_window ();
	// beats per bar of the meter at the clip's start
	int divisions_per_bar () const;
	void set_follow_action (VELMOR::FollowAction const&, int side);
	void follow_length_changed ();
	/* a lamp that flips one of the trigger's settings on a single press */
	void flip_on_press (VelmorWidgets::VelmorButton&, std::function<void (VELMOR::Trigger&)> flip);
};
