#pragma once

#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "noktal/parameter.h"
#include "zelt/controllable.h"

#include "velmor/control/automation_control.h"

namespace VELMOR {

/* Controls that move together (route groups, selections). */
class ControlGroup : public std::enable_shared_from_this<ControlGroup>
{
public:
	/* relative: members keep their differences; inverted: members move the other way */
	enum Mode {
		Relative = 0x1,
		Inverted = 0x2
	};

	/* a group of controls of one parameter (gain, mute, solo ...) */
	ControlGroup (Noktal::Parameter p);
	virtual ~ControlGroup ();

	/* -1 for a control of another parameter or one already (not) there; `push` (`pop`)
	 * makes (stops) the group the control's own */
	int add_control (std::shared_ptr<AutomationControl>, bool push = false);
	int remove_control (std::shared_ptr<AutomationControl>, bool pop = false);
	void pop_all ();
	void clear (bool pop = false);
	void fill_from_stripable_list (std::list<std::shared_ptr<class Stripable>>&, Noktal::Parameter const&);

	AutomationControlList controls () const;
	size_t size () const;

	void set_active (bool);
	bool active () const { return _active; }
	void set_mode (Mode m) { _mode = m; }
	Mode mode () const { return (Mode) _mode.load (); }
	/* whether a value set with this disposition goes through the group: UseGroup while
	 * active, InverseGroup while not */
	bool use_me (ZELT::Controllable::GroupControlDisposition gcd) const;

	Noktal::Parameter const& parameter () const { return _parameter; }

	/* Applies a value that one member received to all members.
	 * sets every member (and the control given) without going through the group again */
	virtual void set_group_value (std::shared_ptr<AutomationControl>, double val);
	virtual void pre_realtime_queue_stuff (double val) {}

	/* a touch of one member touches them all (automation in touch mode) */
	void start_touch (Temporal::timepos_t const&);
	void stop_touch (Temporal::timepos_t const&);

protected:
	Noktal::Parameter _parameter;
	mutable std::mutex _lock;
	std::map<ZELT::ID, std::shared_ptr<AutomationControl>> _controls;
	std::atomic<bool> _active;
	std::atomic<int> _mode;
};

/* A gain group: relative changes keep the members' differences, limited so
 * that no member goes below zero or above its maximum. */
class GainControlGroup : public ControlGroup
{
public:
	GainControlGroup (AutomationType t = GainAutomation);
	void set_group_value (std::shared_ptr<AutomationControl>, double val) override;

private:
	gain_t get_max_factor (gain_t);
	gain_t get_min_factor (gain_t);
};

} /* namespace VELMOR */
