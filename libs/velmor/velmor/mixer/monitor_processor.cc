/*
 * Applies the monitor section's cut, dim, solo, polarity, solo boost and mono to each cycle's
 * audio. The setters write to controls that run reads; run folds them into one gain per channel,
 * then averages the channels if mono is on. configure_io builds a new channel list and publishes
 * it through an atomic pointer, while _spare and _retired keep earlier channels and lists alive.
 * Loaded settings for channels that are not configured yet wait in _spare until configure_io takes
 * them up. SoloCutControl stands apart: its value is the configuration's solo mute gain.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/mixer/amp.h"
#include "velmor/process/buffer.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"

using namespace VELMOR;

namespace {

// Limits both the configurations accepted and the channel ids read from a saved state, and so the
// size _spare can reach.
const uint32_t max_channels = 128;
const size_t mono_capacity = 8192;

} // namespace

/* ---- MonitorSectionControl */

ParameterDescriptor
MonitorSectionControl::descriptor (Kind k)
{
	switch (k) {
	case DimLevel: {
		ParameterDescriptor d ((Noktal::Parameter (GainAutomation)));
		d.lower = 0.f;
		d.upper = 1.f;
		// -20 dB is a coefficient of 0.1.
		d.normal = dB_to_coefficient (-20.f);
		return d;
	}
	case SoloBoost: {
		ParameterDescriptor d ((Noktal::Parameter (GainAutomation)));
		d.lower = 1.f;
		// The boost can raise but not lower the level: from 1 up to 10 dB, about 3.16.
		d.upper = dB_to_coefficient (10.f);
		d.normal = 1.f;
		return d;
	}
	default:
		break;
	}
	ParameterDescriptor d;
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.toggled = true;
	return d;
}

MonitorSectionControl::MonitorSectionControl (Session& s, std::string const& name, Kind k, double initial)
	: AutomationControl (s, Noktal::Parameter (k == Switch ? NullAutomation : GainAutomation), descriptor (k), std::shared_ptr<AutomationList> (), name)
{
	// The starting value is clamped to the descriptor's range and written straight to the field,
	// without going through set_value. A dim level of 1.5 would start as 1.
	_user_value = std::max ((double) _desc.lower, std::min ((double) _desc.upper, initial));
}

/* ---- MonitorProcessor */

MonitorProcessor::MonitorProcessor (Session& s)
	: Processor (s, "MonitorOut")
	, _cut_all (new MonitorSectionControl (s, "monitor-cut-all", MonitorSectionControl::Switch, 0))
	, _dim_all (new MonitorSectionControl (s, "monitor-dim-all", MonitorSectionControl::Switch, 0))
	, _mono (new MonitorSectionControl (s, "monitor-mono", MonitorSectionControl::Switch, 0))
	, _dim_level (new MonitorSectionControl (s, "monitor-dim-level", MonitorSectionControl::DimLevel, dB_to_coefficient (-20.f)))
	, _solo_boost (new MonitorSectionControl (s, "monitor-solo-boost", MonitorSectionControl::SoloBoost, 1.0))
	, _channels (new ChannelList)
	, _rt_channels (nullptr)
	, _mono_buffer (mono_capacity, 0.f)
{
	// The process thread reads this raw pointer; _channels is what owns the list, so the two have
	// to change together.
	_rt_channels = _channels.get ();
	activate ();
}

MonitorProcessor::~MonitorProcessor ()
{
}

std::shared_ptr<MonitorProcessor::Channel>
MonitorProcessor::make_channel (uint32_t chn)
{
	std::shared_ptr<Channel> c (new Channel);
	const std::string n = std::to_string (chn);
	c->cut.reset (new MonitorSectionControl (_session, "monitor-cut-" + n, MonitorSectionControl::Switch, 0));
	c->dim.reset (new MonitorSectionControl (_session, "monitor-dim-" + n, MonitorSectionControl::Switch, 0));
	c->solo.reset (new MonitorSectionControl (_session, "monitor-solo-" + n, MonitorSectionControl::Switch, 0));
	c->polarity.reset (new MonitorSectionControl (_session, "monitor-invert-" + n, MonitorSectionControl::Switch, 0));
	return c;
}

bool
MonitorProcessor::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return in.n_audio () <= max_channels;
}

