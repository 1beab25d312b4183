#pragma once

/* The controls of routes and VCAs. */

#include <bitset>
#include <memory>
#include <vector>

#include "velmor/control/automation_control.h"
#include "velmor/control/muteable.h"

/* Each is owned by its route (or VCA) through a shared pointer. Values are set
 * from the GUI or a control surface (set_value, with its group disposition);
 * automation_run plays automation in the process thread, without locks or
 * allocation; announcements come through Changed. */
namespace VELMOR {

class Route;
class Track;
class Session;

/* Gain, trim, send level and main volume: a gain factor (0 .. maximum). */
class GainControl : public SlavableAutomationControl
{
public:
	GainControl (Session&, Noktal::Parameter const&, std::shared_ptr<AutomationList> al = std::shared_ptr<AutomationList> ());

	/* Own value with the masters' applied: the factor the amplifier uses. */
	gain_t effective_gain () const { return (gain_t) get_effective_value (); }
	/* the gain in dB with one decimal, "-inf" at 0 */
	std::string get_user_string () const override;

	/* multiplies the gain (within 0 .. upper); from 0 it starts at a tiny gain */
	void inc_gain (gain_t factor);
};

/* A route's mute: its value is the route's own mute (0 or 1); the mute master
 * holds it, with the mute by masters (VCAs), and the mute points it acts on. */
class MuteControl : public SlavableAutomationControl
{
public:
	MuteControl (Session&, std::string const& name, Muteable&, std::string const& state_name = "mute");

	double get_value () const override;
	double get_save_value () const override;

	/* muted by itself or by its masters */
	bool muted () const;
	bool muted_by_self () const;
	bool muted_by_masters () const;
	/* silenced because other routes are soloed */
	bool muted_by_others_soloing () const;

	/* the same for one point of the chain (pre-fader, post-fader, listen, main outs,
	 * surround send) */
	bool muted_by_others_soloing_at (MuteMaster::MutePoint) const;
	/* which points of the route's chain a mute silences */
	MuteMaster::MutePoint mute_points () const;
	void set_mute_points (MuteMaster::MutePoint);

	/* process thread: a mute written as automation acts on the mute master in this very cycle */
	void automation_run (samplepos_t start, pframes_t nframes) override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;
	void master_changed (bool, ZELT::Controllable::GroupControlDisposition) override;
	void announce_automation_change () override;

private:
	Muteable& _muteable;
};

/* A route's solo: its value is the route's own solo. Routes that feed or are fed
 * by a soloed route count as soloed by others (upstream, downstream), which the
 * session recomputes when solos change. */
class SoloControl : public SlavableAutomationControl
{
public:
	SoloControl (Session&, std::string const& name, Soloable&, Muteable&, std::string const& state_name = "solo");

	double get_value () const override;
	double get_save_value () const override { return self_soloed () ? 1.0 : 0.0; }

	/* soloed by itself, by others or by its masters */
	bool soloed () const { return self_soloed () || soloed_by_others () || soloed_by_masters (); }
	bool self_soloed () const { return _self_solo; }
	bool soloed_by_others () const { return _soloed_by_others_upstream || _soloed_by_others_downstream; }
	uint32_t soloed_by_others_upstream () const { return _soloed_by_others_upstream; }
	uint32_t soloed_by_others_downstream () const { return _soloed_by_others_downstream; }
	bool soloed_by_masters () const;
	/* false for a route that may not solo (solo safe; the master, monitor and foldback
	 * busses, the auditioner) */
	bool can_solo () const;
	bool soloed_by_self_or_masters () const { return self_soloed () || soloed_by_masters (); }

	/* change a count of soloing routes by `delta` (never below 0) */
	void mod_solo_by_others_upstream (int32_t delta);
	void mod_solo_by_others_downstream (int32_t delta);
	/* Sets both counts at once (the session recomputes them); one announcement. */
	void set_soloed_by_others (uint32_t upstream, uint32_t downstream);
	/* drops the route's own solo and both counts */
	void clear_all_solo_state ();

	int set_state (XMLNode const&, int version) override;

	/* process thread: solo automation; a route that may not solo keeps its state */
	void automation_run (samplepos_t start, pframes_t nframes) override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;
	void master_changed (bool, ZELT::Controllable::GroupControlDisposition) override;
	void announce_automation_change () override;

private:
	void set_self_solo (bool yn);
	void set_mute_master_solo ();
	/* adds delta to one of the counts of soloing routes (never below 0) */
	void mod_solo_by_others (std::atomic<uint32_t>& count, int32_t delta);

