/*
 * Implements gain, mute, solo, solo isolate, solo safe, polarity, monitoring and record controls
 * on top of the automation control base classes. Where a class overrides actually_set_value, a
 * value set from outside is turned into an on/off state or choice there, may be refused, and is
 * then stored and announced. Mute and solo both write to the route's mute master, which holds the
 * flags for mute and solo. For these two, automation_run changes the state in the process thread
 * and leaves act_on_mute, Changed and the session calls to announce_automation_change.
 */
#include <cstdio>

#include "velmor/control/controls.h"
#include "velmor/control/mute_master.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {
// Builds a new list with the default descriptor of the parameter, so a control that is not handed
// a list gets one of its own instead of sharing.
std::shared_ptr<AutomationList>
make_list (Noktal::Parameter const& p)
{
	return std::make_shared<AutomationList> (p, ParameterDescriptor (p));
}
} // namespace

/* ---- GainControl */

GainControl::GainControl (Session& s, Noktal::Parameter const& p, std::shared_ptr<AutomationList> al)
	: SlavableAutomationControl (s, p, ParameterDescriptor (p), al ? al : make_list (p),
	                             p.type () == GainAutomation ? "gaincontrol" : (p.type () == TrimAutomation ? "trimcontrol" : automation_type_to_symbol ((AutomationType) p.type ())),
	                             ZELT::Controllable::GainLike)
{
}

std::string
GainControl::get_user_string () const
{
	char buf[32];
	const double v = get_value ();
	// Zero has no finite value in dB, so it is caught before the conversion. A gain of 1.0 gives
	// "0.0" and 0.5 gives "-6.0".
	if (v <= 0) {
		return "-inf";
	}
	snprintf (buf, sizeof (buf), "%.1f", accurate_coefficient_to_dB ((float) v));
	return buf;
}

// Scales the control's own value and passes NoGroup, so a group it belongs to is not moved along.
void
GainControl::inc_gain (gain_t factor)
{
	const double v = get_value ();
	// Zero times any factor stays zero, so a silent control could never be raised by multiplying.
	// This step ignores the factor; the next call scales the tiny gain.
	if (v == 0) {
		set_value (0.000001, ZELT::Controllable::NoGroup);
	} else {
		// With an upper limit of 2.0, a gain of 1.5 and a factor of 2 give 3.0, which is cut to
		// 2.0.
		set_value (std::max (0.0, std::min ((double) upper (), v * factor)), ZELT::Controllable::NoGroup);
	}
}

/* ---- MuteControl */

MuteControl::MuteControl (Session& s, std::string const& name, Muteable& m, std::string const& state_name)
	: SlavableAutomationControl (s, Noktal::Parameter (MuteAutomation), ParameterDescriptor (Noktal::Parameter (MuteAutomation)),
	                             make_list (Noktal::Parameter (MuteAutomation)), state_name, ZELT::Controllable::Toggle)
	, _muteable (m)
{
	(void) name;
	_user_value = 0;
}

// The answer comes from the mute master and not from _user_value, so it is right even before the
// stored value has caught up. A mute by masters does not show here; muted() includes it.
double
MuteControl::get_value () const
{
	return muted_by_self () ? 1.0 : 0.0;
}

// Leaves out the mute by masters, so that a VCA's mute is not taken for the route's own.
double
MuteControl::get_save_value () const
{
	return muted_by_self () ? 1.0 : 0.0;
}

bool
MuteControl::muted () const
{
	return muted_by_self () || muted_by_masters ();
}

bool
MuteControl::muted_by_self () const
{
	return _muteable.mute_master ()->muted_by_self ();
}

bool
MuteControl::muted_by_masters () const
{
	return _muteable.mute_master ()->muted_by_masters ();
}

bool
MuteControl::muted_by_others_soloing () const
{
	return _muteable.muted_by_others_soloing ();
}

bool
MuteControl::muted_by_others_soloing_at (MuteMaster::MutePoint mp) const
{
	return _muteable.mute_master ()->muted_by_others_soloing_at (mp);
}

MuteMaster::MutePoint
MuteControl::mute_points () const
{
	return _muteable.mute_master ()->mute_points ();
}

