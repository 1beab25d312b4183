#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "velmor/control/automation_control.h"

namespace VELMOR {

class Session;

/* Owner of a set of automation controls.
 * The controls are kept by parameter under a lock (any thread may look them up);
 * they are shared with whoever holds them. */
class Automatable
{
public:
	Automatable (Session&);
	virtual ~Automatable ();

	typedef std::map<Noktal::Parameter, std::shared_ptr<AutomationControl>> Controls;

	/* the control of that parameter; with `create_if_missing`, made through control_factory */
	std::shared_ptr<AutomationControl> automation_control (Noktal::Parameter const&, bool create_if_missing = false);
	std::shared_ptr<const AutomationControl> automation_control (Noktal::Parameter const&) const;
	/* makes the control of a parameter (subclasses make their kinds) */
	virtual std::shared_ptr<AutomationControl> control_factory (Noktal::Parameter const&);
	/* keeps (or lets go of) a control under its parameter */
	void add_control (std::shared_ptr<AutomationControl>);
	void remove_control (std::shared_ptr<AutomationControl>);
	/* a copy of the map, taken under the lock */
	Controls controls () const;

	/* the parameter's name, as an automation lane shows it */
	virtual std::string describe_parameter (Noktal::Parameter const&);
	AutoState get_parameter_automation_state (Noktal::Parameter const&);
	virtual void set_parameter_automation_state (Noktal::Parameter const&, AutoState);
	std::set<Noktal::Parameter> what_can_be_automated () const;
	/* the first automation event of any control within [start, end); false when none */
	bool find_next_event (Temporal::timepos_t const& start, Temporal::timepos_t const& end, Temporal::timepos_t& next) const;

	/* Process thread: follow automation for this cycle. */
	void automation_run (samplepos_t start, pframes_t nframes);
	/* Not the process thread: announce the values that automation playback
	 * changed since the last call (one `Changed` per control). */
	void deliver_automation_changes ();
	/* The transport started or stopped: begin or end write passes (a pass
	 * begins where what is heard is, as its values are written). */
	void transport_stopped (samplepos_t now);
	void transport_located (samplepos_t now);
	void non_realtime_transport_start ();

	/* the "Automation" node with every control's list, and its loading */
	XMLNode& get_automation_xml_state () const;
	int set_automation_xml_state (XMLNode const&, Noktal::Parameter default_param);

	ZELT::Signal<void ()> AutomationStateChanged;

protected:
	Session& _a_session;
	mutable std::mutex _control_lock;
	Controls _controls;
	/* set by the process thread when a control has a change to announce */
	std::atomic<bool> _automation_changes_pending { false };
};

} /* namespace VELMOR */
