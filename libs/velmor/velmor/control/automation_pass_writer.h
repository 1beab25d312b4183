#pragma once

/* While a control writes its automation (Write, or Touch and Latch while touched),
 * two threads put its value into its list: the one that sets the value (the user's)
 * and the session's butler, which keeps writing the value as the transport rolls.
 * Each writer takes the position, the value and the point together, one writer at a
 * time, so that the list holds the values in the order they were set: a writer that
 * read the position or the value before the other wrote a newer one never puts the
 * older one after it (the line would jump back to a value the user had left). */

#include <mutex>

#include "temporal/timeline.h"

namespace VELMOR {

class AutomationControl;
class AutomationList;
class Session;

class AutomationPassWriter
{
public:
	/* writes the control's value at the position heard now, when the transport
	 * rolls and the control writes */
	static void write_current (Session&, AutomationControl&);

	/* Where a pass writes: the position heard now. Everything a pass puts in a
	 * list (where it starts, the value at a touch's start, the values set, where
	 * a touch lets go) is placed on this one clock, whatever position the
	 * caller of a touch had at hand: on another clock (the transport's runs
	 * ahead of what is heard by the output latency) the start of a touch would
	 * land after the values written during it. */
	static Temporal::timepos_t position (Session&);

	/* a touch let go: no writer puts a point after the release's */
	static void stop_touch (Session&, AutomationControl&);

	/* Begins the pass of a list that writes through the roll (Write, or Touch
	 * and Latch while touched) if it has none yet: where the roll began when
	 * the butler has not yet begun the roll's passes (a value set before then
	 * is the first of the pass), else where it is heard now. */
	static void begin_roll_pass (Session&, AutomationList&);

private:
	static std::mutex& writers ();
	static void unlocked_begin_roll_pass (Session&, AutomationList&);
};

} // namespace VELMOR
