#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class AudioPort;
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
	virtual std::string name () const = 0;
	virtual XMLNode& get_state () const = 0;
};

typedef std::shared_ptr<ExportChannel> ExportChannelPtr;

/* The sum of some ports (e.g. the master's outputs). */
class PortExportChannel : public ExportChannel
{
public:
	PortExportChannel ();
	void add_port (std::weak_ptr<AudioPort>);
	std::list<std::weak_ptr<AudioPort>> const& get_ports () const { return _ports; }
	Sample const* read (pframes_t nframes) override;
	std::string name () const override;
	XMLNode& get_state () const override;

private:
	std::list<std::weak_ptr<AudioPort>> _ports;
	std::vector<Sample> _buffer;
};

/* One output channel of a route. */
class RouteExportChannel : public ExportChannel
{
public:
	RouteExportChannel (std::shared_ptr<Route>, uint32_t channel);
	/* one channel per audio output of the route, appended to `list` */
	static void create_from_route (std::list<ExportChannelPtr>& list, std::shared_ptr<Route> route);
	Sample const* read (pframes_t nframes) override;
	std::string name () const override;
	XMLNode& get_state () const override;

private:
	std::weak_ptr<Route> _route;
	uint32_t _channel;
};

/* The channels of one exported file (or, split, of one file per channel). */
class ExportChannelConfiguration
{
public:
	ExportChannelConfiguration (Session&);

	bool register_channel (ExportChannelPtr);
	void clear_channels () { _channels.clear (); }
	std::list<ExportChannelPtr> const& get_channels () const { return _channels; }
	uint32_t get_n_chans () const { return (uint32_t) _channels.size (); }
	bool all_channels_have_ports () const;

	std::string name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }
	bool get_split () const { return _split; }
	void set_split (bool yn) { _split = yn; }

	XMLNode& get_state () const;
	/* channels whose ports or routes no longer exist are left out: -1 then */
	int set_state (XMLNode const&);

private:
	Session& _session;
	std::list<ExportChannelPtr> _channels;
	std::string _name;
	bool _split;
};

typedef std::shared_ptr<ExportChannelConfiguration> ExportChannelConfigPtr;

} /* namespace VELMOR */
