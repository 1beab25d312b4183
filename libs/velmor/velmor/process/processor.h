#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <string>

#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"
#include "velmor/session/session_object.h"
#include "velmor/control/automatable.h"
#include "velmor/process/latent.h"

namespace VELMOR {

class BufferSet;
class Route;
class IO;

/* One step of a route's signal chain. run() works in place on the route's
 * buffers, in the process thread. */
class Processor : public SessionObject, public Automatable, public Latent, public std::enable_shared_from_this<Processor>
{
public:
	static const std::string state_node_name;

	Processor (Session&, std::string const& name, Temporal::TimeDomain td = Temporal::AudioTime);
	virtual ~Processor ();

	virtual std::string display_name () const { return name (); }

	virtual bool display_to_user () const { return _display_to_user; }
	void set_display_to_user (bool);

	bool active () const { return _pending_active.load (std::memory_order_relaxed); }
	virtual void activate () { _pending_active = true; ActiveChanged (); }
	virtual void deactivate () { _pending_active = false; ActiveChanged (); }
	virtual bool bypassable () const { return true; }

	samplecnt_t signal_latency () const override { return 0; }

	/* Process one cycle. */
	virtual void run (BufferSet& bufs, samplepos_t start_sample, samplepos_t end_sample, double speed, pframes_t nframes, bool result_required) {}

	virtual void silence (samplecnt_t nframes, samplepos_t start_sample) {}
	virtual void flush_buffers (samplecnt_t) {}
	virtual void realtime_locate (bool) {}
	virtual void realtime_handle_transport_stopped () {}

	/* Channel configuration */
	virtual bool can_support_io_configuration (ChanCount const& in, ChanCount& out);
	virtual bool configure_io (ChanCount in, ChanCount out);
	ChanCount input_streams () const { return _configured_input; }
	ChanCount output_streams () const { return _configured_output; }
	virtual ChanCount natural_output_streams () const { return _configured_output; }
	virtual ChanCount natural_input_streams () const { return _configured_input; }
	bool configured () const { return _configured; }

	/* The route (or other object) this processor belongs to. */
	void set_owner (SessionObject*);
	SessionObject* owner () const { return _owner; }
	Route* route () const;

	virtual bool does_routing () const { return false; }
	/* The processor feeds another route (sends): used to sort the routes. */
	virtual bool feeds (std::shared_ptr<Route>) const { return false; }

	virtual XMLNode& state () const;
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* Lets the user hide the processor from the strip. */
	ZELT::Signal<void ()> ActiveChanged;
	ZELT::Signal<void ()> BypassableChanged;
	ZELT::Signal<void (ChanCount, ChanCount)> ConfigurationChanged;
	ZELT::Signal<void ()> DisplayToUserChanged;

	/* The kind of console strip element a processor stands for. The numbers are
	 * the strip's view types (a route collapses and saves its sections by them). */
	enum ChannelStripType {
		NotChannelStrip = 0,
		Compressor = 1,
		Gate = 2,
		Equalizer = 3,
		DeEsser = 4,
		Denoiser = 5,
		InputStage = 6,
		Limiter = 7,
		Surround = 10
	};
	virtual ChannelStripType channel_strip_type () const { return NotChannelStrip; }

protected:
	friend class Route; /* prefetches the flag below in the process thread */
	std::atomic<bool> _pending_active;
	bool _configured;
	ChanCount _configured_input;
	ChanCount _configured_output;
	bool _display_to_user;
	SessionObject* _owner;
};

typedef std::list<std::shared_ptr<Processor>> ProcessorList;

} /* namespace VELMOR */
