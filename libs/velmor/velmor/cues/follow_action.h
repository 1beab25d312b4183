#pragma once

/* What a cue slot does when its clip has played (its follow count of passes
 * of the clip, or of the follow length): stop, play again, or launch another
 * slot of its box. A jump names its target cues as bits (bit i for cue i);
 * with several targets one of them is picked at random. */

#include <bitset>
#include <cstdint>
#include <string>

namespace VELMOR {

/* What a cue slot does when its clip has played (a plain value): nothing, stop,
 * play again, another slot (next, previous, first, last), or jump to one of the
 * target cues. */
struct FollowAction {
	enum Type {
		None = 0,
		Stop = 1,
		Again = 2,
		ForwardTrigger = 3,
		ReverseTrigger = 4,
		FirstTrigger = 5,
		LastTrigger = 6,
		JumpTrigger = 7
	};

	/* the most targets a jump can name */
	static constexpr size_t max_targets = 64;
	typedef std::bitset<max_targets> Targets;

	Type type;
	Targets targets;

	FollowAction () : type (None) {}
	FollowAction (Type t, Targets const& tg = Targets ()) : type (t), targets (tg) {}
	/* A jump to one cue. */
	static FollowAction jump_to (uint32_t cue);

	/* the action moves to another slot */
	bool is_arrangement () const { return type >= ForwardTrigger; }
	bool operator== (FollowAction const& o) const { return type == o.type && targets == o.targets; }
	bool operator!= (FollowAction const& o) const { return !(*this == o); }

	/* "type targets" as saved with a slot, e.g. "7 0x5" */
	std::string to_string () const;
	/* The action of a saved text; None for text that names no action. */
	static FollowAction from_string (std::string const&);
};

} /* namespace VELMOR */
