/*
 * Supplies the blocks of samples or MIDI that an export reads, and saves and restores the choice
 * of channels. A read returns a pointer to data held in the channel's own buffer, a port, a
 * route's tap or a factory shared by a region's channels; null means that there is nothing to
 * read. Ports and routes are held weakly, so a channel does not keep them alive. prepare_export
 * belongs before the reads: it sets a region's start position or switches a route's tap on. A
 * configuration keeps its channels in the order they were registered.
 */
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "velmor/export/export_channel_configuration.h"

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/xml.h"

#include "velmor/mixer/io.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;

// The size is the longest block that read can serve; it is allocated here so that read need not
// allocate.
PortExportChannel::PortExportChannel ()
	: _buffer (16384, 0.f)
{
}

void
PortExportChannel::add_port (std::weak_ptr<AudioPort> p)
{
	_ports.push_back (p);
}

Sample const*
PortExportChannel::read (pframes_t nframes)
{
	if (_buffer.size () < nframes) {
		return 0; /* longer than the buffer made with the channel */
	}
	if (_ports.size () == 1) {
		/* one port (each side of a bus): its buffer is handed on as it is,
		 * valid for the cycle like the sum */
		if (std::shared_ptr<AudioPort> p = _ports.front ().lock ()) {
			return p->get_audio_buffer (nframes).data ();
		}
		// Null when the single port is gone, while a missing port in the sum below just adds
		// nothing.
		return 0;
	}
	// Cleared first, so a channel with no ports reads as silence.
	std::fill (_buffer.begin (), _buffer.begin () + nframes, 0.f);
	for (auto const& w : _ports) {
		if (std::shared_ptr<AudioPort> p = w.lock ()) {
			Sample const* d = p->get_audio_buffer (nframes).data ();
			for (pframes_t i = 0; i < nframes; ++i) {
				_buffer[i] += d[i];
			}
		}
	}
	return _buffer.data ();
}

std::string
PortExportChannel::name () const
{
	// Ports a and b give "a+b"; ports that are gone are left out.
	std::string n;
	for (auto const& w : _ports) {
		if (std::shared_ptr<AudioPort> p = w.lock ()) {
			n += (n.empty () ? "" : "+") + p->name ();
		}
	}
	return n;
}

XMLNode&
PortExportChannel::get_state () const
{
	// Allocated here and handed over with the reference: ExportChannelConfiguration::get_state
	// attaches it without a copy.
	XMLNode* node = new XMLNode ("Channel");
	node->set_property ("type", std::string ("port"));
	for (auto const& w : _ports) {
		if (std::shared_ptr<AudioPort> p = w.lock ()) {
			node->add_child ("Port")->set_property ("name", p->name ());
		}
	}
	return *node;
}

RouteExportChannel::RouteExportChannel (std::shared_ptr<Route> r, uint32_t channel)
	: _route (r)
	, _channel (channel)
{
}

RouteExportChannel::~RouteExportChannel ()
{
	// The tap is taken off just if this channel put it on, so that the calls on the route stay
	// paired.
	if (_tapping) {
		if (std::shared_ptr<Route> r = _route.lock ()) {
			r->remove_export_tap ();
		}
	}
}

void
RouteExportChannel::prepare_export (samplepos_t)
{
	// A repeated call must not add a second tap, as the destructor removes one. If the route is
	// gone, the flag stays false.
	if (_tapping) {
		return;
	}
	if (std::shared_ptr<Route> r = _route.lock ()) {
		r->add_export_tap ();
		_tapping = true;
	}
}

PortExportMIDI::PortExportMIDI ()
{
}

void
PortExportMIDI::set_port (std::weak_ptr<MidiPort> p)
{
	_port = p;
}

MidiBuffer const*
PortExportMIDI::read_midi (pframes_t nframes)
{
	std::shared_ptr<MidiPort> p = _port.lock ();
	return p ? &p->get_midi_buffer (nframes) : nullptr;
}

