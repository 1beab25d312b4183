/*
 * Keeps the list of transport masters, the one being followed, and their saved form in the
 * configuration. init () makes the built-in masters, restores the stored ones and then settles the
 * choice; later changes end in save_to_config () unless _restoring is set. _lock guards the list
 * and the choice: other threads wait for it, while the per-cycle functions only try it and skip
 * their work when it is taken. Signals and saving come after the exclusive lock is released, since
 * both can lead back into functions that take it.
 */
#include <mutex>

#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmor/util/velmor.h"

using namespace VELMOR;

std::atomic<TransportMasterManager*> TransportMasterManager::_instance (nullptr);
const std::string TransportMasterManager::state_node_name = "TransportMasters";

namespace {
std::mutex instance_lock;
}

TransportMasterManager&
TransportMasterManager::instance ()
{
	// The first look takes no lock; the second, under it, stops two threads that both saw null
	// from making two managers.
	TransportMasterManager* m = _instance.load ();
	if (m) {
		return *m;
	}
	std::lock_guard<std::mutex> lm (instance_lock);
	if (!_instance) {
		_instance = new TransportMasterManager;
	}
	return *_instance;
}

bool
TransportMasterManager::exists ()
{
	return _instance.load () != nullptr;
}

void
TransportMasterManager::destroy ()
{
	std::lock_guard<std::mutex> lm (instance_lock);
	// The pointer is already null when the delete runs, so the destructor must not reach instance
	// (), which would lock instance_lock a second time in this thread.
	delete _instance.exchange (nullptr);
}

TransportMasterManager::TransportMasterManager ()
	: _current_raw (nullptr)
	, _session (nullptr)
	, _initialized (false)
	, _restoring (false)
{
}

TransportMasterManager::~TransportMasterManager ()
{
	// Callbacks end before the exclusive lock is taken: one that saved would wait in get_state ()
	// for the shared lock this thread is blocking.
	_master_connections.drop_connections ();
	_config_connection.disconnect ();
	std::unique_lock<std::shared_mutex> lm (_lock);
	/* the ports go now, even from masters someone else still holds */
	for (auto const& m : _masters) {
		m->unregister_port ();
	}
	_current_raw = nullptr;
	_current_master.reset ();
	_masters.clear ();
	_removed.clear ();
}

int
TransportMasterManager::init ()
{
	if (_initialized) {
		return 0;
	}
	// Without an engine _initialized stays false and init () can be tried again. Past this point
	// it runs once, even when a built-in master fails and the result is -1.
	if (!AudioEngine::instance ()) {
		return -1;
	}
	_initialized = true;
	// Holds back saving; otherwise the first add () below would save a list of one master before
	// the stored list is read.
	_restoring = true;
	int ret = 0;
	/* one of each kind, always there */
	for (SyncSource t : { Engine, MTC, LTC, MIDIClock }) {
		if (add (t, TransportMaster::type_name (t, false), false)) {
			ret = -1;
		}
	}
	/* then what the user had (added masters, settings, connections, the choice) */
	if (Config) {
		if (XMLNode* node = Config->extra_xml (state_node_name)) {
			set_state (*node, ZELT::Stateful::current_state_version);
		}
	}
	/* with no saved choice, the kind the engine option names, so that turning
	 * external sync on follows something */
	if (!current () && Config) {
		set_current (Config->get_sync_source ());
	}
	/* and when that option is set by itself (the older way to choose), the
	 * choice follows it */
	if (Config) {
		Config->ParameterChanged.connect_same_thread (_config_connection, [this] (std::string const& p) {
			if (p != "sync-source" || !Config) {
				return;
			}
			std::shared_ptr<TransportMaster> cur = current ();
			// Compares types, not masters. If an added second MTC master is current and the option
			// is set to MTC, it stays, where set_current (MTC) would switch to the first MTC in
			// the list.
			if (!cur || cur->type () != Config->get_sync_source ()) {
				set_current (Config->get_sync_source ());
			}
		});
	}
	_restoring = false;
	return ret;
}

int
TransportMasterManager::add_locked (std::shared_ptr<TransportMaster> const& tm)
{
	// The caller holds _lock exclusively. A name already in the list is refused because lookup and
	// restoring find masters by name.
	for (auto const& m : _masters) {
		if (m->name () == tm->name ()) {
			return -1;
		}
	}
	_masters.push_back (tm);
	return 0;
}

