/*
 * Builds three frames of controls for one cue slot and keeps them in step with its trigger in both
 * directions. A user's change runs a handler that writes to the trigger; the trigger's change
 * notice reaches on_trigger_changed, which sets the controls again. Setting an adjustment emits
 * the same signal as a user's drag, so _updating is raised during that refresh and the writing
 * handlers hold back. The constructor wires everything once with no slot bound, so the handlers
 * look up trigger() when they run and do nothing if it is null. The patch window is made on first
 * need and rebound to later MIDI clips.
 */
#include <cmath>

#include <gtkmm/window.h>

#include "zelt/compose.h"

#include "temporal/tempo_map.h"

#include "zedor2ezu/utils.h"

#include "velmor/cues/midi_trigger.h"
#include "velmor/cues/trigger.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "text/cue_slot_names.h"
#include "text/i18n.h"
#include "midi/patch_change_trigger_window.h"
#include "pages/cues/slot_properties_box.h"
#include "pages/cues/trigger_entry.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {

// Bars, beats and ticks, longest first; the dropdown keeps this order. The last entry, with its
// negative bar count, is the one that reads "None".
const Temporal::BBT_Offset quantize_choices[] = { { 4, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 0, 2, 0 }, { 0, 1, 0 }, { 0, 0, 960 }, { 0, 0, 480 }, { 0, 0, 240 }, { 0, 0, 120 }, { -1, 0, 0 } };

// Right-aligned, so the text ends next to its control; managed, so the table it is attached to
// frees it.
Gtk::Label*
row_label (std::string const& text)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
	l->set_alignment (1.0, 0.5);
	return l;
}

} // namespace

// Feeds both the menu entries and the width texts in fill_follow_menu, so an action added here
// gets both. Jumps are absent because they need a target and have a submenu of their own.
std::vector<FollowAction>
SlotPropertiesBox::follow_choices ()
{
	return { FollowAction (FollowAction::None), FollowAction (FollowAction::Stop), FollowAction (FollowAction::Again), FollowAction (FollowAction::ReverseTrigger),
		     FollowAction (FollowAction::ForwardTrigger) };
}