std::string
PortExportMIDI::name () const
{
	std::shared_ptr<MidiPort> p = _port.lock ();
	return p ? p->name () : std::string ();
}

XMLNode&
PortExportMIDI::get_state () const
{
	XMLNode* node = new XMLNode ("Channel");
	node->set_property ("type", std::string ("midi-port"));
	if (std::shared_ptr<MidiPort> p = _port.lock ()) {
		node->add_child ("Port")->set_property ("name", p->name ());
	}
	return *node;
}

void
PortExportChannel::create_from_outputs (std::list<ExportChannelPtr>& list, std::shared_ptr<Route> route)
{
	if (!route || !route->output ()) {
		return;
	}
	std::shared_ptr<IO> out = route->output ();
	// Each audio port becomes a channel of its own, in port order, so a stereo output gives two.
	for (uint32_t i = 0; i < out->n_ports ().n_audio (); ++i) {
		if (std::shared_ptr<AudioPort> p = out->audio (i)) {
			std::shared_ptr<PortExportChannel> c (new PortExportChannel ());
			c->add_port (p);
			list.push_back (c);
		}
	}
}

void
RouteExportChannel::create_from_route (std::list<ExportChannelPtr>& list, std::shared_ptr<Route> route)
{
	const uint32_t n = route->n_export_tap_channels ();
	for (uint32_t i = 0; i < n; ++i) {
		list.push_back (ExportChannelPtr (new RouteExportChannel (route, i)));
	}
}

Sample const*
RouteExportChannel::read (pframes_t nframes)
{
	std::shared_ptr<Route> r = _route.lock ();
	if (!r) {
		return 0;
	}
	return r->export_tap_channel (_channel, nframes);
}

std::string
RouteExportChannel::name () const
{
	std::shared_ptr<Route> r = _route.lock ();
	// Counted from 1 for the reader, while the saved "channel" property counts from 0.
	return r ? string_compose ("%1 %2", r->name (), _channel + 1) : std::string ();
}

XMLNode&
RouteExportChannel::get_state () const
{
	XMLNode* node = new XMLNode ("Channel");
	node->set_property ("type", std::string ("route"));
	if (std::shared_ptr<Route> r = _route.lock ()) {
		node->set_property ("route-id", r->id ());
	}
	node->set_property ("channel", _channel);
	return *node;
}

/* ---- a region's contents */

namespace {

class RegionExportChannel : public ExportChannel
{
public:
	RegionExportChannel (std::shared_ptr<RegionExportChannelFactory> f, uint32_t c, std::string const& region_name)
		: _factory (f), _channel (c), _region_name (region_name) {}
	Sample const* read (pframes_t nframes) override { return _factory->read (_channel, nframes); }
	std::string name () const override { return string_compose ("%1 %2", _region_name, _channel + 1); }
	XMLNode& get_state () const override
	{
		XMLNode* node = new XMLNode ("Channel");
		node->set_property ("type", std::string ("region"));
		node->set_property ("channel", _channel);
		return *node;
	}
	void prepare_export (samplepos_t start) override
	{
		// The position belongs to the shared factory, so one reset through the first channel
		// serves all.
		if (_channel == 0) {
			_factory->prepare (start);
		}
	}

private:
	/* the factory lives as long as a channel it made */
	std::shared_ptr<RegionExportChannelFactory> _factory;
	uint32_t _channel;
	std::string _region_name;
};

} // namespace

