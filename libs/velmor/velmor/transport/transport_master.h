#pragma once

/* A source of transport position and speed outside the engine's own clock
 * (MTC, LTC, MIDI clock, JACK transport) that the session can follow
 * ("chase"). The process thread feeds each master its input once per cycle
 * (pre_process); any thread may then ask where the master is
 * (speed_and_position). The masters are owned by the TransportMasterManager. */

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "zelt/properties.h"
#include "zelt/signals.h"
#include "zelt/stateful.h"

#include "velmor/util/types.h"
#include "velmor/process/data_type.h"

namespace VELMOR {

class Port;
class Session;

namespace Properties {
	extern ZELT::PropertyDescriptor<bool> fr2997;
	extern ZELT::PropertyDescriptor<bool> sclock_synced;
	extern ZELT::PropertyDescriptor<bool> collect;
	extern ZELT::PropertyDescriptor<bool> connected;
	extern ZELT::PropertyDescriptor<TransportRequestType> allowed_transport_requests;
}

class TransportMaster : public ZELT::Stateful
{
public:
	virtual ~TransportMaster ();

	/* A new master of a kind; null for a kind that has no master class. */
	static std::shared_ptr<TransportMaster> factory (SyncSource, std::string const& name, bool removeable);
	/* A master from its saved state (the node "TransportMaster"); null when the node is not one. */
	static std::shared_ptr<TransportMaster> factory (XMLNode const&);

	SyncSource type () const { return _type; }
	std::string name () const;
	void set_name (std::string const&);
	/* The kind's own name: "MTC", "LTC", "MIDI Clock", "JACK" (short) or "JACK Transport". */
	std::string display_name (bool sh = true) const;
	static std::string type_name (SyncSource, bool sh = true);

	/* Process thread, once per cycle of @p nframes starting at engine time @p now:
	 * read this cycle's input. Real-time safe. */
	virtual void pre_process (pframes_t nframes, samplepos_t now) = 0;

	/* Where the master is at engine time @p now: its speed and position, the
	 * position and engine time of its last message (@p last_position, @p when).
	 * False while the master has no usable signal (not locked, or lost). */
	virtual bool speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now);

	/* A signal is there and makes sense (locked) / everything is fine. */
	virtual bool locked () const = 0;
	virtual bool ok () const = 0;
	/* The master can be used at all (its input exists, its backend has it). */
	virtual bool usable () const { return true; }
	/* The smallest step of position it reports, in samples. */
	virtual samplecnt_t resolution () const = 0;
	/* Starts over from no signal; @p with_position also forgets the position.
	 * Process thread (or while no cycle runs); other threads ask for it. */
	virtual void reset (bool with_position) = 0;
	/* Any thread: the process thread starts the master over before it next
	 * reads its input (a reset under a running cycle would tear the state the
	 * cycle decodes into). Asked again before then, it is done once, and
	 * forgets the position when any of the askers wanted that. */
	void request_reset (bool with_position);
	/* Process thread: the reset asked for, if any, done now. */
	void reset_if_requested ();

	/* The master's last position as text. */
	virtual std::string position_string () const;
	/* The distance between the master and the transport at the last cycle ("Δ" and samples). */
	virtual std::string delta_string () const;
	/* After a failed speed_and_position: whether what the master last sent is now
	 * out of date (true draws it as stale). @p position_text and @p last_time are the
	 * caller's note of the last message; the master may bring them up to date. */
	virtual bool stale_last_message (std::string& position_text, samplepos_t& last_time) const;

	/* The external source runs on the audio interface's sample clock (no drift to
	 * correct, only offsets). */
	bool sample_clock_synced () const { return _sclock_synced; }
	virtual void set_sample_clock_synced (bool);

	/* While off, the master ignores its input. */
	bool collect () const { return _collect; }
	void set_collect (bool);

	bool removeable () const { return _removeable; }
	void set_removeable (bool yn) { _removeable = yn; }

	TransportRequestType request_mask () const { return (TransportRequestType) _request_mask.load (); }
	void set_request_mask (TransportRequestType);
	bool allows (TransportRequestType t) const { return _request_mask & t; }

	/* Its input (null for a master without one, such as JACK transport). */
	std::shared_ptr<Port> port () const { return _port; }
	/* The same for the process thread, without touching the reference count. */
	Port* input () const { return _port.get (); }
	/* Registers its input with the engine; 0 on success (and for a master without input). */
	virtual int create_port () { return 0; }
	void unregister_port ();
	/* Connects the input as the saved state said. */
	void connect_port_using_state ();

	/* Set by the session as it follows the master (process thread). */
	void set_current_delta (sampleoffset_t d) { _current_delta = d; }
	sampleoffset_t current_delta () const { return _current_delta; }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

	static const std::string state_node_name;

protected:
	TransportMaster (SyncSource, std::string const& name);

	/* What the process thread last learned: read by any thread through a
	 * sequence count, written only by the process thread. */
	struct SafeTime {
		std::atomic<uint32_t> guard1 { 0 };
		std::atomic<uint32_t> guard2 { 0 };
		std::atomic<samplepos_t> position { 0 };  ///< master position at `timestamp`
		std::atomic<samplepos_t> timestamp { 0 }; ///< engine time of the last message
		std::atomic<double> speed { 0 };

		void update (samplepos_t pos, samplepos_t when, double spd);
		void read (samplepos_t& pos, samplepos_t& when, double& spd) const;
		void reset ();
	};

	SyncSource _type;
	std::string _name;
	bool _removeable;
	std::atomic<bool> _sclock_synced;
	std::atomic<bool> _collect;
	std::atomic<int> _request_mask;
	std::atomic<sampleoffset_t> _current_delta;
	/* a reset asked for: 1, and 2 with the position */
	std::atomic<int> _reset_request { 0 };
	SafeTime _current;
	std::shared_ptr<Port> _port;
	std::vector<std::string> _saved_connections;
	ZELT::ScopedConnection _port_connection;

	/* Registers the input port @p type named after the master. */
	int register_input (DataType type);
	/* Engine sample rate (the master's idea of it). */
	static double engine_rate ();
	/* The capture latency of the input, to date messages back to when they were sent. */
	samplecnt_t input_latency () const;

	/* A timecode position in samples at the engine rate. */
	static samplepos_t timecode_samples (int h, int m, int s, int f, double fps, bool drop);
};

} // namespace VELMOR
