#pragma once

#include "velmor/mixer/delivery.h"

namespace VELMOR {

class PeakMeter;
class Amp;
class DelayLine;

/* A send: its own level (and meter), then a delivery.
 * Owned by its route's processor list; set up in the GUI thread, run in the process
 * thread. An external send has output ports of its own; an internal one feeds
 * another route's return. */
class Send : public Delivery
{
public:
	Send (Session&, std::shared_ptr<Pannable> pannable, std::shared_ptr<MuteMaster>, Delivery::Role r = Delivery::Send, bool ignore_bitslot = false);
	virtual ~Send ();

	/* the number in the send's name ("aux 3"), unique in the program run; 0 when ignored */
	uint32_t bit_slot () const { return _bitslot; }

	/* listen sends are shown elsewhere in the strip */
	bool display_to_user () const override;
	bool is_foldback () const { return _role == Delivery::Foldback; }

	/* the send's level stage, its meter and its level control, owned by the send */
	std::shared_ptr<Amp> amp () const { return _amp; }
	std::shared_ptr<PeakMeter> meter () const { return _meter; }
	std::shared_ptr<GainControl> gain_control () const { return _gain_control; }
	/* polarity_control (Delivery): inverts every channel the send delivers */

	bool metering () const { return _metering; }
	void set_metering (bool yn) { _metering = yn; }

	/* A send made to feed a plug-in's side-chain input: once its output is
	 * disconnected from everything, the session takes it out of its route. */
	bool remove_on_disconnect () const { return _remove_on_disconnect; }
	void set_remove_on_disconnect (bool yn) { _remove_on_disconnect = yn; }

	/* whether the send pans, and whether its panner follows the route's */
	bool has_panner () const;
	bool panner_linked_to_route () const;
	void set_panner_linked_to_route (bool);

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	samplecnt_t signal_latency () const override;

	/* the level stage and meter go on and off with the send */
	void activate () override;
	void deactivate () override;

	bool set_name (std::string const& str) override;
	/* a new send's name by its role ("aux 3") and its slot number */
	static std::string name_and_id_new_send (Session&, Delivery::Role r, uint32_t& bitslot, bool ignore_bitslot);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* the send level as a user sees it */
	std::string value_as_string (std::shared_ptr<const AutomationControl>) const;

protected:
	/* process thread: the send's copy inverted when its polarity control says so */
	void apply_polarity (BufferSet&, pframes_t nframes);

	bool _metering;
	bool _remove_on_disconnect = false;
	std::shared_ptr<Amp> _amp;
	std::shared_ptr<PeakMeter> _meter;
	std::shared_ptr<DelayLine> _send_delay;
	std::shared_ptr<DelayLine> _thru_delay;

private:
	uint32_t _bitslot;
	/* an external send's outputs decide what its panner pans to */
	ZELT::ScopedConnection _output_change_connection;
};

/* A send to another route of the session (aux or foldback).
 * The route it sends from owns it; it holds its target. In the process thread
 * it mixes into buffers of its own, which the target's InternalReturn reads. */
class InternalSend : public Send
{
public:
	InternalSend (Session&, std::shared_ptr<Pannable>, std::shared_ptr<MuteMaster>, std::shared_ptr<Route> send_from, std::shared_ptr<Route> send_to, Delivery::Role role = Delivery::Aux, bool ignore_bitslot = false);
	virtual ~InternalSend ();

	/* the target's name */
	std::string display_name () const override;
	bool set_name (std::string const&) override;
	bool visible () const { return true; }

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* what it sends is only what its route gives it, and a send that did not
	 * run in a cycle gives its target nothing (has_output): it may rest with
	 * its route, once its own meter has fallen */
	samplecnt_t rest_tail () const override { return 0; }
	bool settled () const override;
	/* true for its target, for the session's route order */
	bool feeds (std::shared_ptr<Route> other) const override;
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	int set_block_size (pframes_t);

	std::shared_ptr<Route> source_route () const { return _send_from.lock (); }
	std::shared_ptr<Route> target_route () const { return _send_to; }
	ZELT::ID const& target_id () const { return _send_to_id; }

	/* the buffers the target's return reads (valid after run) */
	BufferSet const& get_buffers () const { return *_mixbufs; }
	/* the send ran in this cycle and left output for the target */
	bool has_output () const;

	/* a send allowed to feed back is left out of the route order (the session sorts again) */
	bool allow_feedback () const { return _allow_feedback; }
	void set_allow_feedback (bool yn);

	/* process thread, at each cycle's start: the mix buffers silent, no output yet */
	void cycle_start (pframes_t);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;
	/* once every route of a load exists: finds its target by the saved id (a target
	 * that is missing is noted as a load problem; the send stays silent); 0 */
	int after_connect ();

	static ZELT::Signal<void (pframes_t)> CycleStart;

protected:
	int use_target (std::shared_ptr<Route>, bool update_name = true);
	void target_io_changed ();
	void target_inputs_changed ();
	/* Process thread: nothing from this send in this cycle. */
	void no_output () { _has_output = false; }
	/* Process thread: the mix buffers hold this cycle's output for the target. */
	void mark_output ();
	BufferSet& mix_buffers () { return *_mixbufs; }
	/* the target without touching its reference count (process thread: many sends share
	 * one target) */
	Route* target () const { return _send_to.get (); }

private:
	void send_from_going_away ();
	void send_to_going_away ();

	std::weak_ptr<Route> _send_from; /* the source owns us: no cycle */
	std::shared_ptr<Route> _send_to;
	ZELT::ID _send_to_id;
	BufferSet* _mixbufs;
	bool _has_output;
	std::atomic<uint64_t> _ran_in_cycle;
	bool _allow_feedback;
	ZELT::ScopedConnectionList _target_connections;
};

} /* namespace VELMOR */