namespace {

/* A region's block [pos, pos + n) as it sounds: its effects take all its
 * channels together (as playback feeds them), with its fades, gain and
 * envelope; silence where it does not reach. The effects' automation runs
 * in the region's own time, from its start. */
void
read_region_through_effects (AudioRegion const& r, std::vector<std::vector<Sample>>& bufs, samplepos_t pos, pframes_t n)
{
	/* the export thread's scratch for the envelope and the layers below */
	thread_local std::vector<Sample> mix;
	thread_local std::vector<float> gain;
	// Both vectors grow together, so the size of one speaks for both; they do not shrink, and
	// later blocks of that size or less reuse them.
	if (mix.size () < n) {
		mix.resize (n);
		gain.resize (n);
	}
	std::vector<Sample*> ptrs;
	ptrs.reserve (bufs.size ());
	for (auto& b : bufs) {
		std::fill (b.begin (), b.begin () + n, 0.f);
		ptrs.push_back (b.data ());
	}
	r.read_channels_at (ptrs.data (), 0, (uint32_t) ptrs.size (), mix.data (), gain.data (), pos, n);
}

} // namespace

// shared_from_this needs the region to be owned by a shared_ptr already; the cast away from const
// serves that call, and the pointer kept is const again.
RegionExportChannelFactory::RegionExportChannelFactory (Session*, AudioRegion const& region, AudioTrack&, Type t)
	: _region (std::dynamic_pointer_cast<AudioRegion const> (const_cast<AudioRegion&> (region).shared_from_this ()))
	, _type (t)
	, _n_channels (region.n_channels ())
	, _position (region.position_sample ())
	, _buffers (_n_channels, std::vector<Sample> (16384, 0.f))
	, _pending (_n_channels, false)
{
}

RegionExportChannelFactory::~RegionExportChannelFactory ()
{
}

ExportChannelPtr
RegionExportChannelFactory::create (uint32_t channel)
{
	// The channel keeps a shared_ptr to the factory, so the factory itself must be held by one
	// when this is called.
	return ExportChannelPtr (new RegionExportChannel (shared_from_this (), channel, _region ? _region->name () : std::string ()));
}

void
RegionExportChannelFactory::prepare (samplepos_t start)
{
	_position = start;
	// Drops blocks not yet handed out, so that the next read fetches from the new start.
	std::fill (_pending.begin (), _pending.end (), false);
}

// Works in cycles common to all channels: the first read fills every buffer, moves the position on
// and marks all as pending; each channel's read then clears its own mark. With two channels, read
// 0 loads, read 1 takes what is there, and the next read 0 loads again. So each channel must be
// read once per cycle, with the same nframes; a second read of one would move all of them on.
Sample const*
RegionExportChannelFactory::read (uint32_t channel, pframes_t nframes)
{
	if (channel >= _n_channels || !_region || nframes > _buffers[0].size ()) {
		return 0;
	}
	if (!_pending[channel]) {
		/* a new cycle: every channel's block at once */
		const samplepos_t rstart = _region->position_sample ();
		const samplecnt_t rlen = _region->length_samples ();
		const bool through_effects = _type == RegionProcessed && _region->has_region_fx ();
		if (through_effects) {
			read_region_through_effects (*_region, _buffers, _position, nframes);
		}
		for (uint32_t c = 0; c < _n_channels && !through_effects; ++c) {
			Sample* buf = _buffers[c].data ();
			std::fill (buf, buf + nframes, 0.f);
			/* the part of this block that the region covers */
			const samplepos_t from = std::max<samplepos_t> (_position, rstart);
			// For a block of 200 at 900 and a long region starting at 1000, from is 1000 and to is
			// 1100: 100 samples follow 100 of silence.
			const samplepos_t to = std::min<samplepos_t> (_position + nframes, rstart + rlen);
			if (to <= from) {
				continue;
			}
			Sample* dst = buf + (from - _position);
			const samplecnt_t n = to - from;
			// Raw takes the source's samples, counted from the source's beginning; otherwise the
			// region does the reading, at an offset from its own start.
			if (_type == UnprocessedRaw) {
				if (std::shared_ptr<AudioSource> src = _region->audio_source (c)) {
					src->read (dst, _region->start_sample () + (from - rstart), n);
				}
			} else {
				_region->read (dst, from - rstart, n, c);
			}
		}
		_position += nframes;
		std::fill (_pending.begin (), _pending.end (), true);
	}
	_pending[channel] = false;
	return _buffers[channel].data ();
}

