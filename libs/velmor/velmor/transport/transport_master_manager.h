#pragma once

/* The one list of transport masters and the choice of the one the session
 * follows. Its state (the masters, their settings and port connections, the
 * current master) lives in the engine configuration under "TransportMasters"
 * and is written there at every change. */

#include <atomic>
#include <list>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/stateful.h"

#include "velmor/util/types.h"

namespace VELMOR {

class Session;
class TransportMaster;

/* The one list of transport masters and which one the session follows. The list is
 * under a lock; the GUI thread changes it, the process thread reads the current
 * master and feeds every master its input without waiting. */
class TransportMasterManager : public ZELT::Stateful
{
public:
	typedef std::list<std::shared_ptr<TransportMaster>> TransportMasters;

	/* The manager, made on first use. */
	static TransportMasterManager& instance ();
	static bool exists ();
	/* Ends the manager and its masters (their ports go from the engine). */
	static void destroy ();

	/* The built-in masters, one of each kind, not removable: "JACK Transport",
	 * "MTC", "LTC", "MIDI Clock"; then the saved state. Needs the audio engine for
	 * the masters' ports. Runs once; 0 on success. */
	int init ();
	bool initialized () const { return _initialized; }

	/* A new master of a kind. -1 when the name is empty or taken, or its input
	 * cannot be registered; 0 on success. */
	int add (SyncSource type, std::string const& name, bool removeable = true);
	/* Removes a removable master by name; -1 when there is none of that name or it
	 * is built in. */
	int remove (std::string const& name);

	/* a copy of the list, and the current master (null: none) */
	TransportMasters transport_masters () const;
	std::shared_ptr<TransportMaster> current () const;
	/* makes a master of the list current (by pointer, kind or name): 0, or -1 for one
	 * that is not in the list; announced by CurrentChanged */
	int set_current (std::shared_ptr<TransportMaster> const&);
	int set_current (SyncSource);
	int set_current (std::string const& name);
	/* null when there is none such */
	std::shared_ptr<TransportMaster> master_by_type (SyncSource) const;
	std::shared_ptr<TransportMaster> master_by_name (std::string const&) const;

	/* the session the masters serve (init runs at the first one); each master starts
	 * listening afresh */
	void set_session (Session*);
	Session* session () const { return _session; }

	/* Process thread, each cycle: feeds every master its input. Real-time safe (it
	 * skips the cycle when the list is being changed). */
	void pre_process_transport_masters (pframes_t nframes, samplepos_t now);
	/* (process thread) every master starts listening afresh, its position
	 * kept: after cycles that no outside timecode could follow. Each is reset
	 * by the next pre_process_transport_masters, which the caller runs next. */
	void reset_transport_masters ();
	/* Process thread: the current master, valid until the manager ends. */
	TransportMaster* current_in_process_context () const { return _current_raw.load (std::memory_order_acquire); }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	/* Writes the state into the engine configuration (done at every change). */
	void save_to_config ();

	static const std::string state_node_name;

	/* (previous, new) */
	ZELT::Signal<void (std::shared_ptr<TransportMaster>, std::shared_ptr<TransportMaster>)> CurrentChanged;
	ZELT::Signal<void (std::shared_ptr<TransportMaster>)> Added;
	ZELT::Signal<void (std::shared_ptr<TransportMaster>)> Removed;

private:
	TransportMasterManager ();
	~TransportMasterManager ();

	mutable std::shared_mutex _lock;
	TransportMasters _masters;
	std::shared_ptr<TransportMaster> _current_master;
	std::atomic<TransportMaster*> _current_raw;
	/* removed masters stay until the manager ends: a cycle may still hold one */
	std::vector<std::shared_ptr<TransportMaster>> _removed;
	/* set by the user's thread, read where the session's settings change (the butler's too) */
	std::atomic<Session*> _session;
	bool _initialized;
	bool _restoring;
	ZELT::ScopedConnectionList _master_connections;
	ZELT::ScopedConnection _config_connection;
	ZELT::ScopedConnection _session_config_connection;

	int add_locked (std::shared_ptr<TransportMaster> const&);
	void watch (std::shared_ptr<TransportMaster> const&);
	/* the session's "slave-timecode-offset" given to a timecode master (none without a session) */
	void apply_timecode_offset (std::shared_ptr<TransportMaster> const&) const;
	void apply_timecode_offsets () const;
	int set_current_internal (std::shared_ptr<TransportMaster> const&);

	static std::atomic<TransportMasterManager*> _instance;
};

} // namespace VELMOR
