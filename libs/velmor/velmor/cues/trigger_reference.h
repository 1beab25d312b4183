#pragma once

/* One cue slot named by value: a trigger box, held weakly so that whoever
 * keeps the reference never keeps a removed track's box alive, and the
 * slot's index within it. */

#include <cstdint>
#include <memory>

#include "velmor/cues/trigger.h"

namespace VELMOR {

struct TriggerReference {
	TriggerReference () : slot (0) {}
	TriggerReference (std::shared_ptr<TriggerBox> b, uint32_t s) : box (b), slot (s) {}

	/* the trigger now in the slot; none when the box has gone or has no
	 * such slot */
	TriggerPtr trigger () const;

	std::weak_ptr<TriggerBox> box;
	uint32_t slot;
};

} /* namespace VELMOR */
