#pragma once

#include <memory>

#include "velmor/mixer/send.h"

namespace VELMOR {

class AutomationControl;

/* A send of a console channel to one of the session's mix busses ("praxel busses",
 * numbered from 1). Every channel has one for each mix bus it may feed; the send
 * exists whether or not it is switched on, so that its level, pan and pick-up point
 * are kept while it is off.
 *
 * Its controls, as the strip's bus section binds them:
 * - level: the send's gain (`gain_control`);
 * - enable: on/off; off, the send fades out and then costs nothing;
 * - pan enable: above 0.5 the send pans with its own position, else with the
 *   route's pan;
 * - pan: the send's own pan position (0 left, 1 right);
 * - point: above 0.5 the send takes the signal before the fader, else after it
 *   (the route moves the send when this changes). */
class BusSend : public InternalSend
{
public:
	BusSend (Session&, std::shared_ptr<Pannable>, std::shared_ptr<MuteMaster>, std::shared_ptr<Route> send_from, uint32_t bus_number);
	~BusSend ();

	uint32_t bus_number () const { return _bus_number; }

	std::shared_ptr<AutomationControl> enable_control () const { return _enable_control; }
	std::shared_ptr<AutomationControl> pan_enable_control () const { return _pan_enable_control; }
	std::shared_ptr<AutomationControl> pan_control () const;
	std::shared_ptr<AutomationControl> point_control () const { return _point_control; }

	bool enabled () const;
	bool pre_fader_point () const;

	/* GUI thread: send to this mix bus route (or to none while it does not exist). */
	void set_target (std::shared_ptr<Route>);

	bool display_to_user () const override { return false; }
	std::string display_name () const override;

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* the pick-up point changed: the route puts the send where it now belongs */
	ZELT::Signal<void ()> PointChanged;

private:
	void pan_enable_changed ();

	uint32_t _bus_number;
	std::shared_ptr<AutomationControl> _enable_control;
	std::shared_ptr<AutomationControl> _pan_enable_control;
	std::shared_ptr<AutomationControl> _point_control;
	ZELT::ScopedConnectionList _control_connections;
};

} /* namespace VELMOR */
