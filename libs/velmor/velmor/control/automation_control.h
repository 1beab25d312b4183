#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "zelt/controllable.h"
#include "temporal/timeline.h"

#include "velmor/util/types.h"
#include "velmor/control/automation_types.h"
#include "velmor/control/automation_list.h"
#include "velmor/process/retired_versions.h"

namespace VELMOR {

class Session;
class ControlGroup;
class AutomationControl;

typedef std::list<std::shared_ptr<AutomationControl>> AutomationControlList;
typedef std::set<std::shared_ptr<AutomationControl>> AutomationControlSet;

/* A control of a route, send, plug-in or VCA: a value with a range, an
 * optional automation list and membership in a group.
 * Owned by its Automatable (route, processor, pannable) through a shared pointer,
 * shared with the GUI's widgets and the session's controllable registry. */
class AutomationControl : public ZELT::Controllable
{
public:
	/* the control takes the descriptor's range and default; without a list it cannot be automated */
	AutomationControl (Session&, Noktal::Parameter const&, ParameterDescriptor const&,
	                   std::shared_ptr<AutomationList> l = std::shared_ptr<AutomationList> (),
	                   std::string const& name = "", ZELT::Controllable::Flag flags = ZELT::Controllable::Flag (0));
	~AutomationControl ();

	Noktal::Parameter const& parameter () const { return _parameter; }
	ParameterDescriptor const& desc () const { return _desc; }
	AutomationType automation_type () const { return (AutomationType) _parameter.type (); }

	/* the automation list (null when the control has none), shared with the editor's lines */
	std::shared_ptr<AutomationList> alist () const { return _list; }
	void set_list (std::shared_ptr<AutomationList>);

	/* the list's automation mode (Off without a list); announced by the list */
	AutoState automation_state () const;
	void set_automation_state (AutoState);
	bool automation_playback () const { return _list && _list->automation_playback () && !_list->empty (); }
	bool automation_write () const { return _list && _list->automation_write (); }

	/* the user grabs or lets go of the control (touch and latch record while held;
	 * let go in Touch, the line goes back to its old course). The position a
	 * caller gives is the one it has at hand: the pass itself is placed on one
	 * clock, where its values are written (AutomationPassWriter::position). */
	void start_touch (Temporal::timepos_t const&);
	void stop_touch (Temporal::timepos_t const&);

	/* Controllable
	 * set_value: any thread but the process thread; refused (nothing changes) while not
	 * writable; through the group when `gcd` says so */
	void set_value (double val, ZELT::Controllable::GroupControlDisposition gcd) override;
	double get_value () const override;
	double lower () const override { return _desc.lower; }
	double upper () const override { return _desc.upper; }
	double normal () const override { return _desc.normal; }
	/* value <-> fader position 0..1, by the descriptor's law */
	double internal_to_interface (double i, bool rotary = false) const override;
	double interface_to_internal (double i, bool rotary = false) const override;
	std::string get_user_string () const override;

	/* Whether the user may set the value now (false while automation plays). */
	virtual bool writable () const;
	/* Set without any group or writability check (automation, groups, undo). */
	void set_value_unchecked (double val) { actually_set_value (val, ZELT::Controllable::NoGroup); }

	/* Process thread: follow automation for the cycle starting at `start`.
	 * A value changed here is not announced at once: `Changed` is emitted
	 * later, once per control, by `deliver_automation_change` on a thread
	 * that may block (listeners take locks and touch the GUI). */
	virtual void automation_run (samplepos_t start, pframes_t nframes);
	/* Whether automation playback changed the value since the last delivery. */
	bool automation_change_pending () const { return _automation_change_pending.load (std::memory_order_relaxed); }
	/* Not the process thread: emits the `Changed` that automation playback
	 * held back. True when there was one. */
	bool deliver_automation_change ();

	std::shared_ptr<ControlGroup> group () const { return _group; }
	/* makes the group the control's own (the previous one is kept under it); pop_group
	 * goes back; false when nothing changed */
	bool push_group (std::shared_ptr<ControlGroup>);
	bool pop_group ();
	/* The controls that a change of this one reaches through its group (with itself). */
	AutomationControlList grouped_controls () const;

	/* Controls that belong with this one for the user (their lanes show
	 * when this one is touched), held weakly: a link keeps nothing alive.
	 * Any thread. */
	void add_linked_control (std::shared_ptr<AutomationControl> const&);
	void remove_linked_control (std::shared_ptr<AutomationControl> const&);
	std::vector<std::weak_ptr<AutomationControl>> linked_controls () const;

	/* For an automation write pass.
	 * the end of a write pass (when `did_write`): the list finishes it, thinned by
	 * "automation-thinning-factor" */
	void commit_transaction (bool did_write);

	/* the control's node: its parameter, saved value and the list (when it has points
	 * or is not Off) */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	Session& session () const { return _session; }

	/* The value last set (also while masters change the effective value). */
	double user_double () const { return _user_value; }
	/* process thread: asks for the line get_value reads, ahead of reading it */
	void prefetch_value () const { __builtin_prefetch (&_user_value); }