ExportChannelConfiguration::ExportChannelConfiguration (Session& s)
	: _session (s)
	, _split (false)
{
}

bool
ExportChannelConfiguration::register_channel (ExportChannelPtr c)
{
	if (!c) {
		return false;
	}
	_channels.push_back (c);
	return true;
}

bool
ExportChannelConfiguration::all_channels_have_ports () const
{
	// Just port channels can fail this: other kinds are passed over, and an empty configuration
	// gives true.
	for (auto const& c : _channels) {
		if (std::shared_ptr<PortExportChannel> p = std::dynamic_pointer_cast<PortExportChannel> (c)) {
			if (p->get_ports ().empty ()) {
				return false;
			}
		}
	}
	return true;
}

bool
ExportChannelConfiguration::is_midi () const
{
	// Without this, an empty configuration would pass the loop and count as MIDI.
	if (_channels.empty ()) {
		return false;
	}
	for (auto const& c : _channels) {
		if (!c || !c->is_midi ()) {
			return false;
		}
	}
	return true;
}

XMLNode&
ExportChannelConfiguration::get_state () const
{
	XMLNode* node = new XMLNode ("ExportChannelConfiguration");
	node->set_property ("name", _name);
	node->set_property ("split", _split);
	node->set_property ("region-processing", _region_type);
	for (auto const& c : _channels) {
		node->add_child_nocopy (c->get_state ());
	}
	return *node;
}

int
ExportChannelConfiguration::set_state (XMLNode const& node)
{
	if (node.name () != "ExportChannelConfiguration") {
		return -1;
	}
	node.get_property ("name", _name);
	node.get_property ("split", _split);
	node.get_property ("region-processing", _region_type);
	_channels.clear ();
	// A channel that cannot be restored turns the result to -1 but does not stop the rest, so
	// after a failure the list can still hold those that were found.
	int ret = 0;
	for (XMLNode const* c : node.children ("Channel")) {
		std::string type;
		c->get_property ("type", type);
		if (type == "route") {
			std::string id;
			uint32_t channel = 0;
			std::shared_ptr<Route> r;
			if (c->get_property ("route-id", id) && c->get_property ("channel", channel)) {
				r = _session.route_by_id (ZELT::ID (id));
			}
			// The route may now have fewer channels than when this was saved.
			if (!r || channel >= r->n_export_tap_channels ()) {
				ret = -1;
				continue;
			}
			_channels.push_back (ExportChannelPtr (new RouteExportChannel (r, channel)));
		} else if (type == "port") {
			std::shared_ptr<PortExportChannel> pc (new PortExportChannel ());
			for (XMLNode const* p : c->children ("Port")) {
				std::string name;
				if (!p->get_property ("name", name)) {
					continue;
				}
				// The cast gives null for a port that is not audio, which then counts as missing.
				std::shared_ptr<AudioPort> ap = std::dynamic_pointer_cast<AudioPort> (_session.engine ().get_port_by_name (name));
				if (ap) {
					pc->add_port (ap);
				} else {
					ret = -1;
				}
			}
			/* a channel without ports stays: it keeps its place (silent) in the file */
			_channels.push_back (pc);
		} else if (type == "midi-port") {
			std::shared_ptr<PortExportMIDI> mc (new PortExportMIDI ());
			XMLNode const* p = c->child ("Port");
			std::string name;
			std::shared_ptr<MidiPort> mp;
			if (p && p->get_property ("name", name)) {
				mp = std::dynamic_pointer_cast<MidiPort> (_session.engine ().get_port_by_name (name));
			}
			// Unlike an audio channel without ports, a MIDI channel without its port is left out.
			if (!mp) {
				ret = -1;
				continue;
			}
			mc->set_port (mp);
			_channels.push_back (mc);
		} else if (type == "region") {
			/* a region's channels come from the region export's page, not the file */
			continue;
		} else {
			ret = -1;
		}
	}
	return ret;
}