// Members are built in the order the header declares them, whatever the order of this list, so
// each adjustment has to stay declared ahead of the spin button or slider that takes it. GTK
// clamps an adjustment to the limits given here, which makes them the range a user can write to
// the trigger.
SlotPropertiesBox::SlotPropertiesBox ()
	: _table (3, 1)
	, _clip_frame (0, false)
	, _launch_frame (0, false)
	, _follow_frame (0, false)
	, _load (_("Load"))
	, _color_label (_("Color:"))
	, _color (VelmorWidgets::VelmorButton::Element (VelmorWidgets::VelmorButton::just_led_default_elements | 0x18))
	, _send_patches (_("Send Patches"), VelmorWidgets::VelmorButton::led_default_elements)
	, _patches (_("MIDI Patches"))
	, _gain_adj (0, -20, 20, 1, 3, 0)
	, _gain (_gain_adj, 0, 1)
	, _velocity_adj (1, 0, 1, 0.01, 0.1, 0)
	, _velocity (_velocity_adj)
	, _legato (_("Legato"), VelmorWidgets::VelmorButton::led_default_elements)
	, _isolate (_("Isolate"), VelmorWidgets::VelmorButton::led_default_elements)
	, _probability_adj (0, 0, 100, 2, 5, 0)
	, _probability (_probability_adj)
	, _count_label (_("Follow Count:"))
	, _follow_count_adj (1, 1, 128, 1, 4, 0)
	, _follow_count (_follow_count_adj, 0, 0)
	, _length_label (_("Follow Length:"))
	, _follow_length_adj (1, 1, 128, 1, 4, 0)
	, _follow_length (_follow_length_adj, 0, 0)
	, _beats_label (_("(beats)"))
{
	set_name ("SlotPropertiesBox");
	_table.set_spacings (8);
	for (auto const& f : std::vector<std::pair<VelmorWidgets::Frame*, std::string>> {
	             { &_clip_frame, _("Clip Properties") }, { &_launch_frame, _("Launch Options") }, { &_follow_frame, _("Follow Options") } }) {
		f.first->set_label (f.second);
		f.first->set_name ("EditorDark");
		f.first->set_edge_color (0x000000ff);
	}
	_clip_frame.add (_clip_table);
	_launch_frame.add (_launch_table);
	_follow_frame.add (_follow_table);
	_table.attach (_clip_frame, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL | Gtk::SHRINK);
	_table.attach (_launch_frame, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL | Gtk::SHRINK);
	_table.attach (_follow_frame, 0, 1, 2, 3, Gtk::FILL, Gtk::FILL | Gtk::SHRINK);
	pack_start (_table, true, true);

	/* the clip */
	_clip_table.set_spacings (4);
	_clip_table.set_border_width (8);
	/* the name: a double click renames the clip in place */
	_name_label.set_name ("TrackNameEditor");
	_name_label.set_alignment (0.0, 0.5);
	_name_label.set_padding (4, 0);
	_name_label.set_width_chars (24);
	_name_box.add_events (Gdk::BUTTON_PRESS_MASK);
	_name_box.signal_button_press_event ().connect (sigc::mem_fun (*this, &TriggerUI::namebox_button_press), false);
	_name_frame.set_border_width (0);
	_name_frame.set_tooltip_text (_("Double-click to rename this clip"));
	_clip_table.attach (_name_frame, 0, 6, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK);
	_clip_table.attach (_load, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	_clip_table.attach (_color_label, 1, 2, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_clip_table.attach (_color, 2, 3, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	_clip_table.attach (_gain_label, 3, 5, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_clip_table.attach (_gain, 5, 6, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_clip_table.attach (_send_patches, 0, 3, 2, 3, Gtk::FILL, Gtk::SHRINK);
	_clip_table.attach (_patches, 3, 6, 2, 3, Gtk::FILL, Gtk::SHRINK);
	/* the look the slot's controls share */
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_velocity, &_probability, &_follow0, &_follow1, &_launch_style, &_quantize, &_load, &_color, &_patches, &_send_patches }) {
		w->set_name ("FollowAction");
	}
	_color.set_size_request (24, 16);
	/* the lamp is lit: it shows the clip's colour */
	_color.set_active (true);
	_send_patches.set_tooltip_text (_("Allow this slot to send MIDI patches to a synth"));
	_patches.set_tooltip_text (_("View and edit the programs (patches) that this MIDI clip will send to a synth"));
	_gain.set_can_focus (false);
	_load.set_tooltip_text (_("Load a new file into this slot"));
	_color.set_tooltip_text (_("Pick a color for this clip"));
	_gain.set_tooltip_text (_("Adjust audio gain (or MIDI velocity) for this slot"));

	/* launching */
	_launch_table.set_spacings (2);
	_launch_table.set_border_width (8);
	_velocity.set_draw_value (false);
	_velocity.set_tooltip_text (_("MIDI Velocity Sensitivity for clip's volume"));
	// Walks the enum by number, so the styles from OneShot to Repeat must stay contiguous. Each
	// entry captures its own copy of ls, as the loop variable is gone by the time an entry is
	// picked.
	for (int i = Trigger::OneShot; i <= Trigger::Repeat; ++i) {
		const Trigger::LaunchStyle ls = (Trigger::LaunchStyle) i;
		_launch_style.add_menu_elem (CueSlotNames::launch_style_to_string (ls), [this, ls] () {
			if (TriggerPtr t = _updating ? TriggerPtr () : trigger ()) {
				t->set_launch_style (ls);
			}
		});
	}
	_launch_style.set_sizing_from_items ();
	_launch_style.set_tooltip_text (_("Set the behavior of this clip's launch button"));
	// The trigger stores the offset, not the text; on_trigger_changed turns it back into text with
	// the same function, so the menu and the dropdown's reading agree.
	for (Temporal::BBT_Offset const& q : quantize_choices) {
		_quantize.add_menu_elem (CueSlotNames::quantize_length_to_string (q), [this, q] () {
			if (TriggerPtr t = _updating ? TriggerPtr () : trigger ()) {
				t->set_quantization (q);
			}
		});
	}
	_quantize.set_sizing_from_items ();
	_quantize.set_tooltip_text (_("Clip will wait until the timeline passes this boundary before it triggers"));
	_legato.set_tooltip_text (_("If selected, this clip can 'take over' playback in the playback position of the prior clip"));
	_isolate.set_tooltip_text (_("If selected, this slot will not respond to Cue events (either starting or stopping)"));
	int row = 0;
	for (auto const& p : std::vector<std::pair<std::string, Gtk::Widget*>> {
	             { _("Velocity Sense:"), &_velocity }, { _("Launch Style:"), &_launch_style }, { _("Launch Quantize:"), &_quantize }, { _("Legato:"), &_legato }, { _("Cue Isolate:"), &_isolate } }) {
		_launch_table.attach (*row_label (p.first), 0, 1, row, row + 1, Gtk::FILL, Gtk::SHRINK);
		_launch_table.attach (*p.second, 1, 3, row, row + 1, Gtk::FILL, Gtk::SHRINK);
		++row;
	}

	/* following */
	_follow_table.set_spacings (2);
	_follow_table.set_border_width (8);
	// Both dropdowns get the same menu and differ only in the side their entries write to. They
	// show a default action until a trigger is bound.
	for (int side = 0; side < 2; ++side) {
		VelmorWidgets::VelmorDropdown& d = side ? _follow1 : _follow0;
		fill_follow_menu (d, side);
		show_follow (d, FollowAction ());
		d.set_tooltip_text (_("Select an action that will occur when this clip ends"));
	}
	_follow_table.attach (_follow0, 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	_follow_table.attach (_follow1, 1, 3, 0, 1, Gtk::FILL, Gtk::SHRINK);
	_left_prob.set_alignment (0.0, 0.5);
	_right_prob.set_alignment (1.0, 0.5);
	/* as wide as their widest texts: the slider below does not move as the share changes */
	Zedor2ezu::set_size_request_to_display_given_text (_left_prob, "100% Left ", 12, 0);
	Zedor2ezu::set_size_request_to_display_given_text (_right_prob, "100% Right", 12, 0);
	_follow_table.attach (_left_prob, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_follow_table.attach (_right_prob, 1, 3, 1, 2, Gtk::FILL, Gtk::SHRINK);
	_probability.set_draw_value (false);
	_probability.set_tooltip_text (_("Probability for the Left vs Right Follow-Action to be activated"));
	_follow_table.attach (_probability, 0, 3, 2, 3, Gtk::FILL, Gtk::SHRINK);
	_count_label.set_alignment (1.0, 0.5);
	_follow_table.attach (_count_label, 0, 1, 3, 4, Gtk::FILL, Gtk::SHRINK);
	_follow_table.attach (_follow_count, 1, 2, 3, 4, Gtk::SHRINK, Gtk::SHRINK);
	_follow_count.set_can_focus (false);
	_follow_count.set_tooltip_text (_("Number of times to repeat this clip's Follow Length before triggering the Follow-Action"));
	Gtk::HBox* length = Gtk::manage (new Gtk::HBox (false, 2));
	_length_label.set_alignment (1.0, 0.5);
	length->pack_start (_use_follow_length, false, false);
	length->pack_start (_length_label, false, false);
	_follow_table.attach (*length, 0, 1, 4, 5, Gtk::FILL, Gtk::SHRINK);
	_follow_table.attach (_follow_length, 1, 2, 4, 5, Gtk::SHRINK, Gtk::SHRINK);
	_follow_table.attach (_beats_label, 2, 3, 4, 5, Gtk::SHRINK, Gtk::SHRINK);
	_follow_length.set_can_focus (false);
	_use_follow_length.set_tooltip_text (_("Click to use the Follow Length instead of the Clip Length"));
	_follow_length.set_tooltip_text (_("When enabled, the Follow Length is used instead of Clip Length"));

	_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &_name_frame, &_load, &_color, &_velocity, &_follow_count }) {
		_size_group->add_widget (*w);
	}

	/* every control writes into the trigger; none while it shows the trigger */
	_gain_adj.signal_value_changed ().connect ([this] () {
		TriggerPtr t = trigger ();
		if (_updating || !t) {
			return;
		}
		const double db = _gain_adj.get_value ();
		// Decibels to an amplitude factor, the inverse of the conversion in on_trigger_changed: 20
		// dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
		t->set_gain (db > -318.8 ? (gain_t) pow (10.0, db * 0.05) : 0.f);
	});
	_velocity_adj.signal_value_changed ().connect ([this] () {
		if (TriggerPtr t = _updating ? TriggerPtr () : trigger ()) {
			t->set_velocity_effect ((float) _velocity_adj.get_value ());
		}
	});
	flip_on_press (_legato, [] (Trigger& t) { t.set_legato (!t.legato ()); });
	flip_on_press (_isolate, [] (Trigger& t) { t.set_cue_isolated (!t.cue_isolated ()); });
	_probability_adj.signal_value_changed ().connect ([this] () {
		if (TriggerPtr t = _updating ? TriggerPtr () : trigger ()) {
			// The cast drops any fraction: a slider at 34.6 stores 34, and 34 is what a refresh
			// then shows.
			t->set_follow_action_probability ((int) _probability_adj.get_value ());
		}
	});
	_follow_count_adj.signal_value_changed ().connect ([this] () {
		if (TriggerPtr t = _updating ? TriggerPtr () : trigger ()) {
			t->set_follow_count ((uint32_t) _follow_count_adj.get_value ());
		}
	});
	flip_on_press (_use_follow_length, [] (Trigger& t) { t.set_use_follow_length (!t.use_follow_length ()); });
	_follow_length_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &SlotPropertiesBox::follow_length_changed));
	_load.signal_clicked.connect ([this] () {
		if (trigger ()) {
			TriggerEntry::choose_sample_for (_session, trigger_reference (), false);
		}
	});
	_color.signal_clicked.connect ([this] () {
		if (trigger ()) {
			// While the box sits in no window, get_toplevel returns some other widget and the cast
			// passes null as the parent.
			choose_color (dynamic_cast<Gtk::Window*> (get_toplevel ()));
		}
	});
	flip_on_press (_send_patches, [] (Trigger& t) {
		// Only a MIDI trigger has this setting; for another kind the cast gives null and the press
		// changes nothing.
		if (VELMOR::MIDITrigger* mt = dynamic_cast<VELMOR::MIDITrigger*> (&t)) {
			mt->set_allow_patch_changes (!mt->allow_patch_changes ());
		}
	});
	_patches.signal_clicked.connect (sigc::mem_fun (*this, &SlotPropertiesBox::patch_button_clicked));
	show_all ();
	// Comes after the box's own show_all. From here on, a show_all on a container passes these two
	// by, so an audio slot does not reveal them; on_trigger_set alone shows them.
	for (Gtk::Widget* w : { (Gtk::Widget*) &_patches, (Gtk::Widget*) &_send_patches }) {
		w->set_no_show_all (true);
		w->hide ();
	}
	// No trigger is bound yet, so this greys the follow controls from the start.
	update_sensitivity ();
}

// Defined here although empty: the header only declares PatchChangeTriggerWindow, and the
// unique_ptr needs the complete type to delete it.
SlotPropertiesBox::~SlotPropertiesBox ()
{
}

// Leaves the lamp itself alone. The flip changes the trigger, and on_trigger_changed then lights
// the lamp from the stored value, so lamp and setting cannot drift apart through a press.
void
SlotPropertiesBox::flip_on_press (VelmorWidgets::VelmorButton& b, std::function<void (Trigger&)> flip)
{
	/* the press alone: the double and triple presses the toolkit adds for
	 * a fast click would flip the setting back and forth again */
	b.signal_button_press_event ().connect (
	        [this, flip] (GdkEventButton* ev) {
		        TriggerPtr t = _updating ? TriggerPtr () : trigger ();
		        if (!t || ev->type != GDK_BUTTON_PRESS) {
			        return false;
		        }
		        flip (*t);
		        // The handler is connected ahead of the button's own, so true ends the press here;
		        // events it does not take return false and go on to the button.
		        return true;
	        },
	        false);
}

// Goes from the trigger to its box, from the box to its owner's id, and from the id to the
// session's object. A missing trigger, session or owner gives an empty pointer, as does an owner
// that is not a route.
std::shared_ptr<VELMOR::Route>
SlotPropertiesBox::slot_route () const
{
	TriggerPtr t = trigger ();
	if (!t || !_session || !t->box ().owner ()) {
		return std::shared_ptr<VELMOR::Route> ();
	}
	return std::dynamic_pointer_cast<VELMOR::Route> (_session->stripable_by_id (t->box ().owner ()->id ()));
}

// Makes the window on the first call and points it at the current clip and its route on each call
// for a MIDI slot. It does not present the window, so a change of slot can rebind it without
// raising it.
void
SlotPropertiesBox::reset_patch_window ()
{
	std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ());
	if (!mt) {
		return;
	}
	if (!_patch_window) {
		_patch_window.reset (new PatchChangeTriggerWindow);
	}
	_patch_window->reset (slot_route (), mt);
}

