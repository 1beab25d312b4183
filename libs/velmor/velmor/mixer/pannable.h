#pragma once

#include <memory>

#include "velmor/control/automatable.h"
#include "velmor/session/session_object.h"

namespace VELMOR {

class Panner;

/* The pan controls of a panner: position, width and the rest.
 * Shared by a route's deliveries (main outs and the sends that follow the route's
 * panning) and their panners; the controls are set in the GUI thread and read by
 * the panner in the process thread. */
class Pannable : public SessionObject, public Automatable, public std::enable_shared_from_this<Pannable>
{
public:
	Pannable (Session&, Temporal::TimeDomain td = Temporal::AudioTime);
	~Pannable ();

	/* the controls, made with the pannable and owned by it */
	std::shared_ptr<AutomationControl> pan_azimuth_control;
	std::shared_ptr<AutomationControl> pan_elevation_control;
	std::shared_ptr<AutomationControl> pan_width_control;
	std::shared_ptr<AutomationControl> pan_frontback_control;
	std::shared_ptr<AutomationControl> pan_lfe_control;

	/* the panner that reads the controls (held weakly: the shell owns it) */
	std::weak_ptr<Panner> panner () const { return _panner; }
	void set_panner (std::shared_ptr<Panner>);

	/* the automation state of every pan control at once */
	AutoState automation_state () const { return _auto_state; }
	void set_automation_state (AutoState);
	void start_touch (Temporal::timepos_t const&);
	void stop_touch (Temporal::timepos_t const&);

	/* a control's value as its panner shows it */
	std::string value_as_string (std::shared_ptr<const AutomationControl>) const;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	ZELT::Signal<void (AutoState)> automation_state_changed;

private:
	std::weak_ptr<Panner> _panner;
	AutoState _auto_state;
};

} /* namespace VELMOR */
