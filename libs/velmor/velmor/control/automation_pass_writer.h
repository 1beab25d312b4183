#pragma once

/* While a control writes its automation (Write, or Touch and Latch while touched),
 * two threads put its value into its list: the one that sets the value (the user's)
 * and the session's butler, which keeps writing the value as the transport rolls.
 * Each writer takes the position, the value and the point together, one writer at a
 * time, so that the list holds the values in the order they were set: a writer that
 * read the position or the value before the other wrote a newer one never puts the
 * older one after it (the line would jump back to a value the user had left). */

#include <mutex>

namespace VELMOR {

class AutomationControl;
class Session;

class AutomationPassWriter
{
public:
	/* writes the control's value at the position heard now, when the transport
	 * rolls and the control writes */
	static void write_current (Session&, AutomationControl&);

private:
	static std::mutex& writers ();
};

} // namespace VELMOR