void
TransportMasterManager::apply_timecode_offset (std::shared_ptr<TransportMaster> const& tm) const
{
	// The cast gives null for a master that takes no timecode, which is then left alone. Without a
	// session the offset goes back to 0.
	if (std::shared_ptr<TimecodeTransportMaster> tc = std::dynamic_pointer_cast<TimecodeTransportMaster> (tm)) {
		Session* const s = _session.load ();
		tc->set_timecode_offset (s ? s->timecode_offset_samples (s->config.get_slave_timecode_offset ()) : 0);
	}
}

void
TransportMasterManager::apply_timecode_offsets () const
{
	for (auto const& m : transport_masters ()) {
		apply_timecode_offset (m);
	}
}

void
TransportMasterManager::watch (std::shared_ptr<TransportMaster> const& tm)
{
	apply_timecode_offset (tm);
	/* every change of a master's settings goes into the configuration */
	tm->PropertyChanged.connect_same_thread (_master_connections, [this] (ZELT::PropertyChange const&) {
		if (!_restoring) {
			save_to_config ();
		}
	});
}

int
TransportMasterManager::add (SyncSource type, std::string const& name, bool removeable)
{
	if (name.empty ()) {
		return -1;
	}
	if (master_by_name (name)) {
		return -1;
	}
	std::shared_ptr<TransportMaster> tm = TransportMaster::factory (type, name, removeable);
	if (!tm) {
		return -1;
	}
	if (tm->create_port ()) {
		return -1;
	}
	{
		// The port was made without the lock, so another thread may have added the same name since
		// the check above; add_locked () looks again. If it refuses, tm is the last reference and
		// its destructor gives the port back.
		std::unique_lock<std::shared_mutex> lm (_lock);
		if (add_locked (tm)) {
			return -1;
		}
	}
	watch (tm);
	Added (tm);
	if (!_restoring) {
		save_to_config ();
	}
	return 0;
}

int
TransportMasterManager::remove (std::string const& name)
{
	std::shared_ptr<TransportMaster> gone;
	bool was_current = false;
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		for (auto i = _masters.begin (); i != _masters.end (); ++i) {
			if ((*i)->name () == name) {
				if (!(*i)->removeable ()) {
					return -1;
				}
				gone = *i;
				_masters.erase (i);
				break;
			}
		}
		if (!gone) {
			return -1;
		}
		if (gone == _current_master) {
			was_current = true;
			_current_master.reset ();
			_current_raw = nullptr;
		}
		// Keeps the master alive until the manager is destroyed, so a raw pointer taken from
		// _current_raw before it was cleared still points at an object.
		_removed.push_back (gone);
	}
	gone->unregister_port ();
	if (was_current) {
		CurrentChanged (gone, nullptr);
	}
	Removed (gone);
	save_to_config ();
	return 0;
}

TransportMasterManager::TransportMasters
TransportMasterManager::transport_masters () const
{
	std::shared_lock<std::shared_mutex> lm (_lock);
	return _masters;
}

std::shared_ptr<TransportMaster>
TransportMasterManager::current () const
{
	std::shared_lock<std::shared_mutex> lm (_lock);
	return _current_master;
}

std::shared_ptr<TransportMaster>
TransportMasterManager::master_by_type (SyncSource t) const
{
	std::shared_lock<std::shared_mutex> lm (_lock);
	for (auto const& m : _masters) {
		if (m->type () == t) {
			return m;
		}
	}
	return nullptr;
}

std::shared_ptr<TransportMaster>
TransportMasterManager::master_by_name (std::string const& n) const
{
	std::shared_lock<std::shared_mutex> lm (_lock);
	for (auto const& m : _masters) {
		if (m->name () == n) {
			return m;
		}
	}
	return nullptr;
}

int
TransportMasterManager::set_current_internal (std::shared_ptr<TransportMaster> const& tm)
{
	std::shared_ptr<TransportMaster> old;
	{
		std::unique_lock<std::shared_mutex> lm (_lock);
		// Null passes this test and clears the choice; a master that is not in the list is
		// refused.
		if (tm && std::find (_masters.begin (), _masters.end (), tm) == _masters.end ()) {
			return -1;
		}
		if (tm == _current_master) {
			return 0;
		}
		old = _current_master;
		_current_master = tm;
		if (tm) {
			/* the new master starts from what it hears next */
			tm->set_current_delta (0);
		}
		_current_raw = tm.get ();
	}
	if (tm && Config) {
		/* the engine option that older callers read */
		Config->set_sync_source (tm->type ());
	}
	CurrentChanged (old, tm);
	if (!_restoring) {
		save_to_config ();
	}
	return 0;
}

