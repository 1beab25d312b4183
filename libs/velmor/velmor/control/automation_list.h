#pragma once

#include <atomic>
#include <memory>

#include "noktal/control_list.h"
#include "zelt/signals.h"
#include "zelt/stateful.h"
#include "zelt/xml.h"

#include "velmor/util/types.h"
#include "velmor/control/automation_types.h"

namespace VELMOR {

/* The points of a control's automation and its automation state:
 *   Off   - the control's own value is used, nothing is recorded;
 *   Play  - the list sets the value while the transport rolls;
 *   Write - every value set while rolling is recorded, the list is overwritten;
 *   Touch - plays back, records while touched;
 *   Latch - plays back, records from the first touch until the transport stops.
 * A list has an id of its own (kept in its state), so that saved undo steps find it again. */
class AutomationList : public Noktal::ControlList, public ZELT::StatefulDestructible
{
public:
	/* an empty list, Off, in the time domain given; a copy has a new id */
	AutomationList (Noktal::Parameter const&, ParameterDescriptor const&, Temporal::TimeDomain = Temporal::AudioTime);
	AutomationList (AutomationList const&);
	~AutomationList ();

	std::shared_ptr<Noktal::ControlList> create (Noktal::Parameter const&, Noktal::ParameterDescriptor const&, Temporal::TimeDomain) const override;

	/* the style the list has by nature (and goes back to when reset) */
	void set_natural_interpolation (InterpolationStyle st)
	{
		set_default_interpolation (st);
		set_interpolation (st);
	}

	AutoState automation_state () const { return _state; }
	/* announced by automation_state_changed; counts for lists_in_use */
	void set_automation_state (AutoState);

	/* plays back: Play, or Touch and Latch while not touched; writes: Write, or Touch
	 * and Latch while touched */
	bool automation_playback () const
	{
		return (_state & Play) || ((_state & (Touch | Latch)) && !touching ());
	}
	bool automation_write () const
	{
		return ((_state & Write) || ((_state & (Touch | Latch)) && touching ()));
	}

	/* the user holds (lets go of) the control; a touch in latch mode lasts until the
	 * transport stops */
	void start_touch (Temporal::timepos_t const&);
	void stop_touch (Temporal::timepos_t const&);
	bool touching () const { return _touching; }
	bool writing () const { return _state == Write; }
	bool touch_enabled () const { return _state & (Touch | Latch); }

	ZELT::Signal<void (AutoState)> automation_state_changed;
	ZELT::Signal<void ()> StateChanged;

	/* the "AutomationList" node with its id, state and events (Write is saved as Touch) */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	static ZELT::Signal<void (AutomationList*)> AutomationListCreated;

	/* How many lists anywhere are not Off: while none is, nothing needs to follow automation. */
	static int lists_in_use () { return _n_in_use.load (std::memory_order_relaxed); }

private:
	static std::atomic<int> _n_in_use;
	std::atomic<AutoState> _state;
	std::atomic<bool> _touching;
};

} /* namespace VELMOR */
