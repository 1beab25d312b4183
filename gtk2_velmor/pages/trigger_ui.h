#pragma once

/* The part of every widget that is bound to one cue slot: the slot's trigger
 * box, held weakly so that a widget never keeps a removed track's box alive,
 * and the slot index within it. */

#include <cstdint>
#include <memory>

#include "zelt/properties.h"
#include "velmor/cues/trigger.h"

namespace VELMOR {

/* One cue slot: a trigger box and a slot index. */
struct TriggerReference {
	TriggerReference () : slot (0) {}
	TriggerReference (std::shared_ptr<TriggerBox> b, uint32_t s) : box (b), slot (s) {}

	std::weak_ptr<TriggerBox> box;
	uint32_t slot;
};

} /* namespace VELMOR */

class TriggerUI
{
public:
	TriggerUI ();
	virtual ~TriggerUI ();

	/* Bind to a slot; the widget is then told once about every property. */
	void set_trigger (VELMOR::TriggerReference);
	VELMOR::TriggerReference trigger_reference () const { return _tref; }

	/* The bound slot's trigger, or none when the box has gone. */
	VELMOR::TriggerPtr trigger () const;

	virtual void on_trigger_set () {}
	virtual void on_trigger_changed (ZELT::PropertyChange const&) = 0;

protected:
	VELMOR::TriggerReference _tref;
};
