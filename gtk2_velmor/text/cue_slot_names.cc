#include "zelt/compose.h"

#include "velmor/cues/trigger.h"

#include "text/cue_slot_names.h"
#include "text/i18n.h"

using namespace VELMOR;
using ZELT::string_compose;

std::string
CueSlotNames::follow_action_to_string (FollowAction const& fa, bool with_targets)
{
	switch (fa.type) {
	case FollowAction::None:
		return _("None");
	case FollowAction::Stop:
		return _("Stop");
	case FollowAction::Again:
		return _("Again");
	case FollowAction::ForwardTrigger:
		return _("Forward");
	case FollowAction::ReverseTrigger:
		return _("Reverse");
	case FollowAction::FirstTrigger:
		return _("First");
	case FollowAction::LastTrigger:
		return _("Last");
	default:
		break;
	}
	if (!with_targets) {
		return _("Jump");
	}
	if (fa.targets.count () == 1) {
		for (size_t i = 0; i < FollowAction::max_targets; ++i) {
			if (fa.targets.test (i)) {
				// The index found may lie beyond the slots of one box, and such a target has no
				// cue to name, so the result is empty.
				return i < TriggerBox::default_triggers_per_box ? string_compose (_("Jump to: %1"), cue_marker_name ((int32_t) i)) : std::string ();
			}
		}
	}
	return _("Jump: Multi");
}

std::string
CueSlotNames::launch_style_to_string (Trigger::LaunchStyle ls)
{
	switch (ls) {
	case Trigger::OneShot:
		return _("Trigger");
	case Trigger::ReTrigger:
		return _("Retrigger");
	case Trigger::Gate:
		return _("Gate");
	case Trigger::Toggle:
		return _("Toggle");
	case Trigger::Repeat:
		return _("Repeat");
	}
	return std::string ();
}

std::string
CueSlotNames::quantize_length_to_string (Temporal::BBT_Offset const& q)
{
	/* a negative count in the leading unit means no quantization */
	if (q.bars < 0 || (q.bars == 0 && q.beats < 0) || (q.bars == 0 && q.beats == 0 && q.ticks < 0)) {
		return _("None");
	}
	if (q.beats == 0 && q.ticks == 0) {
		switch (q.bars) {
		case 1:
			return _("1 Bar");
		case 2:
			return _("2 Bars");
		case 4:
			return _("4 Bars");
		default:
			break;
		}
	}
	if (q.bars == 0 && q.ticks == 0) {
		switch (q.beats) {
		case 4:
			return _("Whole");
		case 2:
			return _("1/2");
		case 1:
			return _("1/4");
		default:
			break;
		}
	}
	// One beat is the "1/4" above, and each text here halves the ticks of the one before: 960,
	// 480, 240, 120.
	if (q.bars == 0 && q.beats == 0) {
		switch (q.ticks) {
		case 960:
			return _("1/8");
		case 480:
			return _("1/16");
		case 240:
			return _("1/32");
		case 120:
			return _("1/64");
		default:
			break;
		}
	}
	return "???";
}
