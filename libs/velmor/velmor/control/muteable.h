#pragma once

#include <memory>
#include "velmor/control/mute_master.h"

namespace VELMOR {

/* A route or VCA with a mute: the mute master that its processors read. */
class Muteable
{
public:
	Muteable (Session&, std::string const& name);
	virtual ~Muteable () {}

	/* whether others' solo may mute it, and whether it is muted so now */
	virtual bool can_be_muted_by_others () const = 0;
	virtual bool muted_by_others_soloing () const = 0;
	/* the mute state changed: silence what has to go silent now */
	virtual void act_on_mute () {}

	std::shared_ptr<MuteMaster> mute_master () const { return _mute_master; }

	ZELT::Signal<void ()> mute_points_changed;

protected:
	std::shared_ptr<MuteMaster> _mute_master;
};

/* A route or VCA with solo: how its solo spreads to what feeds it, and whether it may solo. */
class Soloable
{
public:
	virtual ~Soloable () {}
	/* tell the routes feeding this one that it was soloed (delta +1) or no longer (-1) */
	virtual void push_solo_upstream (int32_t delta) = 0;
	virtual void push_solo_isolate_upstream (int32_t delta) = 0;
	/* solo safe: its solo does not change */
	virtual bool is_safe () const = 0;
	virtual bool can_solo () const = 0;
	virtual bool can_monitor () const = 0;
	virtual void enable_monitor_send () {}
};

} /* namespace VELMOR */
