#include "velmor/control/automation_pass_writer.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

using namespace VELMOR;

std::mutex&
AutomationPassWriter::writers ()
{
	static std::mutex m;
	return m;
}

void
AutomationPassWriter::write_current (Session& s, AutomationControl& c)
{
	std::shared_ptr<AutomationList> l = c.alist ();
	if (!l || !s.transport_rolling () || !l->automation_write ()) {
		return; /* (most values set are not written: no need to wait for the other writer) */
	}
	std::lock_guard<std::mutex> lm (writers ());
	if (!s.transport_rolling () || !l->automation_write ()) {
		return;
	}
	l->add (position (s), c.get_value (), true, true);
}

Temporal::timepos_t
AutomationPassWriter::position (Session& s)
{
	return Temporal::timepos_t (s.audible_sample ());
}

void
AutomationPassWriter::stop_touch (Session& s, AutomationControl& c)
{
	std::shared_ptr<AutomationList> l = c.alist ();
	if (!l) {
		return;
	}
	/* (a writer that found the control writing adds its point before the
	 * release ends the pass, never after the point where the line goes back) */
	std::lock_guard<std::mutex> lm (writers ());
	l->stop_touch (position (s));
}