	Soloable& _soloable;
	Muteable& _muteable;
	std::atomic<bool> _self_solo;
	std::atomic<uint32_t> _soloed_by_others_upstream;
	std::atomic<uint32_t> _soloed_by_others_downstream;
	std::atomic<bool> _transition_into_solo;
};

/* A route's solo isolate: an isolated route is never muted by others' solo.
 * Isolating it isolates the routes that feed it (counted by upstream). */
class SoloIsolateControl : public SlavableAutomationControl
{
public:
	SoloIsolateControl (Session&, std::string const& name, Soloable&, std::string const& state_name = "solo-iso");

	double get_value () const override;

	bool solo_isolated () const { return self_solo_isolated () || solo_isolated_by_upstream (); }
	bool self_solo_isolated () const { return _solo_isolated; }
	bool solo_isolated_by_upstream () const { return _solo_isolated_by_upstream > 0; }
	void mod_solo_isolated_by_upstream (int32_t delta);
	void set_solo_isolated_by_upstream (uint32_t n);

	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () const override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	void set_solo_isolated (bool yn, ZELT::Controllable::GroupControlDisposition);
	Soloable& _soloable;
	std::atomic<bool> _solo_isolated;
	std::atomic<uint32_t> _solo_isolated_by_upstream;
};

/* A route's solo safe: its solo cannot be changed while on. */
class SoloSafeControl : public SlavableAutomationControl
{
public:
	SoloSafeControl (Session&, std::string const& name, std::string const& state_name = "solo-safe");
	double get_value () const override { return _solo_safe ? 1.0 : 0.0; }
	bool solo_safe () const { return _solo_safe; }
	int set_state (XMLNode const&, int version) override;
	XMLNode& get_state () const override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	std::atomic<bool> _solo_safe;
};

/* Polarity per channel. */
class PhaseControl : public AutomationControl
{
public:
	/* one bit per channel, up to 64; the value is 1 while any channel is inverted,
	 * and setting it inverts all channels or none */
	PhaseControl (Session&, std::string const& name);

	void set_phase_invert (uint32_t c, bool yn);
	void set_phase_invert (std::vector<bool> const&);
	void set_phase_invert (std::bitset<64> const&);
	bool inverted (uint32_t c) const { return c < 64 && (_phase_invert >> c) & 1; }
	bool none () const { return _phase_invert == 0; }
	std::bitset<64> phase_invert () const { return std::bitset<64> (_phase_invert.load ()); }
	size_t size () const { return _n_channels; }
	/* the channel count; bits of channels past it are dropped */
	void resize (uint32_t n);

	double get_value () const override { return _phase_invert != 0 ? 1.0 : 0.0; }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	std::atomic<uint64_t> _phase_invert;
	std::atomic<uint32_t> _n_channels;
};

/* What a track or a monitoring route monitors in this cycle (see MonitorState). */
class Monitorable
{
public:
	virtual ~Monitorable () {}
	virtual MonitorState monitoring_state () const = 0;
};

/* A track's monitoring choice (MonitorChoice: auto, input, disk, cue); values
 * outside those are refused. */
class MonitorControl : public SlavableAutomationControl
{
public:
	MonitorControl (Session&, std::string const& name, Monitorable&);
	MonitorChoice monitoring_choice () const { return (MonitorChoice) (int) get_value (); }
	MonitorState monitoring_state () const { return _monitorable.monitoring_state (); }
	int set_state (XMLNode const&, int version) override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	Monitorable& _monitorable;
};

/* A track's record arm. Not automatable; refused (left as it was) when the track
 * cannot be armed or its arming is refused by the track. */
class RecordEnableControl : public SlavableAutomationControl
{
public:
	RecordEnableControl (Session&, std::string const& name, Track&);
	/* false while the track is record safe */
	bool writable () const override;

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	Track& _track;
};

/* A track's record safe: while on, the arm cannot change. Not automatable. */
class RecordSafeControl : public SlavableAutomationControl
{
public:
	RecordSafeControl (Session&, std::string const& name, Track&);

protected:
	void actually_set_value (double, ZELT::Controllable::GroupControlDisposition) override;

private:
	Track& _track;
};

} /* namespace VELMOR */