bool
MonitorProcessor::configure_io (ChanCount in, ChanCount out)
{
	if (in != out || in.n_audio () > max_channels) {
		return false;
	}
	const uint32_t n = in.n_audio ();
	if (n != _channels->size ()) {
		/* a new list for the process thread; the channels keep their settings */
		std::shared_ptr<ChannelList> nl (new ChannelList);
		// Each slot takes the channel in use, else one remembered in _spare, else a new one.
		// Channels are shared with the old list, so their controls and current gain carry over.
		for (uint32_t i = 0; i < n; ++i) {
			if (i < _channels->size ()) {
				nl->push_back ((*_channels)[i]);
			} else if (i < _spare.size () && _spare[i]) {
				nl->push_back (_spare[i]);
			} else {
				nl->push_back (make_channel (i));
			}
		}
		// _spare grows here but never shrinks, so settings loaded for higher channels are not
		// lost.
		if (_spare.size () < _channels->size ()) {
			_spare.resize (_channels->size ());
		}
		for (uint32_t i = 0; i < _channels->size (); ++i) {
			// Going from 4 channels to 2 and back to 4 brings channels 2 and 3 back with their
			// settings.
			_spare[i] = (*_channels)[i];
		}
		// A cycle under way may still be reading the old list through the raw pointer, so it is
		// kept alive rather than freed here.
		_retired.push_back (_channels);
		_channels = nl;
		// Release pairs with the acquire load in run, so the process thread sees a fully built
		// list.
		_rt_channels.store (_channels.get (), std::memory_order_release);
	}
	return Processor::configure_io (in, out);
}

uint32_t
MonitorProcessor::n_channels () const
{
	return (uint32_t) _channels->size ();
}

std::shared_ptr<MonitorProcessor::Channel>
MonitorProcessor::channel (uint32_t chn) const
{
	if (chn >= _channels->size ()) {
		return std::shared_ptr<Channel> ();
	}
	return (*_channels)[chn];
}

void
MonitorProcessor::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	ChannelList const* cl = _rt_channels.load (std::memory_order_acquire);
	if (!cl) {
		return;
	}
	// The buffers may hold fewer or more audio channels than the list; only those found in both
	// are processed.
	const uint32_t n = std::min ((uint32_t) cl->size (), bufs.count ().n_audio ());
	if (n == 0) {
		return;
	}

	const gain_t dim_level = _dim_level->level ();
	const gain_t global_cut = _cut_all->on () ? 0.f : 1.f;
	const bool dim_everything = _dim_all->on ();
	// The boost follows the session's solo and listen state, not the solo switches of the monitor
	// channels.
	const gain_t boost = (_session.soloing () || _session.listening ()) ? _solo_boost->level () : 1.f;

	bool any_solo = false;
	for (uint32_t c = 0; c < n; ++c) {
		if ((*cl)[c]->solo->on ()) {
			any_solo = true;
			break;
		}
	}

	for (uint32_t c = 0; c < n; ++c) {
		Channel& ch = *(*cl)[c];
		gain_t target;
		if (any_solo && !ch.solo->on ()) {
			/* soloing a monitor channel silences the others */
			target = 0.f;
		} else {
			/* dimmed once, whether by the channel or by the whole output */
			const gain_t dim = (dim_everything || ch.dim->on ()) ? dim_level : 1.f;
			// With dim level 0.1, boost 2 and no cut this is 0.2, or -0.2 once the polarity is
			// inverted. A soloed channel also comes through here, so a cut still silences it.
			target = global_cut * (ch.cut->on () ? 0.f : 1.f) * dim * boost;
			if (ch.polarity->on ()) {
				target = -target;
			}
		}
		// Skipped only when the gain was at unity and stays there; a channel returning to unity
		// still goes through apply_gain.
		if (target == 1.f && ch.current_gain == 1.f) {
			continue;
		}
		Amp::apply_gain (bufs.get_audio (c), _session.nominal_sample_rate (), nframes, ch.current_gain, target);
		ch.current_gain = target;
	}

	// Mono works on the channels after their gains. The sum needs the preallocated buffer, so a
	// cycle longer than that buffer is left as it is.
	if (_mono->on () && n > 1 && nframes <= _mono_buffer.size ()) {
		/* every channel gets the average of all */
		Sample* m = _mono_buffer.data ();
		memcpy (m, bufs.get_audio (0).data (), nframes * sizeof (Sample));
		for (uint32_t c = 1; c < n; ++c) {
			Sample const* s = bufs.get_audio (c).data ();
			for (pframes_t i = 0; i < nframes; ++i) {
				m[i] += s[i];
			}
		}
		// Cut channels count in the divisor too: a sample of 0.8 beside a cut channel gives 0.4 on
		// both.
		const float scale = 1.f / n;
		for (pframes_t i = 0; i < nframes; ++i) {
			m[i] *= scale;
		}
		for (uint32_t c = 0; c < n; ++c) {
			memcpy (bufs.get_audio (c).data (), m, nframes * sizeof (Sample));
		}
	}
}