// The muteable is told of new points in any case. Changed follows only while the route's own mute
// is on.
void
MuteControl::set_mute_points (MuteMaster::MutePoint mp)
{
	_muteable.mute_master ()->set_mute_points (mp);
	_muteable.mute_points_changed ();
	if (muted_by_self ()) {
		Changed (true, ZELT::Controllable::NoGroup);
	}
}

void
MuteControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool yn = val >= 0.5;
	// The mute is already as asked: the value still goes to the base class, but the mute master,
	// act_on_mute and the session are left alone.
	if (yn == muted_by_self ()) {
		SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
		return;
	}
	// The mute master has to change first, because get_value reads it: act_on_mute and the
	// receivers of Changed would otherwise see the old mute.
	_muteable.mute_master ()->set_muted_by_self (yn);
	_muteable.act_on_mute ();
	SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
	Changed (true, gcd);
	_session.route_mute_changed ();
}

// Brings the mute master's copy of the masters' mute up to date. act_on_mute runs only if that
// copy flips, while Changed goes out in either case, with false because the route's own mute is
// untouched.
void
MuteControl::master_changed (bool from_self, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool m = get_masters_value () > 0;
	if (m != _muteable.mute_master ()->muted_by_masters ()) {
		_muteable.mute_master ()->set_muted_by_masters (m);
		_muteable.act_on_mute ();
	}
	Changed (false, gcd);
}

void
MuteControl::automation_run (samplepos_t start, pframes_t)
{
	bool yn;
	// yn is uninitialised until played_toggle returns true, so it must not be read before this
	// check.
	if (!played_toggle (start, yn)) {
		return;
	}
	/* the mute master acts in this very cycle; the rest follows on delivery */
	if (yn != muted_by_self ()) {
		// Both places are written by hand because this path does not go through
		// actually_set_value. automation_changed_value comes last, once the new state is in place.
		_muteable.mute_master ()->set_muted_by_self (yn);
		_user_value = yn ? 1.0 : 0.0;
		automation_changed_value ();
	}
}

void
MuteControl::announce_automation_change ()
{
	/* what a press of the mute button does once the mute master is set; but a
	 * pass over automation is no edit, so the session stays clean */
	_muteable.act_on_mute ();
	Changed (true, ZELT::Controllable::NoGroup);
}

/* ---- SoloControl */

SoloControl::SoloControl (Session& s, std::string const&, Soloable& solo, Muteable& m, std::string const& state_name)
	: SlavableAutomationControl (s, Noktal::Parameter (SoloAutomation), ParameterDescriptor (Noktal::Parameter (SoloAutomation)),
	                             make_list (Noktal::Parameter (SoloAutomation)), state_name, ZELT::Controllable::Toggle)
	, _soloable (solo)
	, _muteable (m)
	, _self_solo (false)
	, _soloed_by_others_upstream (0)
	, _soloed_by_others_downstream (0)
	, _transition_into_solo (false)
{
	_user_value = 0;
}

double
SoloControl::get_value () const
{
	return self_soloed () ? 1.0 : 0.0;
}

// The check for slaved() comes first, so the masters' value has no say for a control without
// masters.
bool
SoloControl::soloed_by_masters () const
{
	return slaved () && get_masters_value () > 0;
}

bool
SoloControl::can_solo () const
{
	return _soloable.can_solo () && !_soloable.is_safe ();
}

// Copies the solo state into the mute master, own and masters' solo as one flag and the solo by
// others as another. It must run after each change to _self_solo, the two counts or the masters,
// or the mute master goes on working with old flags.
void
SoloControl::set_mute_master_solo ()
{
	_muteable.mute_master ()->set_soloed_by_self (self_soloed () || soloed_by_masters ());
	_muteable.mute_master ()->set_soloed_by_others (soloed_by_others ());
}

// Does not ask can_solo and announces nothing; actually_set_value and automation_run make that
// check before they call it.
void
SoloControl::set_self_solo (bool yn)
{
	_self_solo = yn;
	set_mute_master_solo ();
	_transition_into_solo = yn;
}

