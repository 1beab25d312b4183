/*
 * Decides the gain a route's processors apply for mute and solo at each mute point. One bit mask
 * says where muting acts, and separate flags say why the route is muted or exempt. mute_gain_at
 * combines mask, flags, session solo state and configuration on every call, so setters only store
 * values. Changing the mask through the mute point methods emits MutePointChanged, while loading
 * state does not.
 */
#include "velmor/control/mute_master.h"

#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

MuteMaster::MuteMaster (Session& s, std::string const&)
	: _session (s)
	, _mute_point (AllPoints)
	, _muted_by_self (false)
	, _soloed_by_self (false)
	, _soloed_by_others (false)
	, _muted_by_masters (false)
	, _solo_ignore (false)
{
	// Without a configuration the mask stays AllPoints. Bits are gathered in a local and stored
	// once, so no half-built mask shows: pre-fader and main alone give 0x1 | 0x8 = 0x9.
	if (Config) {
		int mp = 0;
		if (Config->get_mute_affects_pre_fader ()) mp |= PreFader;
		if (Config->get_mute_affects_post_fader ()) mp |= PostFader;
		if (Config->get_mute_affects_control_outs ()) mp |= Listen;
		if (Config->get_mute_affects_main_outs ()) mp |= Main;
		if (Config->get_mute_affects_surround_sends ()) mp |= SurroundSend;
		_mute_point = mp;
	}
}

bool
MuteMaster::muted_by_others_soloing_at (MutePoint mp) const
{
	// The mask gates solo muting too: with a mask of 0x8, others' solo silences the route at Main
	// only.
	return (_mute_point & mp) && _session.soloing () && !_solo_ignore && !_soloed_by_self && !_soloed_by_others;
}

gain_t
MuteMaster::mute_gain_at (MutePoint mp) const
{
	const gain_t solo_mute_gain = Config ? Config->get_solo_mute_gain () : 0.f;
	if (Config && Config->get_solo_mute_override ()) {
		// Own solo is tested before the mutes, so a muted and soloed route passes at 1 here but
		// gives 0 without the override.
		if (_soloed_by_self) {
			return 1.f;
		}
		if (muted_by_self_at (mp) || muted_by_masters_at (mp)) {
			return 0.f;
		}
		if (muted_by_others_soloing_at (mp)) {
			return solo_mute_gain;
		}
		return 1.f;
	}
	// An explicit mute comes before solo muting, so its 0 wins over a non-zero solo mute gain.
	if (muted_by_self_at (mp) || muted_by_masters_at (mp)) {
		return 0.f;
	}
	if (muted_by_others_soloing_at (mp)) {
		return solo_mute_gain;
	}
	return 1.f;
}

void
MuteMaster::mute_at (MutePoint mp)
{
	// Tests for any missing bit: mask 0x3 with mp 0x6 becomes 0x7 and signals once, and a repeat
	// does nothing.
	if ((_mute_point & mp) != mp) {
		_mute_point = _mute_point | mp;
		MutePointChanged ();
	}
}

void
MuteMaster::unmute_at (MutePoint mp)
{
	// One shared bit is enough here: mask 0x7 without 0x6 leaves 0x1.
	if (_mute_point & mp) {
		_mute_point = _mute_point & ~mp;
		MutePointChanged ();
	}
}

void
MuteMaster::set_mute_points (MutePoint mp)
{
	if (_mute_point != (int) mp) {
		_mute_point = mp;
		MutePointChanged ();
	}
}

void
MuteMaster::set_mute_points (std::string const& s)
{
	set_mute_points (string_to_mute_points (s));
}

std::string
MuteMaster::mute_points_to_string (MutePoint mp)
{
	std::string s;
	auto add = [&s] (const char* n) {
		if (!s.empty ()) s += ",";
		s += n;
	};
	// The order is fixed, so equal masks give equal text: 0x9 is "PreFader,Main", and 0 an empty
	// string.
	if (mp & PreFader) add ("PreFader");
	if (mp & PostFader) add ("PostFader");
	if (mp & Listen) add ("Listen");
	if (mp & Main) add ("Main");
	if (mp & SurroundSend) add ("SurroundSend");
	return s;
}

MuteMaster::MutePoint
MuteMaster::string_to_mute_points (std::string const& s)
{
	int mp = 0;
	// Substring search ignores order, separators and unknown words. It works because no point's
	// name contains another's; a new name must keep that.
	if (s.find ("PreFader") != std::string::npos) mp |= PreFader;
	if (s.find ("PostFader") != std::string::npos) mp |= PostFader;
	if (s.find ("Listen") != std::string::npos) mp |= Listen;
	if (s.find ("Main") != std::string::npos) mp |= Main;
	if (s.find ("SurroundSend") != std::string::npos) mp |= SurroundSend;
	return (MutePoint) mp;
}

XMLNode&
MuteMaster::get_state () const
{
	// Allocated here and returned by reference, so the caller takes over the node. Solo and master
	// flags are not saved.
	XMLNode* node = new XMLNode ("MuteMaster");
	node->set_property ("mute-point", mute_points_to_string ((MutePoint) _mute_point.load ()));
	node->set_property ("muted", (bool) _muted_by_self);
	return *node;
}

int
MuteMaster::set_state (XMLNode const& node, int)
{
	std::string s;
	// A missing property leaves the present value alone.
	if (node.get_property ("mute-point", s)) {
		_mute_point = string_to_mute_points (s);
	}
	bool yn;
	if (node.get_property ("muted", yn)) {
		_muted_by_self = yn;
	}
	return 0;
}