void
MonitorProcessor::set_cut_all (bool yn)
{
	_cut_all->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
}

void
MonitorProcessor::set_dim_all (bool yn)
{
	_dim_all->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
}

void
MonitorProcessor::set_mono (bool yn)
{
	_mono->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
}

void
MonitorProcessor::set_dim_level (gain_t g)
{
	_dim_level->set_value (g, ZELT::Controllable::NoGroup);
}

void
MonitorProcessor::set_solo_boost_level (gain_t g)
{
	_solo_boost->set_value (g, ZELT::Controllable::NoGroup);
}

void
MonitorProcessor::set_cut (uint32_t chn, bool yn)
{
	// A channel number past the configured ones gives a null pointer and the call does nothing;
	// the other per-channel setters do the same.
	if (auto c = channel (chn)) {
		c->cut->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
	}
}

void
MonitorProcessor::set_dim (uint32_t chn, bool yn)
{
	if (auto c = channel (chn)) {
		c->dim->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
	}
}

void
MonitorProcessor::set_solo (uint32_t chn, bool yn)
{
	if (auto c = channel (chn)) {
		c->solo->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
	}
}

void
MonitorProcessor::set_polarity (uint32_t chn, bool yn)
{
	if (auto c = channel (chn)) {
		c->polarity->set_value (yn ? 1 : 0, ZELT::Controllable::NoGroup);
	}
}

bool
MonitorProcessor::cut (uint32_t chn) const
{
	// A channel that does not exist reads as not cut; the three queries below answer false in the
	// same way.
	auto c = channel (chn);
	return c && c->cut->on ();
}

bool
MonitorProcessor::dimmed (uint32_t chn) const
{
	auto c = channel (chn);
	return c && c->dim->on ();
}

bool
MonitorProcessor::soloed (uint32_t chn) const
{
	auto c = channel (chn);
	return c && c->solo->on ();
}

bool
MonitorProcessor::inverted (uint32_t chn) const
{
	auto c = channel (chn);
	return c && c->polarity->on ();
}

bool
MonitorProcessor::monitor_active () const
{
	// Looks at the solo switches of the configured channels alone; cut, dim and mono do not count.
	for (auto const& c : *_channels) {
		if (c->solo->on ()) {
			return true;
		}
	}
	return false;
}

std::shared_ptr<MonitorSectionControl>
MonitorProcessor::channel_cut_control (uint32_t chn) const
{
	// Past the last channel the result is an empty pointer, so callers have to check it. This
	// holds for all four control getters.
	auto c = channel (chn);
	return c ? c->cut : std::shared_ptr<MonitorSectionControl> ();
}

std::shared_ptr<MonitorSectionControl>
MonitorProcessor::channel_dim_control (uint32_t chn) const
{
	auto c = channel (chn);
	return c ? c->dim : std::shared_ptr<MonitorSectionControl> ();
}

std::shared_ptr<MonitorSectionControl>
MonitorProcessor::channel_solo_control (uint32_t chn) const
{
	auto c = channel (chn);
	return c ? c->solo : std::shared_ptr<MonitorSectionControl> ();
}

std::shared_ptr<MonitorSectionControl>
MonitorProcessor::channel_polarity_control (uint32_t chn) const
{
	auto c = channel (chn);
	return c ? c->polarity : std::shared_ptr<MonitorSectionControl> ();
}