void
SoloControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// The refusal works both ways: a soloed route that is made solo safe cannot be unsoloed here
	// either.
	if (!can_solo ()) {
		return;
	}
	const bool yn = val >= 0.5;
	if (yn == self_soloed ()) {
		return;
	}
	// The flag and the mute master are set before any announcement, so that receivers of Changed
	// and the session, which comes last, find the new solo when they ask.
	set_self_solo (yn);
	SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
	Changed (true, gcd);
	_session.route_solo_changed (true, gcd, std::weak_ptr<Route> ());
}

void
SoloControl::automation_run (samplepos_t start, pframes_t)
{
	bool yn;
	if (!played_toggle (start, yn)) {
		return;
	}
	/* the rules of a press: a route that may not solo (solo-safe, the master bus ...)
	 * keeps its solo as it is, on or off */
	if (yn == self_soloed () || !can_solo ()) {
		return;
	}
	/* this route is heard (or silent) from this cycle on; the implied states
	 * of the others are counted again when the change is delivered */
	set_self_solo (yn);
	_user_value = yn ? 1.0 : 0.0;
	automation_changed_value ();
}

void
SoloControl::announce_automation_change ()
{
	Changed (true, ZELT::Controllable::NoGroup);
	_session.route_solo_changed (true, ZELT::Controllable::NoGroup, std::weak_ptr<Route> ());
}

// Shared by the upstream and downstream counts. A route that may not solo refuses increases but
// still accepts decreases, so a count it already holds can run down.
void
SoloControl::mod_solo_by_others (std::atomic<uint32_t>& count, int32_t delta)
{
	if (!can_solo () && delta > 0) {
		return;
	}
	const uint32_t old = count;
	if (delta < 0) {
		// The comparison keeps the unsigned count from wrapping below zero: 3 with -1 gives 2,
		// while 1 with -2 gives 0.
		count = (uint32_t) -delta > old ? 0 : old + delta;
	} else {
		count = old + delta;
	}
	set_mute_master_solo ();
	if (old != count) {
		Changed (false, ZELT::Controllable::NoGroup);
	}
}

void
SoloControl::mod_solo_by_others_upstream (int32_t delta)
{
	mod_solo_by_others (_soloed_by_others_upstream, delta);
}

void
SoloControl::mod_solo_by_others_downstream (int32_t delta)
{
	mod_solo_by_others (_soloed_by_others_downstream, delta);
}

// Replaces the counts instead of adding to them. A route that may not solo gets zeros whatever was
// passed, and if both counts are already right nothing is written or announced.
void
SoloControl::set_soloed_by_others (uint32_t up, uint32_t down)
{
	if (!can_solo ()) {
		up = down = 0;
	}
	if (up == _soloed_by_others_upstream && down == _soloed_by_others_downstream) {
		return;
	}
	_soloed_by_others_upstream = up;
	_soloed_by_others_downstream = down;
	set_mute_master_solo ();
	Changed (false, ZELT::Controllable::NoGroup);
}

// Works without asking can_solo, so a solo safe route is cleared too. The mute master is refreshed
// even if nothing was set, Changed is sent only if something was, and route_solo_changed is not
// called from here.
void
SoloControl::clear_all_solo_state ()
{
	const bool changed = _self_solo || _soloed_by_others_upstream || _soloed_by_others_downstream;
	_soloed_by_others_upstream = 0;
	_soloed_by_others_downstream = 0;
	_self_solo = false;
	_user_value = 0;
	set_mute_master_solo ();
	if (changed) {
		Changed (false, ZELT::Controllable::NoGroup);
	}
}

void
SoloControl::master_changed (bool, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool was = _muteable.mute_master ()->muted_by_others_soloing_at (MuteMaster::Main);
	(void) was;
	// The masters' solo is not stored in this class but worked out on demand, so only the mute
	// master's copy needs refreshing.
	set_mute_master_solo ();
	Changed (false, gcd);
	/* a VCA solo counts like a self solo for the rest of the session */
	_session.route_solo_changed (false, gcd, std::weak_ptr<Route> ());
}