void
SlotPropertiesBox::patch_button_clicked ()
{
	if (!std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ())) {
		return;
	}
	// Bound before it is presented, so it comes up on the current clip. This also creates the
	// window if there is none, which makes the next line's dereference valid.
	reset_patch_window ();
	_patch_window->present ();
}

void
SlotPropertiesBox::on_trigger_set ()
{
	// The cast is empty for an audio clip and for no trigger at all, so both cases hide the patch
	// buttons.
	if (std::dynamic_pointer_cast<VELMOR::MIDITrigger> (trigger ())) {
		/* the window, once made, follows the slot shown */
		if (_patch_window) {
			reset_patch_window ();
		}
		_patches.show ();
		_send_patches.show ();
	} else {
		_patches.hide ();
		_send_patches.hide ();
	}
}

// Used both to split a beat count into bars and to join it again, so the two directions agree as
// long as the meter does. Falls back to 4 if there is no tempo map.
int
SlotPropertiesBox::divisions_per_bar () const
{
	/* the clip's own meter (the timeline's, unless it is stretched to a
	 * tempo of its own) */
	TriggerPtr t = trigger ();
	Temporal::TempoMap::SharedPtr tm = t ? t->tempo_map () : Temporal::TempoMap::use ();
	return tm ? tm->meter_at (Temporal::superclock_t (0)).divisions_per_bar () : 4;
}

