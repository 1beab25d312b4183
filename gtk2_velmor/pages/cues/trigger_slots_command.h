#pragma once

/* One undo step over cue slots: their settings and clips as they were
 * before a change and as they are after it. Made before the change, told
 * when the change is done, then handed to the session's history. */

#include <memory>
#include <string>
#include <vector>

#include "zelt/command.h"

#include "velmor/cues/trigger_reference.h"

class XMLNode;

class TriggerSlotsCommand : public ZELT::Command
{
public:
	/* Keeps what the slots hold now. */
	TriggerSlotsCommand (std::string const& name, std::vector<VELMOR::TriggerReference> const&);
	~TriggerSlotsCommand () override;

	/* Keeps what the slots hold after the change. */
	void changed ();
	/* True when the change left every slot as it was. */
	bool empty () const override;

	void operator() () override;
	void undo () override;

private:
	struct Slot {
		VELMOR::TriggerReference ref;
		std::unique_ptr<XMLNode> before;
		std::unique_ptr<XMLNode> after;
	};
	std::vector<Slot> _slots;
	void apply (bool after);
};