int
SoloControl::set_state (XMLNode const& node, int version)
{
	SlavableAutomationControl::set_state (node, version);
	bool yn;
	if (node.get_property ("self-solo", yn)) {
		set_self_solo (yn);
	} else {
		// Without a "self-solo" property the general "value" decides, with the same 0.5 threshold
		// as a press.
		double v;
		if (node.get_property ("value", v)) {
			set_self_solo (v >= 0.5);
		}
	}
	uint32_t up, down;
	if (node.get_property ("soloed-by-upstream", up)) {
		// Starting from zero makes the saved number replace the count: a saved 2 over a current 1
		// gives 2, not 3. Going through the shared method also leaves the count at zero if the
		// route may not solo.
		_soloed_by_others_upstream = 0;
		mod_solo_by_others_upstream (up);
	}
	if (node.get_property ("soloed-by-downstream", down)) {
		_soloed_by_others_downstream = 0;
		mod_solo_by_others_downstream (down);
	}
	return 0;
}

/* ---- SoloIsolateControl */

SoloIsolateControl::SoloIsolateControl (Session& s, std::string const&, Soloable& solo, std::string const& state_name)
	: SlavableAutomationControl (s, Noktal::Parameter (SoloIsolateAutomation), ParameterDescriptor (Noktal::Parameter (SoloIsolateAutomation)),
	                             make_list (Noktal::Parameter (SoloIsolateAutomation)), state_name, ZELT::Controllable::Toggle)
	, _soloable (solo)
	, _solo_isolated (false)
	, _solo_isolated_by_upstream (0)
{
	_user_value = 0;
}

double
SoloIsolateControl::get_value () const
{
	return solo_isolated () ? 1.0 : 0.0;
}

// Adds to the count, stopping at zero, and passes the delta on only if the combined isolate state
// flips. Going from 0 to 1 on a route not isolated itself is passed on; going from 1 to 2 is not.
void
SoloIsolateControl::mod_solo_isolated_by_upstream (int32_t delta)
{
	const bool old = solo_isolated ();
	const uint32_t c = _solo_isolated_by_upstream;
	if (delta < 0) {
		_solo_isolated_by_upstream = (uint32_t) -delta > c ? 0 : c + delta;
	} else {
		_solo_isolated_by_upstream = c + delta;
	}
	if (old != solo_isolated ()) {
		_soloable.push_solo_isolate_upstream (delta);
		Changed (false, ZELT::Controllable::NoGroup);
	}
}

// Sets the count outright. Unlike the method that takes a delta, it passes nothing on to the
// feeding routes.
void
SoloIsolateControl::set_solo_isolated_by_upstream (uint32_t n)
{
	if (n == _solo_isolated_by_upstream) {
		return;
	}
	const bool old = solo_isolated ();
	_solo_isolated_by_upstream = n;
	if (old != solo_isolated ()) {
		Changed (false, ZELT::Controllable::NoGroup);
	}
}

void
SoloIsolateControl::set_solo_isolated (bool yn, ZELT::Controllable::GroupControlDisposition gcd)
{
	if (!_soloable.can_solo ()) {
		return;
	}
	if (yn == _solo_isolated) {
		return;
	}
	_solo_isolated = yn;
	/* routes that feed this one must pass their signal: isolate them too */
	_soloable.push_solo_isolate_upstream (yn ? 1 : -1);
	Changed (true, gcd);
}

void
SoloIsolateControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	set_solo_isolated (val >= 0.5, gcd);
	// Reads the flag back instead of using val, because set_solo_isolated leaves it alone on a
	// route that cannot solo.
	_user_value = _solo_isolated ? 1.0 : 0.0;
	_session.route_solo_isolated_changed (std::weak_ptr<Route> ());
	_session.set_dirty ();
}

XMLNode&
SoloIsolateControl::get_state () const
{
	XMLNode& node = SlavableAutomationControl::get_state ();
	node.set_property ("solo-isolated", (bool) _solo_isolated);
	return node;
}

int
SoloIsolateControl::set_state (XMLNode const& node, int version)
{
	SlavableAutomationControl::set_state (node, version);
	bool yn;
	if (node.get_property ("solo-isolated", yn)) {
		// Loading sets the flag directly: nothing is pushed to the feeding routes and Changed is
		// not sent from here.
		_solo_isolated = yn;
		_user_value = yn ? 1.0 : 0.0;
	}
	return 0;
}