// Entries capture side and their action by value, since they outlive this call. Menu entries use
// the form made with false; the dropdown's own text uses the form made with true, as in
// show_follow, so the width texts are built with true as well.
void
SlotPropertiesBox::fill_follow_menu (VelmorWidgets::VelmorDropdown& d, int side)
{
	using namespace Gtk::Menu_Helpers;
	for (FollowAction const& fa : follow_choices ()) {
		d.add_menu_elem (CueSlotNames::follow_action_to_string (fa, false), [this, fa, side] () { set_follow_action (fa, side); });
	}
	Gtk::Menu& jump = d.add_submenu (_("Jump"));
	/* the targets are chosen in their dialog, which sets them as they are clicked */
	jump.items ().push_back (MenuElem (_("Multi..."), [this, side] () {
		if (!_updating && trigger ()) {
			TriggerEntry::edit_jump (trigger_reference (), side != 0);
		}
	}));
	// Targets are counted from 0, and the same index gives both the cue's name and the jump.
	for (uint32_t i = 0; i < TriggerBox::default_triggers_per_box; ++i) {
		jump.items ().push_back (MenuElem (cue_marker_name ((int32_t) i), [this, i, side] () { set_follow_action (FollowAction::jump_to (i), side); }));
	}
	/* as wide as the longest it reads */
	std::vector<std::string> texts;
	for (FollowAction const& fa : follow_choices ()) {
		texts.push_back (CueSlotNames::follow_action_to_string (fa, true));
	}
	for (uint32_t i = 0; i < TriggerBox::default_triggers_per_box; ++i) {
		texts.push_back (CueSlotNames::follow_action_to_string (FollowAction::jump_to (i), true));
	}
	texts.push_back (CueSlotNames::follow_action_to_string (FollowAction (FollowAction::JumpTrigger), true));
	d.set_sizing_texts (texts);
}