XMLNode&
MonitorProcessor::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("monitor"));
	node.set_property ("dim-level", (float) dim_level ());
	node.set_property ("solo-boost-level", (float) solo_boost_level ());
	node.set_property ("cut-all", cut_all ());
	node.set_property ("dim-all", dim_all ());
	node.set_property ("mono", mono ());
	node.set_property ("channels", (uint32_t) _channels->size ());
	// The index in the current list is saved as the id, which set_state uses to find the channel
	// again.
	for (uint32_t i = 0; i < _channels->size (); ++i) {
		Channel const& c = *(*_channels)[i];
		XMLNode* cn = new XMLNode ("Channel");
		cn->set_property ("id", i);
		cn->set_property ("cut", c.cut->on ());
		cn->set_property ("dim", c.dim->on ());
		cn->set_property ("solo", c.solo->on ());
		cn->set_property ("invert", c.polarity->on ());
		node.add_child_nocopy (*cn);
	}
	return node;
}

int
MonitorProcessor::set_state (XMLNode const& node, int version)
{
	/* read everything first: a node with a bad channel changes nothing */
	struct Flags {
		bool cut = false, dim = false, solo = false, invert = false;
	};
	std::vector<std::pair<uint32_t, Flags>> chans;
	for (auto c : node.children ()) {
		if (c->name () != "Channel") {
			continue;
		}
		uint32_t id;
		// The limit also bounds the resize of _spare below.
		if (!c->get_property ("id", id) || id >= max_channels) {
			ZELT::error << "MonitorProcessor: a channel without a valid id" << ZELT::endmsg;
			return -1;
		}
		// Flags start off, for a node that lacks some of them.
		Flags f;
		c->get_property ("cut", f.cut);
		c->get_property ("dim", f.dim);
		c->get_property ("solo", f.solo);
		c->get_property ("invert", f.invert);
		chans.push_back (std::make_pair (id, f));
	}

	Processor::set_state (node, version);

	float f;
	bool yn;
	// A property missing from the node leaves the present setting as it is.
	if (node.get_property ("dim-level", f)) set_dim_level (f);
	if (node.get_property ("solo-boost-level", f)) set_solo_boost_level (f);
	if (node.get_property ("cut-all", yn)) set_cut_all (yn);
	if (node.get_property ("dim-all", yn)) set_dim_all (yn);
	if (node.get_property ("mono", yn)) set_mono (yn);

	for (auto const& c : chans) {
		std::shared_ptr<Channel> ch = channel (c.first);
		if (!ch) {
			/* not configured yet: keep the settings for when the channel appears */
			if (_spare.size () <= c.first) {
				// With no channels configured, id 3 grows _spare to four slots and fills just the
				// last. The others stay null, which configure_io checks for before it uses one.
				_spare.resize (c.first + 1);
			}
			if (!_spare[c.first]) {
				_spare[c.first] = make_channel (c.first);
			}
			ch = _spare[c.first];
		}
		ch->cut->set_value (c.second.cut ? 1 : 0, ZELT::Controllable::NoGroup);
		ch->dim->set_value (c.second.dim ? 1 : 0, ZELT::Controllable::NoGroup);
		ch->solo->set_value (c.second.solo ? 1 : 0, ZELT::Controllable::NoGroup);
		ch->polarity->set_value (c.second.invert ? 1 : 0, ZELT::Controllable::NoGroup);
	}
	return 0;
}

/* ---- SoloCutControl */

SoloCutControl::SoloCutControl (Session& s)
	: AutomationControl (s, Noktal::Parameter (GainAutomation), [] () {
		ParameterDescriptor d ((Noktal::Parameter (GainAutomation)));
		d.lower = 0.f;
		d.upper = 1.f;
		d.normal = 0.f;
		return d;
	} (), std::shared_ptr<AutomationList> (), "solo-cut")
{
}

double
SoloCutControl::get_value () const
{
	// Nothing is stored in this control; without a configuration it reads 0, full silence.
	return Config ? Config->get_solo_mute_gain () : 0.0;
}

void
SoloCutControl::actually_set_value (double v, ZELT::Controllable::GroupControlDisposition gcd)
{
	// Keeps the gain between silence and unity: 1.5 becomes 1.
	v = std::max (0.0, std::min (1.0, v));
	if (Config) {
		/* the configuration announces the change; config_changed passes it on */
		Config->set_solo_mute_gain ((gain_t) v);
	}
	(void) gcd;
}

void
SoloCutControl::config_changed (std::string const& key)
{
	// Changes to other configuration keys are ignored, so listeners hear of this gain alone.
	if (key == "solo-mute-gain") {
		Changed (true, ZELT::Controllable::NoGroup);
	}
}
