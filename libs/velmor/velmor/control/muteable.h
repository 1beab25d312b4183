#pragma once

#include <memory>
#include "velmor/control/mute_master.h"

namespace VELMOR {

class Muteable
{
public:
	Muteable (Session&, std::string const& name);
	virtual ~Muteable () {}

	virtual bool can_be_muted_by_others () const = 0;
	virtual bool muted_by_others_soloing () const = 0;
	virtual void act_on_mute () {}

	std::shared_ptr<MuteMaster> mute_master () const { return _mute_master; }

	ZELT::Signal<void ()> mute_points_changed;

protected:
	std::shared_ptr<MuteMaster> _mute_master;
};

class Soloable
{
public:
	virtual ~Soloable () {}
	virtual void push_solo_upstream (int32_t delta) = 0;
	virtual void push_solo_isolate_upstream (int32_t delta) = 0;
	virtual bool is_safe () const = 0;
	virtual bool can_solo () const = 0;
	virtual bool can_monitor () const = 0;
	virtual void enable_monitor_send () {}
};

} /* namespace VELMOR */
