#pragma once

#include <atomic>
#include <string>

#include "zelt/signals.h"
#include "zelt/stateful.h"

#include "velmor/util/types.h"

namespace VELMOR {

class Session;

/* Where a route's mute acts, and the mute state as the processors see it.
 * Owned by its route (shared with its deliveries); the GUI thread sets the state,
 * the process thread reads it through mute_gain_at, all without locks. */
class MuteMaster : public ZELT::Stateful
{
public:
	enum MutePoint {
		PreFader  = 0x1,
		PostFader = 0x2,
		Listen    = 0x4,
		Main      = 0x8,
		SurroundSend = 0x10,
		AllPoints = (PreFader | PostFader | Listen | Main | SurroundSend)
	};

	MuteMaster (Session& s, std::string const& name);
	~MuteMaster () {}

	/* muted by the route's own mute at some point (at `mp`), or by its masters */
	bool muted_by_self () const { return _muted_by_self && (_mute_point != MutePoint (0)); }
	bool muted_by_self_at (MutePoint mp) const { return _muted_by_self && (_mute_point & mp); }
	/* another route is soloed, and this one is not soloed nor solo-isolated */
	bool muted_by_others_soloing_at (MutePoint) const;
	bool muted_by_masters () const { return _muted_by_masters; }
	bool muted_by_masters_at (MutePoint mp) const { return _muted_by_masters && (_mute_point & mp); }

	/* The gain that the processor at mp applies for the mute state.
	 * 1 when not muted there, 0 when muted, the "solo-mute-gain" when only others'
	 * solo mutes it; with "solo-mute-override" a route's own solo wins over its mute */
	gain_t mute_gain_at (MutePoint) const;

	void set_muted_by_self (bool yn) { _muted_by_self = yn; }
	void set_muted_by_masters (bool yn) { _muted_by_masters = yn; }
	void set_soloed_by_self (bool yn) { _soloed_by_self = yn; }
	void set_soloed_by_others (bool yn) { _soloed_by_others = yn; }
	void set_solo_ignore (bool yn) { _solo_ignore = yn; }

	/* add or take away mute points (MutePointChanged) */
	void mute_at (MutePoint);
	void unmute_at (MutePoint);
	void set_mute_points (std::string const& mute_point);
	void set_mute_points (MutePoint);
	MutePoint mute_points () const { return (MutePoint) _mute_point.load (); }

	ZELT::Signal<void ()> MutePointChanged;

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* the points as the state file writes them ("PreFader,PostFader,...") */
	static std::string mute_points_to_string (MutePoint);
	static MutePoint string_to_mute_points (std::string const&);

private:
	Session& _session;
	/* what the mute gain follows (the process thread reads these) */
	std::atomic<int> _mute_point;
	std::atomic<bool> _muted_by_self;
	std::atomic<bool> _soloed_by_self;
	std::atomic<bool> _soloed_by_others;
	std::atomic<bool> _muted_by_masters;
	std::atomic<bool> _solo_ignore;
};

} /* namespace VELMOR */