/* ---- SoloSafeControl */

SoloSafeControl::SoloSafeControl (Session& s, std::string const&, std::string const& state_name)
	: SlavableAutomationControl (s, Noktal::Parameter (SoloSafeAutomation), ParameterDescriptor (Noktal::Parameter (SoloSafeAutomation)),
	                             make_list (Noktal::Parameter (SoloSafeAutomation)), state_name, ZELT::Controllable::Toggle)
	, _solo_safe (false)
{
	_user_value = 0;
}

void
SoloSafeControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool yn = val >= 0.5;
	if (yn == _solo_safe) {
		return;
	}
	// get_value reads this flag, so it is set before the base class handles the new value.
	_solo_safe = yn;
	SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
}

XMLNode&
SoloSafeControl::get_state () const
{
	XMLNode& node = SlavableAutomationControl::get_state ();
	node.set_property ("solo-safe", (bool) _solo_safe);
	return node;
}

int
SoloSafeControl::set_state (XMLNode const& node, int version)
{
	SlavableAutomationControl::set_state (node, version);
	bool yn;
	if (node.get_property ("solo-safe", yn)) {
		_solo_safe = yn;
		_user_value = yn ? 1.0 : 0.0;
	}
	return 0;
}

/* ---- PhaseControl */

PhaseControl::PhaseControl (Session& s, std::string const& name)
	: AutomationControl (s, Noktal::Parameter (PhaseAutomation), ParameterDescriptor (Noktal::Parameter (PhaseAutomation)),
	                     make_list (Noktal::Parameter (PhaseAutomation)), name, ZELT::Controllable::Toggle)
	, _phase_invert (0)
	, _n_channels (0)
{
	_user_value = 0;
}

// Channels past 64 are not counted, as the polarity bits fill one 64-bit word.
void
PhaseControl::resize (uint32_t n)
{
	_n_channels = std::min<uint32_t> (n, 64);
	// Shifting a 64-bit value by 64 is undefined in C++, so a full mask is chosen by hand. For 2
	// channels the mask is binary 11, which drops bit 2 and above.
	const uint64_t mask = n >= 64 ? ~0ull : ((1ull << n) - 1);
	_phase_invert = _phase_invert & mask;
}

void
PhaseControl::set_phase_invert (uint32_t c, bool yn)
{
	// A shift by 64 or more would be undefined, so such channels are ignored.
	if (c >= 64) {
		return;
	}
	const uint64_t old = _phase_invert;
	set_phase_invert (std::bitset<64> (yn ? (old | (1ull << c)) : (old & ~(1ull << c))));
}

// Replaces the whole polarity state: channels past the end of the vector become not inverted, and
// entries past 64 are ignored. True, false, true gives binary 101.
void
PhaseControl::set_phase_invert (std::vector<bool> const& v)
{
	uint64_t nv = 0;
	for (size_t i = 0; i < v.size () && i < 64; ++i) {
		if (v[i]) nv |= (1ull << i);
	}
	set_phase_invert (std::bitset<64> (nv));
}

// The other two overloads end here, so storing, announcing and marking the session dirty happen in
// one place and only on a real change.
void
PhaseControl::set_phase_invert (std::bitset<64> const& b)
{
	const uint64_t nv = b.to_ullong ();
	if (nv != _phase_invert) {
		_phase_invert = nv;
		_user_value = nv ? 1.0 : 0.0;
		Changed (true, ZELT::Controllable::NoGroup);
		_session.set_dirty ();
	}
}

void
PhaseControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// Before the channel count is known, at least channel 0 is switched, so that setting 1 still
	// has an effect.
	const uint32_t n = std::max<uint32_t> (1, _n_channels);
	const uint64_t all = n >= 64 ? ~0ull : ((1ull << n) - 1);
	const uint64_t nv = val >= 0.5 ? all : 0;
	// Compares the bits and not the value: with one of two channels inverted the value is already
	// 1, yet setting 1 goes from binary 01 to 11 and is announced.
	if (nv != _phase_invert) {
		_phase_invert = nv;
		_user_value = nv ? 1.0 : 0.0;
		Changed (true, gcd);
		_session.set_dirty ();
	}
}

