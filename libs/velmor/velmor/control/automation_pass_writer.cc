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
	/* set before the butler began the roll's passes: this value is the pass's
	 * first, not a point the old line goes on around */
	unlocked_begin_roll_pass (s, *l);
	l->add (position (s), c.get_value (), true, true);
}

void
AutomationPassWriter::begin_roll_pass (Session& s, AutomationList& l)
{
	std::lock_guard<std::mutex> lm (writers ());
	unlocked_begin_roll_pass (s, l);
}

void
AutomationPassWriter::unlocked_begin_roll_pass (Session& s, AutomationList& l)
{
	if (l.in_write_pass () || !s.transport_rolling ()) {
		return;
	}
	if (!(l.automation_state () == Write || (l.touch_enabled () && l.touching ()))) {
		return;
	}
	/* where the roll began, as long as the butler has not begun the roll's
	 * passes; after that a pass begins where it is heard now */
	const samplepos_t began = s.roll_began_heard ();
	l.start_write_pass (began >= 0 ? Temporal::timepos_t (began) : position (s));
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
