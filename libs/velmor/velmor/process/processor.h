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
 * buffers, in the process thread.
 *
 * Threads: the hooks marked "process thread" are called by the engine's
 * process thread (or the backend's, which is the same thread) while a cycle
 * runs; they must be real-time safe: no allocation, no lock that another
 * thread may hold for long, no file or other system call that can block, no
 * signal whose handlers may do any of that. The other hooks are called from
 * the GUI thread or while a session loads, never during a cycle of this
 * processor's route; they may allocate and block, but must not wait for the
 * process thread. */
class Processor : public SessionObject, public Automatable, public Latent, public std::enable_shared_from_this<Processor>
{
public:
	static const std::string state_node_name;

	Processor (Session&, std::string const& name, Temporal::TimeDomain td = Temporal::AudioTime);
	virtual ~Processor ();

	virtual std::string display_name () const { return name (); }

	/* Whether the strip shows it (hidden ones are the route's own fixed steps). Any thread. */
	virtual bool display_to_user () const { return _display_to_user; }
	void set_display_to_user (bool);

	bool active () const { return _pending_active.load (std::memory_order_relaxed); }
	/* GUI thread (or loading): switch processing on or off. The process thread
	 * sees the change at the start of its next cycle (an inactive processor's run
	 * is not called, unless the route always runs it). An override calls the
	 * base to keep ActiveChanged. */
	virtual void activate ()
	{
		_pending_active = true;
		ActiveChanged ();
		unsettle_route ();
	}
	virtual void deactivate ()
	{
		_pending_active = false;
		ActiveChanged ();
		unsettle_route ();
	}
	/* Whether the user may deactivate it. Any thread. */
	virtual bool bypassable () const { return true; }

	samplecnt_t signal_latency () const override { return 0; }

	/* Process thread, once per cycle while the processor is active: process
	 * `nframes` samples of `bufs` in place. `bufs` holds input_streams () channels
	 * on entry and must hold output_streams () on return (the route sized it for
	 * the largest count of its chain); data past nframes is not looked at.
	 * `start_sample`..`end_sample` is the stretch of the timeline this cycle
	 * plays (equal while the transport stands), `speed` the transport speed (0
	 * when stopped, 1 when rolling forward at normal speed). `result_required`
	 * is false when nobody listens to what comes out (the processor may skip its
	 * work but must keep its state moving). Real-time safe. */
	virtual void run (BufferSet& bufs, samplepos_t start_sample, samplepos_t end_sample, double speed, pframes_t nframes, bool result_required) {}
	/* Process thread, just before the processor ahead of this one in the chain
	 * runs: asks for the memory this one's next run reads (without waiting for
	 * it), so that it arrives while the other runs. Only hints; real-time safe. */
	virtual void prefetch_run () const {}
	/* Not the process thread (the route, as it publishes its chain): the line
	 * of its own that run and prefetch_run read first, beyond the start of the
	 * object (the route asks for it at the start of each cycle); null for none. */
	virtual void const* run_state () const { return nullptr; }

	/* Process thread, in place of run for a cycle in which the route itself is
	 * inactive or has no inputs: outputs the processor owns (ports of a send or
	 * an insert) get `nframes` of silence. Real-time safe. */
	virtual void silence (samplecnt_t nframes, samplepos_t start_sample) {}

	/* Resting. While the transport stands, a route whose input has been
	 * silent long enough stops running its chain (each cycle then costs a look
	 * at its input and silence on its outputs), and runs it again in the first
	 * cycle that brings sound. "Long enough" is what its processors say here.
	 *
	 * Any thread (the process thread asks while the route's input is silent):
	 * for how many samples after its input fell silent the processor may still
	 * give sound (a look-ahead, a delay's repeats, a reverb's tail), or
	 * `unknown_tail` where it cannot tell (it makes sound of its own, hears
	 * another input, hosts a plug-in that does not say, or has outputs of its
	 * own beyond its route's, which a resting route does not silence): its
	 * route then never rests. Real-time safe. */
	static constexpr samplecnt_t unknown_tail = -1;
	virtual samplecnt_t rest_tail () const { return unknown_tail; }
	/* Any thread: for how many samples of silent input its inner state may
	 * still move towards rest without sounding (an envelope's release, a
	 * gate's hold): what a run after that time would start from. The
	 * processors of a chain settle side by side, so a route waits for the
	 * longest of these beyond the sum of the tails. Real-time safe. */
	virtual samplecnt_t rest_settle () const { return 0; }
	/* Process thread, after a run on silence: whether what it shows has come to
	 * rest too (a meter's reading fallen to its floor), so that not running it
	 * changes nothing anybody sees. Real-time safe. */
	virtual bool settled () const { return true; }
	/* Any thread: what settled would say may have changed without a run (a
	 * meter asked for a reset): the route that runs it (through the processor
	 * it is part of, if any) looks again (Route::unsettle). */
	void unsettle_route () const;
	/* Not the process thread (Route::flush_processors, with the route's processor
	 * list read-locked): drop what earlier cycles left behind (pending output,
	 * delayed samples), `nframes` being the block size. */
	virtual void flush_buffers (samplecnt_t) {}
	/* Process thread, when the transport jumps (a locate, or the loop's end when
	 * `for_loop_end`): forget what belongs to the old position. Real-time safe. */
	virtual void realtime_locate (bool for_loop_end) {}
	/* Process thread, in the cycle the transport stops. Real-time safe. */
	virtual void realtime_handle_transport_stopped () {}

	/* Channel configuration. Not the process thread: the route asks every
	 * processor of its chain in turn, with the chain locked against the process
	 * thread, whenever its inputs or its processors change.
	 *
	 * Whether the processor can take `in` channels; if so, sets `out` to the
	 * channels it would then give. Must not change anything. */
	virtual bool can_support_io_configuration (ChanCount const& in, ChanCount& out);
	/* Takes the configuration `in` -> `out` that can_support_io_configuration
	 * agreed to: sizes buffers and state for it (allocation is fine here, never in
	 * run). Returns false when it cannot; an override calls the base, which
	 * records the counts and emits ConfigurationChanged. */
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

	/* Whether it moves signal to places of its own (ports or another route) rather
	 * than only changing the route's buffers. Any thread. */
	virtual bool does_routing () const { return false; }
	/* Whether it feeds the given route (sends): the session sorts the routes by it.
	 * Not the process thread. */
	virtual bool feeds (std::shared_ptr<Route>) const { return false; }

	/* Not the process thread (saving): the processor's node; an override adds its
	 * own properties to the base's node ("type" names the kind for loading). */
	virtual XMLNode& state () const;
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	/* Announced in the thread that made the change: switched on or off, bypassable
	 * or not, a new channel configuration, shown in or hidden from the strip. */
	ZELT::Signal<void ()> ActiveChanged;
	ZELT::Signal<void ()> BypassableChanged;
	ZELT::Signal<void (ChanCount, ChanCount)> ConfigurationChanged;
	ZELT::Signal<void ()> DisplayToUserChanged;

	/* Requests to the processor's editor window, for whoever keeps it (the
	 * GUI): show it or hide it (toggle), show it (one already shown stays as
	 * it is), hide it. Emitted and heard in the GUI thread. */
	ZELT::Signal<void ()> ToggleUI;
	ZELT::Signal<void ()> ShowUI;
	ZELT::Signal<void ()> HideUI;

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
