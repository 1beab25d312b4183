#pragma once

/* One undo step over cue slots: their settings and clips as they were
 * before a change and as they are after it. Made before the change, told
 * when the change is done, then handed to the session's history. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zelt/command.h"

#include "velmor/cues/trigger_reference.h"

class XMLNode;

namespace VELMOR {
class Session;
class TriggerBox;
}

// Made by the cue box, the cue page and the trigger entries around a change
// of slots; GUI thread. Once given to the session's history, the history owns
// it.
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

	/* Runs `change` as one step of the session's history over the slots
	 * `refs`; nothing goes into the history when it changed none of them.
	 * Without a session nothing is run. */
	static void run (VELMOR::Session*, std::string const& name, std::vector<VELMOR::TriggerReference> const& refs, std::function<void ()> const& change);
	/* every slot of the boxes, box by box */
	static std::vector<VELMOR::TriggerReference> slots_of (std::vector<std::shared_ptr<VELMOR::TriggerBox>> const&);

private:
	// A slot and its state before and after the change (null until
	// taken).
	struct Slot {
		VELMOR::TriggerReference ref;
		std::unique_ptr<XMLNode> before;
		std::unique_ptr<XMLNode> after;
	};
	std::vector<Slot> _slots;
	void apply (bool after);
};
