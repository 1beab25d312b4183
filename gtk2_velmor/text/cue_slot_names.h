#pragma once

/* The short translated texts the GUI shows for a cue slot's settings: its
 * follow action, launch style and launch quantization, in the slots of the
 * cue grid, the slot properties and the menus of the cue column and the cue
 * masters. */

#include <string>

#include "temporal/bbt_time.h"

#include "velmor/cues/trigger.h"

namespace CueSlotNames {

/* "None", "Stop", "Again", ..., "Jump"; with targets a single jump names its
 * cue ("Jump to: A"), several are "Jump: Multi" */
std::string follow_action_to_string (VELMOR::FollowAction const&, bool with_targets);
/* "Trigger", "Retrigger", "Gate", "Toggle", "Repeat" */
std::string launch_style_to_string (VELMOR::Trigger::LaunchStyle);
/* "None" (negative leading count: bars, or beats with no bars, or ticks
 * with neither), "1 Bar", ..., "1/64"; "???" for another length */
std::string quantize_length_to_string (Temporal::BBT_Offset const&);

} /* namespace CueSlotNames */