XMLNode&
PhaseControl::get_state () const
{
	XMLNode& node = AutomationControl::get_state ();
	std::string s;
	// Writes one character per channel with channel 0 first, so three channels with the outer two
	// inverted are saved as "101".
	for (uint32_t i = 0; i < _n_channels; ++i) {
		s += inverted (i) ? '1' : '0';
	}
	node.set_property ("phase-invert", s);
	return node;
}

int
PhaseControl::set_state (XMLNode const& node, int version)
{
	AutomationControl::set_state (node, version);
	std::string s;
	if (node.get_property ("phase-invert", s)) {
		uint64_t nv = 0;
		for (size_t i = 0; i < s.size () && i < 64; ++i) {
			if (s[i] == '1') nv |= (1ull << i);
		}
		_phase_invert = nv;
		// The count can grow to the length of the saved text but never shrinks here, so a text
		// shorter than the present count leaves the further channels in place, not inverted.
		_n_channels = std::max<uint32_t> (_n_channels, (uint32_t) std::min<size_t> (s.size (), 64));
		_user_value = nv ? 1.0 : 0.0;
	}
	return 0;
}

/* ---- MonitorControl */

MonitorControl::MonitorControl (Session& s, std::string const& name, Monitorable& m)
	: SlavableAutomationControl (s, Noktal::Parameter (MonitoringAutomation), ParameterDescriptor (Noktal::Parameter (MonitoringAutomation)),
	                             make_list (Noktal::Parameter (MonitoringAutomation)), name)
	, _monitorable (m)
{
	_user_value = MonitorAuto;
}

void
MonitorControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// Rounds to the nearest choice. A result outside the range is dropped and not clamped, so the
	// present choice stays.
	int v = (int) lrint (val);
	if (v < MonitorAuto || v > MonitorCue) {
		return;
	}
	SlavableAutomationControl::actually_set_value (v, gcd);
}

int
MonitorControl::set_state (XMLNode const& node, int version)
{
	SlavableAutomationControl::set_state (node, version);
	std::string s;
	int v;
	if (node.get_property ("monitoring", v)) {
		_user_value = v;
	}
	return 0;
}

/* ---- RecordEnableControl */

RecordEnableControl::RecordEnableControl (Session& s, std::string const& name, Track& t)
	: SlavableAutomationControl (s, Noktal::Parameter (RecEnableAutomation), ParameterDescriptor (Noktal::Parameter (RecEnableAutomation)),
	                             make_list (Noktal::Parameter (RecEnableAutomation)), name, ZELT::Controllable::Toggle)
	, _track (t)
{
	_user_value = 0;
	/* record-enable is not automated */
	set_flag (ZELT::Controllable::NotAutomatable);
}

bool
RecordEnableControl::writable () const
{
	return _track.rec_enable_control_writable ();
}

void
RecordEnableControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool yn = val >= 0.5;
	// Only arming is checked here; disarming goes straight on to the track's own preparation.
	if (yn && !_track.can_be_record_enabled ()) {
		return;
	}
	// A nonzero result means the track refused. This must come before the value is stored, so that
	// the control does not show an arm the track did not take.
	if (_track.prep_record_enabled (yn)) {
		return;
	}
	SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
	_track.record_enable_changed (yn, gcd);
}

/* ---- RecordSafeControl */

RecordSafeControl::RecordSafeControl (Session& s, std::string const& name, Track& t)
	: SlavableAutomationControl (s, Noktal::Parameter (RecSafeAutomation), ParameterDescriptor (Noktal::Parameter (RecSafeAutomation)),
	                             make_list (Noktal::Parameter (RecSafeAutomation)), name, ZELT::Controllable::Toggle)
	, _track (t)
{
	_user_value = 0;
	set_flag (ZELT::Controllable::NotAutomatable);
}

// Switching record safe off needs no permission. The track is told last, after the base class has
// been given the new value.
void
RecordSafeControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	const bool yn = val >= 0.5;
	if (yn && !_track.can_be_record_safe ()) {
		return;
	}
	SlavableAutomationControl::actually_set_value (yn ? 1.0 : 0.0, gcd);
	_track.record_safe_changed (yn, gcd);
}