// A side of 0 writes the first action, any other value the second. The dropdown's text is left to
// on_trigger_changed, which reads back what the trigger holds.
void
SlotPropertiesBox::set_follow_action (FollowAction const& fa, int side)
{
	TriggerPtr t = trigger ();
	if (_updating || !t) {
		return;
	}
	if (side) {
		t->set_follow_action1 (fa);
	} else {
		t->set_follow_action0 (fa);
	}
}

void
SlotPropertiesBox::follow_length_changed ()
{
	TriggerPtr t = trigger ();
	if (_updating || !t) {
		return;
	}
	/* whole beats, as bars and beats of the meter */
	const int n = (int) _follow_length_adj.get_value ();
	const int d = divisions_per_bar ();
	// In a meter of 4, 7 beats become 1 bar and 3 beats, and on_trigger_changed turns them back
	// into 1 * 4 + 3 = 7. The test on d avoids a division by zero by keeping the whole count as
	// beats.
	t->set_follow_length (d > 0 ? Temporal::BBT_Offset (n / d, n % d, 0) : Temporal::BBT_Offset (0, n, 0));
	// Choosing a length implies wanting it used. During a refresh the early return above prevents
	// this, so merely showing a slot does not switch the setting on.
	t->set_use_follow_length (true);
}

std::vector<Gtk::Widget*>
SlotPropertiesBox::follow_controls ()
{
	return { &_follow1, &_follow_count, &_follow_length, &_use_follow_length, &_probability, &_left_prob, &_right_prob, &_beats_label, &_count_label, &_length_label };
}