	/* The text a user reads for the value (get_user_string), given by whoever
	 * knows what the value stands for where the descriptor cannot say it (a
	 * console processor's knob position as a frequency or a gain). Set
	 * before the control is shown; an empty function gives the plain text. */
	void set_value_text (std::function<std::string (double)> t) { _value_text = std::move (t); }

protected:
	friend class ControlGroup;
	friend class GainControlGroup;
	friend class Session;

	/* Stores the value (within the control's range) and announces it with `Changed`;
	 * `gcd` says whether the change goes on to the control's group. The thread that
	 * sets it (GUI, a control surface, undo); automation playback in the process
	 * thread does not come here (automation_run holds the announcement back). */
	virtual void actually_set_value (double val, ZELT::Controllable::GroupControlDisposition);
	/* Record the value into the list when writing. */
	void maybe_write (double val);
	/* Process thread: automation playback changed the value; `Changed` follows later. */
	void automation_changed_value () { _automation_change_pending.store (true, std::memory_order_release); }
	/* Process thread: the value the playing list holds at `start`; false when
	 * nothing plays (or the list is busy being edited). */
	bool played_value (samplepos_t start, double& val) const;
	/* the same for an on/off control */
	bool played_toggle (samplepos_t start, bool& yn) const
	{
		double v;
		if (!played_value (start, v)) {
			return false;
		}
		yn = v >= 0.5;
		return true;
	}
	/* Not the process thread: announces a value that automation playback set.
	 * Controls whose changes reach beyond themselves (mute, solo) do here what
	 * a user's change does. */
	virtual void announce_automation_change ();

	Session& _session;
	Noktal::Parameter _parameter;
	ParameterDescriptor _desc;
	std::shared_ptr<AutomationList> _list;
	std::shared_ptr<ControlGroup> _group;
	std::atomic<double> _user_value;
	std::vector<std::shared_ptr<ControlGroup>> _group_stack;
	std::atomic<bool> _automation_change_pending { false };

private:
	std::function<std::string (double)> _value_text;
	mutable std::mutex _linked_lock;
	std::vector<std::weak_ptr<AutomationControl>> _linked;
};

/* A control whose effective value also depends on master controls (VCAs). */
class SlavableAutomationControl : public AutomationControl
{
public:
	SlavableAutomationControl (Session&, Noktal::Parameter const&, ParameterDescriptor const&,
	                           std::shared_ptr<AutomationList> l = std::shared_ptr<AutomationList> (),
	                           std::string const& name = "", ZELT::Controllable::Flag flags = ZELT::Controllable::Flag (0));
	~SlavableAutomationControl ();

	/* slaving to masters (VCA controls): GUI thread; the effective value changes at once
	 * and MasterStatusChange tells of it */
	void add_master (std::shared_ptr<AutomationControl>);
	void remove_master (std::shared_ptr<AutomationControl>);
	void clear_masters ();
	bool slaved_to (std::shared_ptr<AutomationControl>) const;
	bool slaved () const;
	std::vector<std::shared_ptr<AutomationControl>> masters () const;

	/* The product (gain) or "any" (toggles) of the masters' effective values.
	 * On the process thread this takes no lock and allocates nothing. */
	double get_masters_value () const;
	/* own value combined with the masters' */
	double get_effective_value () const;
	/* process thread: asks for what get_effective_value reads first, ahead of it */
	void prefetch_effective_value () const
	{
		prefetch_value ();
		__builtin_prefetch (&_n_masters);
	}

	ZELT::Signal<void ()> MasterStatusChange;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

protected:
	/* A master (VCA) of this control changed, or one was added or removed: the
	 * effective value follows. The thread of the master's change; not the process
	 * thread. */
	virtual void master_changed (bool from_self, ZELT::Controllable::GroupControlDisposition);
	mutable std::mutex _master_lock;
	std::map<ZELT::ID, std::weak_ptr<AutomationControl>> _masters;
	/* how many masters, readable without the lock (the process thread asks every cycle) */
	std::atomic<size_t> _n_masters { 0 };
	std::map<ZELT::ID, std::shared_ptr<ZELT::ScopedConnection>> _master_connections;

private:
	/* The masters as a whole, for reading without the lock: a new list replaces the
	 * old one (under _master_lock) at each change; a cycle that started before keeps
	 * walking the old one, which goes only once no cycle can still see it. */
	struct MasterList {
		std::vector<std::shared_ptr<AutomationControl>> controls; /* keeps them alive */
		/* per control, itself when it has masters of its own (VCAs of VCAs), else null */
		std::vector<SlavableAutomationControl const*> slavable;
	};
	double masters_value (MasterList const*) const;
	/* under _master_lock: publish the list of _masters; old lists that are due go to `due` */
	void publish_masters (RetiredVersions<MasterList>::Due& due);
	std::atomic<MasterList const*> _master_list { nullptr };
	RetiredVersions<MasterList> _retired_master_lists; /* under _master_lock */
};

} /* namespace VELMOR */
