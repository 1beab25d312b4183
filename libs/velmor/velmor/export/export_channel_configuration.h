#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class AudioPort;
class AudioRegion;
class MidiBuffer;
class MidiPort;
class AudioTrack;
class Route;
class Session;

/* One channel of an export: where its samples come from, each cycle. */
class ExportChannel
{
public:
	virtual ~ExportChannel () {}
	/* Process thread, once per cycle while an export captures: the `nframes` samples
	 * of this cycle, valid until the cycle ends; null when there are none (the
	 * exporter writes silence). Real-time safe. */
	virtual Sample const* read (pframes_t nframes) = 0;
	/* a name for the channel list of the export dialog; get_state: its node in a preset */
	virtual std::string name () const = 0;
	virtual XMLNode& get_state () const = 0;
	/* Export thread, before a time span is played from `start` (the channel's
	 * first read is for that sample). */
	virtual void prepare_export (samplepos_t /*start*/) {}
	/* A MIDI channel gives events instead of samples (its `read` gives none);
	 * a configuration of MIDI channels only is written as a MIDI file. */
	virtual bool is_midi () const { return false; }
	/* process thread, like `read`: this cycle's events, or null */
	virtual MidiBuffer const* read_midi (pframes_t /*nframes*/) { return nullptr; }
};

typedef std::shared_ptr<ExportChannel> ExportChannelPtr;

/* The sum of some ports (e.g. the master's outputs). */
class PortExportChannel : public ExportChannel
{
public:
	/* the buffer for the sum is made here: 16384 samples, the longest cycle read */
	PortExportChannel ();
	/* one channel per audio output port of the route, in port order, each
	 * reading that port: what the route sends out, after all its processing */
	static void create_from_outputs (std::list<ExportChannelPtr>& list, std::shared_ptr<Route> route);
	/* GUI thread, before the export; the ports are held weakly (a port gone reads as silence) */
	void add_port (std::weak_ptr<AudioPort>);
	std::list<std::weak_ptr<AudioPort>> const& get_ports () const { return _ports; }
	/* the ports' buffers of this cycle added up (a single port's own buffer);
	 * null for a cycle longer than the buffer */
	Sample const* read (pframes_t nframes) override;
	/* the ports' names joined with "+" */
	std::string name () const override;
	XMLNode& get_state () const override;

private:
	std::list<std::weak_ptr<AudioPort>> _ports;
	std::vector<Sample> _buffer;
};

/* What a MIDI port carries (e.g. a MIDI track's output without an instrument). */
class PortExportMIDI : public ExportChannel
{
public:
	PortExportMIDI ();
	void set_port (std::weak_ptr<MidiPort>);
	std::shared_ptr<MidiPort> port () const { return _port.lock (); }
	bool is_midi () const override { return true; }
	Sample const* read (pframes_t) override { return nullptr; }
	MidiBuffer const* read_midi (pframes_t nframes) override;
	std::string name () const override;
	XMLNode& get_state () const override;

private:
	std::weak_ptr<MidiPort> _port;
};

/* One channel of what a route carries before its own processing: a track's
 * playlist (and clips), a bus's summed inputs; no plug-in, fader or pan of
 * the route acts on it. (The route's processed signal is its output ports:
 * PortExportChannel.) */
class RouteExportChannel : public ExportChannel
{
public:
	RouteExportChannel (std::shared_ptr<Route>, uint32_t channel);
	~RouteExportChannel ();
	/* one channel per channel of the route's unprocessed signal, appended to `list` */
	static void create_from_route (std::list<ExportChannelPtr>& list, std::shared_ptr<Route> route);
	std::shared_ptr<Route> route () const { return _route.lock (); }
	uint32_t channel () const { return _channel; }
	Sample const* read (pframes_t nframes) override;
	std::string name () const override;
	XMLNode& get_state () const override;
	/* asks the route to keep its unprocessed signal from now on */
	void prepare_export (samplepos_t start) override;

private:
	std::weak_ptr<Route> _route;
	uint32_t _channel;
	bool _tapping = false;
};

/* The channels of a region's own contents, for the export of one region:
 * each channel reads the region's material where the timeline is, without
 * the track. Raw contents leave out the fades and the region's gain and
 * envelope; Fades keep them. The reading is done in the process cycle and
 * from the disk, so a region export runs freewheeling, never in real time. */
class RegionExportChannelFactory : public std::enable_shared_from_this<RegionExportChannelFactory>
{
public:
	enum Type { None = 0, UnprocessedRaw = 1, RegionProcessed = 2 };

	RegionExportChannelFactory (Session*, AudioRegion const&, AudioTrack&, Type);
	~RegionExportChannelFactory ();

	/* (the factory must be held by a shared pointer: its channels share it) */
	ExportChannelPtr create (uint32_t channel);
	Type type () const { return _type; }

	/* process thread: channel c's samples of this cycle (all channels are
	 * read at the first of them in a cycle) */
	Sample const* read (uint32_t channel, pframes_t nframes);
	void prepare (samplepos_t start);

private:
	std::shared_ptr<AudioRegion const> _region;
	Type _type;
	uint32_t _n_channels;
	samplepos_t _position;
	std::vector<std::vector<Sample>> _buffers;
	std::vector<bool> _pending;
};

/* The channels of one exported file (or, split, of one file per channel). */
class ExportChannelConfiguration
{
public:
	/* GUI thread; shared by the profile manager and the export handler */
	ExportChannelConfiguration (Session&);

	/* appends the channel; false for null */
	bool register_channel (ExportChannelPtr);
	void clear_channels () { _channels.clear (); }
	std::list<ExportChannelPtr> const& get_channels () const { return _channels; }
	uint32_t get_n_chans () const { return (uint32_t) _channels.size (); }
	/* false when a port channel has no port left */
	bool all_channels_have_ports () const;
	/* every channel is a MIDI channel (and there is one): a MIDI file */
	bool is_midi () const;

	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	/* split: one file per channel instead of one file of every channel */
	bool get_split () const { return _split; }
	void set_split (bool yn) { _split = yn; }
	/* what a region export takes of the region (a RegionExportChannelFactory::Type) */
	int region_processing_type () const { return _region_type; }
	void set_region_processing_type (int t) { _region_type = t; }

	XMLNode& get_state () const;
	/* channels whose ports or routes no longer exist are left out: -1 then */
	int set_state (XMLNode const&);

private:
	Session& _session;
	std::list<ExportChannelPtr> _channels;
	std::string _name;
	bool _split;
	int _region_type = 0;
};

typedef std::shared_ptr<ExportChannelConfiguration> ExportChannelConfigPtr;

} /* namespace VELMOR */