void
SlotPropertiesBox::show_follow (VelmorWidgets::VelmorDropdown& d, FollowAction const& fa)
{
	d.set_text (CueSlotNames::follow_action_to_string (fa, true));
}

// The second action, count, length and probability matter only if the first action is something
// other than None. The first dropdown is not among the greyed controls, so it can always be used
// to bring them back.
void
SlotPropertiesBox::update_sensitivity ()
{
	TriggerPtr t = trigger ();
	const bool follows = t && t->follow_action0 ().type != FollowAction::None;
	for (Gtk::Widget* w : follow_controls ()) {
		w->set_sensitive (follows);
	}
}

// An empty change means everything, as when a slot is shown afresh; otherwise only the controls
// whose properties are named are set. New properties need a branch here, or their control will not
// follow changes made elsewhere.
void
SlotPropertiesBox::on_trigger_changed (ZELT::PropertyChange const& what)
{
	TriggerPtr t = trigger ();
	if (!t) {
		return;
	}
	const bool all = what.empty ();
	auto has = [&] (ZELT::PropertyID id) { return all || what.contains (id); };
	// Must be up before the first control is set and stay up to the end. Without it, values
	// rounded or clamped by a control would be written back over the trigger's own.
	_updating = true;
	if (has (Properties::name.property_id) || has (Properties::clip.property_id)) {
		_name_label.set_text (t->name ());
	}
	// Covers a new clip arriving in the slot already shown; binding another slot is handled by
	// on_trigger_set. It only rebinds a window that exists, so loading a clip does not create one.
	if (!all && what.contains (Properties::clip.property_id) && _patch_window) {
		/* another clip: its channels and patches */
		reset_patch_window ();
	}
	if (has (Properties::gain.property_id)) {
		// A factor of 0.5 shows as about -6 dB. Silence becomes minus infinity, which the
		// adjustment clamps to -20; as _updating is set, that -20 is not written back and the clip
		// stays silent.
		const double db = t->gain () < 1e-15 ? -INFINITY : 20.0 * log10 (t->gain ());
		if (_gain_adj.get_value () != db) {
			_gain_adj.set_value (db);
		}
	}
	// Depends on the box's data type and not on a property, so it is set on every refresh.
	_gain_label.set_text (t->box ().data_type () == DataType::MIDI ? _("Velocity Adj:") : _("Gain (dB):"));
	if (has (Properties::quantization.property_id)) {
		_quantize.set_text (CueSlotNames::quantize_length_to_string (t->quantization ()));
	}
	if (has (Properties::follow_count.property_id)) {
		_follow_count_adj.set_value (t->follow_count ());
	}
	// The meter counts too, because the length is stored in bars and beats but shown in beats: 2
	// bars read 8 in a meter of 4 and 6 in a meter of 3. Ticks are not shown.
	if (has (Properties::follow_length.property_id) || has (Properties::tempo_meter.property_id)) {
		const Temporal::BBT_Offset fl = t->follow_length ();
		_follow_length_adj.set_value (fl.bars * divisions_per_bar () + fl.beats);
	}
	if (has (Properties::use_follow_length.property_id)) {
		_use_follow_length.set_active (t->use_follow_length ());
	}
	if (has (Properties::legato.property_id)) {
		_legato.set_active (t->legato ());
	}
	if (has (Properties::cue_isolated.property_id)) {
		_isolate.set_active (t->cue_isolated ());
	}
	if (has (Properties::launch_style.property_id)) {
		_launch_style.set_text (CueSlotNames::launch_style_to_string (t->launch_style ()));
	}
	if (has (Properties::follow_action0.property_id)) {
		show_follow (_follow0, t->follow_action0 ());
		// The first action decides whether the other follow controls are usable, so their greying
		// is renewed with it.
		update_sensitivity ();
	}
	if (has (Properties::follow_action1.property_id)) {
		show_follow (_follow1, t->follow_action1 ());
	}
	if (has (Properties::allow_patch_changes.property_id)) {
		std::shared_ptr<VELMOR::MIDITrigger> mt = std::dynamic_pointer_cast<VELMOR::MIDITrigger> (t);
		// False for an audio clip as well, so the lamp is dark and the patch button greyed there;
		// the button needs the permission that the lamp shows.
		const bool allowed = mt && mt->allow_patch_changes ();
		_send_patches.set_active (allowed);
		_patches.set_sensitive (allowed);
	}
	if (has (Properties::color.property_id)) {
		_color.set_custom_led_color (t->color (), true);
	}
	if (has (Properties::velocity_effect.property_id)) {
		_velocity_adj.set_value (t->velocity_effect ());
	}
	if (has (Properties::follow_action_probability.property_id)) {
		const int p = t->follow_action_probability ();
		_probability_adj.set_value (p);
		// The stored number is the right-hand share: 30 reads "70% Left" and "30% Right". In the
		// format, %1 is the number and %% a literal percent sign.
		_left_prob.set_text (string_compose (_("%1%% Left"), 100 - p));
		_right_prob.set_text (string_compose (_("%1%% Right"), p));
	}
	_updating = false;
}