int
TransportMasterManager::set_current (std::shared_ptr<TransportMaster> const& tm)
{
	return set_current_internal (tm);
}

int
TransportMasterManager::set_current (SyncSource t)
{
	std::shared_ptr<TransportMaster> tm = master_by_type (t);
	return tm ? set_current_internal (tm) : -1;
}

int
TransportMasterManager::set_current (std::string const& name)
{
	std::shared_ptr<TransportMaster> tm = master_by_name (name);
	return tm ? set_current_internal (tm) : -1;
}

void
TransportMasterManager::set_session (Session* s)
{
	// Set before anything else, because the offsets applied here, and in init () through watch (),
	// are worked out from it.
	_session = s;
	if (s && !_initialized) {
		init ();
	}
	/* the received timecode is offset as the session says, in its format */
	_session_config_connection.disconnect ();
	if (s) {
		s->config.ParameterChanged.connect_same_thread (_session_config_connection, [this] (std::string const& key) {
			if (key == "slave-timecode-offset" || key == "timecode-format") {
				apply_timecode_offsets ();
			}
		});
	}
	apply_timecode_offsets ();
	if (s) {
		/* a new session hears its masters from scratch (the process thread
		 * starts them over: a cycle may be inside one now) */
		for (auto const& m : transport_masters ()) {
			m->request_reset (false);
		}
	}
}

void
TransportMasterManager::pre_process_transport_masters (pframes_t nframes, samplepos_t now)
{
	// The process thread must not wait for a thread that is changing the list. In such a cycle no
	// master reads its input, and pending resets stay pending.
	std::shared_lock<std::shared_mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	for (auto const& m : _masters) {
		m->reset_if_requested ();
		m->pre_process (nframes, now);
	}
}

void
TransportMasterManager::reset_transport_masters ()
{
	std::shared_lock<std::shared_mutex> lm (_lock, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	/* asked, not done: the masters' feed, next in the cycle, resets each once,
	 * with a request already pending (one that also drops the position) */
	for (auto const& m : _masters) {
		m->request_reset (false);
	}
}

XMLNode&
TransportMasterManager::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	std::shared_lock<std::shared_mutex> lm (_lock);
	if (_current_master) {
		node->set_property ("current", _current_master->name ());
	}
	for (auto const& m : _masters) {
		node->add_child_nocopy (m->get_state ());
	}
	return *node;
}

int
TransportMasterManager::set_state (XMLNode const& node, int version)
{
	if (node.name () != state_node_name) {
		return -1;
	}
	// init () calls this with _restoring already true and relies on it staying so, which is why
	// the old value is put back at the end instead of false.
	const bool was_restoring = _restoring;
	_restoring = true;
	for (auto c : node.children ()) {
		if (c->name () != TransportMaster::state_node_name) {
			continue;
		}
		std::string name;
		if (!c->get_property ("name", name)) {
			continue;
		}
		std::shared_ptr<TransportMaster> tm = master_by_name (name);
		if (tm) {
			/* a built-in master, or one made earlier: its settings */
			tm->set_state (*c, version);
		} else {
			tm = TransportMaster::factory (*c);
			// Built-in masters come from init () alone, so a stored master that is not removeable
			// and matched no name is skipped. The port must exist before connect_port_using_state
			// () below can connect it.
			if (!tm || !tm->removeable () || tm->create_port ()) {
				/* a master that cannot be made again is left out */
				continue;
			}
			{
				std::unique_lock<std::shared_mutex> lm (_lock);
				if (add_locked (tm)) {
					continue;
				}
			}
			watch (tm);
			Added (tm);
		}
		tm->connect_port_using_state ();
	}
	std::string cur;
	if (node.get_property ("current", cur)) {
		// Comes last because the name is looked up in the list just restored. An unknown name
		// changes nothing, and init () then falls back on the engine option if there is no current
		// master.
		set_current (cur);
	}
	_restoring = was_restoring;
	return 0;
}

void
TransportMasterManager::save_to_config ()
{
	if (!Config) {
		return;
	}
	// get_state () takes the shared lock, so this must not be called with _lock held exclusively.
	Config->add_extra_xml (get_state ());
}
