/*
 * Builds jump actions and converts follow actions to the text from_string reads back.
 */
#include "velmor/cues/follow_action.h"

#include <cstdio>
#include <cstdlib>

using namespace VELMOR;

FollowAction
FollowAction::jump_to (uint32_t cue)
{
	FollowAction fa (JumpTrigger);
	// bitset::set throws beyond its size, so cue 64 gives a jump without targets.
	if (cue < max_targets) {
		fa.targets.set (cue);
	}
	return fa;
}

std::string
FollowAction::to_string () const
{
	char buf[64];
	snprintf (buf, sizeof (buf), "%d 0x%llx", (int) type, (unsigned long long) targets.to_ullong ());
	return buf;
}

FollowAction
FollowAction::from_string (std::string const& s)
{
	char* end = nullptr;
	const long t = strtol (s.c_str (), &end, 10);
	if (end == s.c_str () || t < None || t > JumpTrigger) {
		return FollowAction ();
	}
	FollowAction fa ((Type) t);
	while (*end == ' ') {
		++end;
	}
	if (*end) {
		// Base 0 accepts the 0x prefix: "7 0x5" targets cues 0 and 2.
		fa.targets = Targets (strtoull (end, nullptr, 0));
	}
	return fa;
}
