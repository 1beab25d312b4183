/*
 * Resolves the reference afresh on each call, holding the box only meanwhile.
 */
#include "velmor/cues/trigger_reference.h"

namespace VELMOR {

TriggerPtr
TriggerReference::trigger () const
{
	std::shared_ptr<TriggerBox> b = box.lock ();
	if (!b) {
		return TriggerPtr ();
	}
	return b->trigger (slot);
}

} /* namespace VELMOR */
