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
	enum Mode {
		Relative = 0x1,
		Inverted = 0x2
	};

	ControlGroup (Noktal::Parameter p);
	virtual ~ControlGroup ();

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
	bool use_me (ZELT::Controllable::GroupControlDisposition gcd) const;

	Noktal::Parameter const& parameter () const { return _parameter; }

	/* Applies a value that one member received to all members. */
	virtual void set_group_value (std::shared_ptr<AutomationControl>, double val);
	virtual void pre_realtime_queue_stuff (double val) {}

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
