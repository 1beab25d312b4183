#include <algorithm>

#include <glib.h>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <thread>
#include <map>
#include <mutex>
#include <unordered_map>
#include <sys/time.h>

#include "temporal/tempo.h"
#include "temporal/timecode.h"

#include "velmor/util/utils.h"
#include "velmor/session/undo_step_observer.h"
#include "velmor/scripting/session_scripts.h"
#include "velmor/session/scene_changer.h"
#include "velmor/session/session.h"
#include "velmor/transport/sync_ports.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmor/session/session_event.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_watch.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port_manager.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/media/disk_io.h"
#include "velmor/session/location.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/pannable.h"
#include "velmor/process/process_thread.h"
#include "velmor/process/graph.h"
#include "velmor/plugins/io_plug.h"

using namespace VELMOR;

/* ---- buffers */

namespace {
/* the lock, outside the process thread (which grows at once, while the others
 * wait for its cycle to end) */
std::unique_lock<std::recursive_mutex>
one_grower (std::recursive_mutex& grow_lock)
{
	std::unique_lock<std::recursive_mutex> lm (grow_lock, std::defer_lock);
	if (!AudioEngine::in_cycle ()) {
		lm.lock ();
	}
	return lm;
}
}

/* the channels the buffer sets hold beyond what was asked for */
static const ChanCount spare_channels (DataType::AUDIO, 2);

void
Session::ensure_buffers (ChanCount howmany)
{
	ensure_buffers (howmany, current_block_size);
}

void
Session::ensure_buffers (ChanCount howmany, pframes_t block)
{
	auto const growing = one_grower (_grow_lock);
	/* made here, outside the process thread; a few channels more than asked for */
	const size_t cap = std::max<size_t> (8192, block);
	ChanCount c = ChanCount::max (howmany, ChanCount (DataType::AUDIO, 2) + ChanCount (DataType::MIDI, 1));
	c = c + spare_channels;
	BufferSet* const sets[] = { &_scratch_buffers, &_mix_buffers, &_noinplace_buffers, &_route_buffers };
	bool fits = true;
	for (BufferSet* b : sets) {
		fits = fits && b->available ().n_audio () >= c.n_audio () && b->available ().n_midi () >= c.n_midi () && b->audio_capacity () >= cap;
	}
	if (fits) {
		return;
	}
	/* Growing a buffer set moves its buffers: a cycle that runs meanwhile (its
	 * other routes, the other process threads) would use what was freed. The
	 * session sits out the cycles until they are grown; the cycle in progress
	 * ends first, however long that takes. (The process thread itself, asking
	 * for more in a cycle, grows them at once.) */
	const bool hold = growing.owns_lock ();
	if (hold) {
		_growing_buffers = true;
		_engine.wait_for_running_cycle ();
	}
	for (BufferSet* b : sets) {
		b->ensure_buffers (c, cap);
	}
	/* the other process threads' buffers are as large */
	if (_graph) {
		_graph->ensure_buffers (c, cap);
	}
	if (hold) {
		_growing_buffers = false;
	}
}

ChanCount
Session::max_channels () const
{
	return _route_buffers.available ();
}

namespace {
/* The calling thread's own buffer set of a kind, sized like the session's (made in that
 * thread, which is not the process thread), or the session's. */
BufferSet&
buffers_for_thread (BufferSet& session_set, BufferSet ProcessThread::Buffers::*which, ChanCount count, pframes_t block)
{
	ProcessThread::Buffers* tb = ProcessThread::thread_buffers ();
	if (!tb) {
		session_set.set_count (ChanCount::min (count, session_set.available ()));
		return session_set;
	}
	BufferSet& own = tb->*which;
	const ChanCount want = ChanCount::max (count, session_set.available ());
	own.ensure_buffers (want, std::max<size_t> (8192, block));
	own.set_count (ChanCount::min (count, own.available ()));
	return own;
}
} // namespace

BufferSet&
Session::get_scratch_buffers (ChanCount count)
{
	return buffers_for_thread (_scratch_buffers, &ProcessThread::Buffers::scratch, count, current_block_size);
}

BufferSet&
Session::get_mix_buffers (ChanCount count)
{
	return buffers_for_thread (_mix_buffers, &ProcessThread::Buffers::mix, count, current_block_size);
}

BufferSet&
Session::get_noinplace_buffers (ChanCount count)
{
	return buffers_for_thread (_noinplace_buffers, &ProcessThread::Buffers::noinplace, count, current_block_size);
}

BufferSet&
Session::get_route_buffers (ChanCount count, bool silence)
{
	BufferSet& b = buffers_for_thread (_route_buffers, &ProcessThread::Buffers::route, count, current_block_size);
	if (silence) {
		b.silence (current_block_size);
	}
	return b;
}

void
Session::set_block_size (pframes_t n)
{
	{
		/* the size and the buffers for it, as one asker left them (not held
		 * over the routes: a route being set up holds its own lock as it asks
		 * for buffers) */
		auto const sizing = one_grower (_grow_lock);
		/* what the sets hold now, less the spare channels they add: a period
		 * set again and again leaves them as they are. The cycles are told of
		 * the size once the buffers are as large. */
		ensure_buffers (max_channels () - spare_channels, n);
		current_block_size = n;
	}
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->set_block_size (n);
	}
}

void
Session::set_sample_rate (samplecnt_t sr)
{
	_current_sample_rate = sr;
	_base_sample_rate = sr;
	Temporal::set_most_recent_engine_sample_rate ((int) sr);
}

void
Session::engine_running ()
{
	if (_engine.sample_rate () && _engine.sample_rate () != _current_sample_rate) {
		set_sample_rate (_engine.sample_rate ());
	}
	set_block_size (_engine.samples_per_cycle ());
	update_latency_compensation (true);
	bool hook;
	{
		std::lock_guard<std::mutex> lm (_process_views.lock);
		hook = !_process_views.hooked;
		_process_views.hooked = true;
	}
	if (hook) {
		/* every new process order makes a new view */
		SuccessfulGraphSort.connect_same_thread (_process_view_connections, [this] () { rebuild_process_view (); });
		FeedbackDetected.connect_same_thread (_process_view_connections, [this] () { rebuild_process_view (); });
	}
	rebuild_process_view ();
}

/* ---- the process view */

struct Session::ProcessView {
	std::shared_ptr<RouteList const> routes; /* keeps them alive while a cycle may walk them */
	std::vector<Route*> order;
	/* what may run in parallel: route i waits for the routes that feed it, and for any
	 * route whose signal it reads as the order on one thread has it */
	std::unique_ptr<Graph::Plan> plan;	/* the I/O plug-ins, before and after the routes */
	std::shared_ptr<std::vector<std::shared_ptr<IOPlug>> const> io_plugs;
	std::vector<IOPlug*> pre, post;
};

void
Session::setup_graph ()
{
	if (_graph) {
		return;
	}
	_graph.reset (new Graph);
	const size_t cap = std::max<size_t> (8192, current_block_size);
	_graph->ensure_buffers (_route_buffers.available (), cap);
	_graph->set_threads (Graph::threads_for_usage (Config ? Config->get_processor_usage () : -1));
	if (Config) {
		Config->ParameterChanged.connect_same_thread (_processor_usage_connection, [this] (std::string const& key) {
			if (key == "processor-usage" && _graph) {
				_graph->set_threads (Graph::threads_for_usage (Config->get_processor_usage ()));
			}
		});
	}
}

uint32_t
Session::process_threads () const
{
	return _graph ? _graph->n_threads () : 1;
}

void
Session::set_process_threads (uint32_t n)
{
	setup_graph ();
	_graph->set_threads (std::max<uint32_t> (1, n));
}

/* (here, where a view is a complete type) */
Session::ProcessViews::ProcessViews () = default;

Session::ProcessViews::~ProcessViews ()
{
	/* no cycle runs for a session that is being destroyed */
	delete current.exchange (nullptr);
}

void
Session::rebuild_process_view ()
{
	if (deletion_in_progress ()) {
		return;
	}
	setup_graph ();
	ProcessView* v = new ProcessView;
	std::shared_ptr<ProcessGraph const> graph;
	{
		std::lock_guard<std::recursive_mutex> lm (_resort_lock);
		std::lock_guard<std::mutex> glm (_graph_lock);
		graph = _process_graph;
		v->routes = graph ? graph->order : std::shared_ptr<RouteList const> (new RouteList);
	}
	v->order.reserve (v->routes->size ());
	std::unordered_map<Route const*, uint32_t> position;
	for (auto const& r : *v->routes) {
		position[r.get ()] = (uint32_t) v->order.size ();
		v->order.push_back (r.get ());
	}
	/* Every pair of routes where one hears the other keeps the order one thread would
	 * run them in: a route after those that feed it, and where feedback turns an edge
	 * around (a loop, or a send allowed to feed back), the order as it stands. */
	std::vector<std::pair<uint32_t, uint32_t>> edges;
	auto add_edge = [&edges] (uint32_t a, uint32_t b) {
		if (a != b) {
			edges.push_back (a < b ? std::make_pair (a, b) : std::make_pair (b, a));
		}
	};
	if (graph) {
		for (size_t i = 0; i < graph->feeds_to.size (); ++i) {
			for (size_t t : graph->feeds_to[i]) {
				add_edge ((uint32_t) i, (uint32_t) t);
			}
		}
	}
	for (auto const& r : *v->routes) {
		for (auto const& proc : r->processors ()) {
			std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (proc);
			if (!is || !is->target_route ()) {
				continue;
			}
			auto t = position.find (is->target_route ().get ());
			if (t != position.end ()) {
				add_edge (position[r.get ()], t->second);
			}
		}
	}
	v->plan = Graph::Plan::make (v->order.size (), edges);
	v->io_plugs = io_plugs ();
	for (auto const& p : *v->io_plugs) {
		(p->is_pre () ? v->pre : v->post).push_back (p.get ());
	}
	{
		std::lock_guard<std::mutex> lm (_process_views.lock);
		_process_views.retired.replace (_process_views.current, v, _engine);
	}
	back_heap_with_huge_pages ();
	summon_butler ();
}

void
Session::release_process_views (bool all)
{
	/* freed outside the lock: a removed route may go with its view */
	RetiredVersions<ProcessView>::Due due;
	std::lock_guard<std::mutex> lm (_process_views.lock);
	if (all) {
		_process_views.retired.replace (_process_views.current, nullptr, _engine);
		_process_views.retired.take_all (due);
	} else {
		_process_views.retired.take_due (_engine, due);
	}
}

void
Session::engine_halted ()
{
	/* The transport stops with the engine, the way a stop does: a take under way
	 * ends where the last cycle left it and the butler writes what it holds and
	 * makes its regions (no process cycle comes to ask for that). The process
	 * thread is gone, so its part of the stop is done here. */
	if (_motion_state != Stopped || _record_status == Recording) {
		realtime_stop (false, false);
		auto const held = get_routes ();
		for (auto const& r : *held) {
			if (std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r)) {
				if (std::shared_ptr<DiskWriter> dw = t->disk_writer ()) {
					dw->end_capture_after_halt ();
				}
			}
		}
		return;
	}
	_transport_speed = 0;
	_motion_state = Stopped;
	_pending_state_signal = true;
	summon_butler ();
}

void
Session::xrun_recovery ()
{
	++_xrun_count;
	if (actively_recording ()) {
		_capture_xruns.fetch_add (1, std::memory_order_relaxed);
	}
	if (_counting_export_xruns.load (std::memory_order_relaxed)) {
		++_export_xruns;
	}
	/* noted before the signal goes out: the GUI, told of the dropout, looks
	 * whether it stopped the recording */
	const bool stop = Config && Config->get_stop_recording_on_xrun () && actively_recording ();
	if (stop) {
		_xrun_stopped_recording.store (true);
	}
	Xrun (_transport_sample);
	if (stop) {
		request_stop ();
	}
	if (Config && Config->get_create_xrun_marker () && actively_recording ()) {
		/* this is the backend's thread: the butler adds the marker (locations lock and signal) */
		const uint32_t w = _xrun_marker_write.load (std::memory_order_relaxed);
		const samplepos_t at = _transport_sample;
		if (w != 0 && _xrun_marker_queue[(w - 1) % xrun_marker_queue_size] == at) {
			/* marked there already: the server and the engine may both tell of one
			 * dropout, with a cycle between them that moved nothing */
		} else if (w - _xrun_marker_read.load (std::memory_order_acquire) < xrun_marker_queue_size) {
			_xrun_marker_queue[w % xrun_marker_queue_size] = at;
			_xrun_marker_write.store (w + 1, std::memory_order_release);
		}
		summon_butler ();
	}
}

void
Session::count_export_xruns (bool yn)
{
	if (yn) {
		_export_xruns = 0;
	}
	_counting_export_xruns = yn;
}

void
Session::add_queued_xrun_markers ()
{
	uint32_t r = _xrun_marker_read.load (std::memory_order_relaxed);
	const uint32_t w = _xrun_marker_write.load (std::memory_order_acquire);
	for (; r != w; ++r) {
		const samplepos_t pos = _xrun_marker_queue[r % xrun_marker_queue_size];
		_locations->add (new Location (*this, Temporal::timepos_t (pos), Temporal::timepos_t (pos), "xrun", Location::Flags (Location::IsMark | Location::IsXrun)));
	}
	_xrun_marker_read.store (r, std::memory_order_release);
}

void
Session::capture_take_begins ()
{
	_capture_length.store (0, std::memory_order_relaxed);
	_capture_xruns.store (0, std::memory_order_relaxed);
	/* the user may want the status bar's count to be that of this take */
	if (Config && Config->get_recording_resets_xrun_count ()) {
		reset_xrun_count ();
	}
}

void
Session::reset_xrun_count ()
{
	_xrun_count = 0;
}

float
Session::dsp_load () const
{
	return _engine.get_dsp_load ();
}

/* ---- events */

void
Session::queue_event (SessionEvent* ev)
{
	std::lock_guard<std::mutex> lm (_event_queue_lock);
	_pending_events.push_back (ev);
}

void
Session::process_events ()
{
	std::unique_lock<std::mutex> lm (_event_queue_lock, std::try_to_lock);
	if (!lm.owns_lock () || _pending_events.empty ()) {
		return;
	}
	_rt_events.swap (_pending_events);
	lm.unlock ();
	for (auto ev : _rt_events) {
		process_event (ev);
		/* freeing an event may free what it holds: that is the butler's job */
		SessionEvent* head = _done_events.load (std::memory_order_relaxed);
		do {
			ev->next_done = head;
		} while (!_done_events.compare_exchange_weak (head, ev, std::memory_order_release, std::memory_order_relaxed));
	}
	_rt_events.clear ();
	summon_butler ();
}

void
Session::free_done_events ()
{
	SessionEvent* ev = _done_events.exchange (nullptr, std::memory_order_acquire);
	while (ev) {
		SessionEvent* next = ev->next_done;
		delete ev;
		ev = next;
	}
}

void
Session::process_event (SessionEvent* ev)
{
	switch (ev->type) {
	case SessionEvent::SetTransportSpeed:
		if (ev->speed == 0 && !ev->yes_or_no && defer_stop_to_grid ()) {
			break;
		}
		_grid_stop = -1;
		set_transport_speed (ev->speed, ev->yes_or_no, ev->second_yes_or_no);
		break;
	case SessionEvent::SetDefaultPlaySpeed: {
		/* a transport rolling at the old default speed takes the new one at once */
		const double was = _default_play_speed;
		_default_play_speed = ev->speed;
		if (_motion_state == Rolling && _transport_speed == was && !config.get_external_sync ()) {
			_requested_speed = ev->speed;
			_transport_speed = ev->speed;
			_pending_state_signal = true;
		}
		break;
	}
	case SessionEvent::StartRoll:
		if (_motion_state != Rolling || _transport_speed == 0) {
			set_transport_speed (_default_play_speed, false, false);
		}
		break;
	case SessionEvent::Locate: {
		bool roll;
		switch ((LocateTransportDisposition) ev->locate_disposition) {
		case MustRoll: roll = true; break;
		case MustStop: roll = false; break;
		default: roll = _motion_state == Rolling; break;
		}
		if (_play_range && !ev->third_yes_or_no) {
			unset_play_range ();
		}
		/* a locate outside the loop ends looping, unless looping is a mode */
		if (play_loop && (ev->target_sample < _loop_start || ev->target_sample >= _loop_end) && !(Config && Config->get_loop_is_mode ())) {
			unset_play_loop (false);
		}
		do_locate (ev->target_sample, roll, true, false, ev->yes_or_no);
		break;
	}
	case SessionEvent::LocateRoll:
		do_locate (ev->target_sample, true, true, false, ev->yes_or_no);
		break;
	case SessionEvent::SetLoop:
		set_play_loop (ev->yes_or_no, !ev->second_yes_or_no);
		break;
	case SessionEvent::SetPlayAudioRange:
		set_play_range (ev->audio_range, ev->yes_or_no);
		break;
	case SessionEvent::CancelPlayAudioRange:
		unset_play_range ();
		break;
	case SessionEvent::RangeStop:
		_range_stop = ev->target_sample;
		if (_motion_state != Rolling) {
			do_locate (ev->action_sample, true, true, false, false);
		}
		break;
	case SessionEvent::SetRecordEnable:
		if (ev->yes_or_no) {
			maybe_enable_record (true);
		} else {
			disable_record (true);
		}
		break;
	case SessionEvent::RealTimeOperation:
		if (ev->rt_slot) ev->rt_slot ();
		break;
	default:
		break;
	}
}

bool
Session::run_in_process_thread (std::function<void ()> f, int timeout_ms)
{
	if (!_engine.running () || _engine.session () != this) {
		f ();
		return true;
	}
	std::atomic<bool> done (false);
	SessionEvent* ev = new SessionEvent (SessionEvent::RealTimeOperation, SessionEvent::Add, SessionEvent::Immediate, 0, 0);
	ev->rt_slot = [&done, f] () {
		f ();
		done = true;
	};
	queue_event (ev);
	const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (timeout_ms);
	while (!done && std::chrono::steady_clock::now () < end) {
		std::this_thread::sleep_for (std::chrono::microseconds (200));
	}
	if (!done) {
		/* the event is still queued and refers to `done`: take it back */
		std::lock_guard<std::mutex> lm (_event_queue_lock);
		auto i = std::find (_pending_events.begin (), _pending_events.end (), ev);
		if (i != _pending_events.end ()) {
			_pending_events.erase (i);
			delete ev;
		} else {
			/* it is running right now: wait for it */
			while (!done) {
				std::this_thread::sleep_for (std::chrono::microseconds (100));
			}
		}
	}
	return done;
}

namespace {

/* A count-in or a pre-roll under way: the session whose recording waits for
 * a position, that position, whether its roll has begun, and whether the
 * click sounds until then (a count-in's does, a pre-roll plays the session
 * as it is). One session waits at a time (the program holds one). */
std::atomic<Session const*> counting_in { nullptr };
std::atomic<samplepos_t> count_in_record_at { -1 };
std::atomic<bool> count_in_rolling { false };
std::atomic<bool> count_in_clicks { true };

} // namespace

/* ---- requests (any thread) */

void
Session::request_locate (samplepos_t target, bool force, LocateTransportDisposition ltd, TransportRequestSource origin)
{
	if (target < 0) {
		target = 0;
	}
	/* a locate asked for meanwhile cancels a pending return */
	_return_after_roll = -1;
	SessionEvent* ev = new SessionEvent (SessionEvent::Locate, SessionEvent::Add, SessionEvent::Immediate, target, 0, force);
	ev->locate_disposition = ltd;
	ev->request_source = origin;
	_locate_pending = true;
	queue_event (ev);
}

void
Session::request_roll (TransportRequestSource origin)
{
	/* with "Always count-in when recording", a roll from a standstill with
	 * recording engaged (and no punch-in to wait for) counts in first */
	if (config.get_count_in () && !transport_rolling () && record_status () == Enabled && !config.get_punch_in ()
	    && counting_in.load () != this) {
		request_count_in_record ();
		return;
	}
	/* start at the default play speed; a rolling transport keeps the speed it has
	 * (so a shuttle speed request followed by a roll request keeps the shuttle speed) */
	SessionEvent* ev = new SessionEvent (SessionEvent::StartRoll, SessionEvent::Add, SessionEvent::Immediate, 0, 0.0);
	ev->request_source = origin;
	queue_event (ev);
}

void
Session::request_stop (bool abort, bool clear_state, TransportRequestSource origin)
{
	SessionEvent* ev = new SessionEvent (SessionEvent::SetTransportSpeed, SessionEvent::Add, SessionEvent::Immediate, 0, 0.0, abort, clear_state);
	ev->request_source = origin;
	queue_event (ev);
}

void
Session::request_transport_speed (double speed, TransportRequestSource origin)
{
	SessionEvent* ev = new SessionEvent (SessionEvent::SetTransportSpeed, SessionEvent::Add, SessionEvent::Immediate, 0, speed);
	ev->request_source = origin;
	queue_event (ev);
}

void
Session::request_transport_speed_nonzero (double speed, TransportRequestSource origin)
{
	if (speed == 0) {
		speed = 0.1;
	}
	request_transport_speed (speed, origin);
}

void
Session::reset_transport_speed (TransportRequestSource origin)
{
	if (transport_rolling ()) {
		request_transport_speed (_default_play_speed, origin);
	}
}

void
Session::request_default_play_speed (double speed, TransportRequestSource)
{
	if (speed <= 0) {
		return;
	}
	/* another default speed is vari-speed, which needs the resampler: while
	 * "port-resampler-quality" turns it off playback stays at normal speed */
	if (speed != 1.0 && !Port::can_varispeed ()) {
		return;
	}
	queue_event (new SessionEvent (SessionEvent::SetDefaultPlaySpeed, SessionEvent::Add, SessionEvent::Immediate, 0, speed));
}

void
Session::request_play_loop (bool yn, bool leave_rolling)
{
	samplepos_t ls, le;
	if (yn && !loop_range (ls, le)) {
		/* no loop range: nothing to loop */
		return;
	}
	queue_event (new SessionEvent (SessionEvent::SetLoop, SessionEvent::Add, SessionEvent::Immediate, 0, 0.0, yn, leave_rolling));
}

void
Session::request_play_range (std::list<std::pair<samplepos_t, samplepos_t>>* range, bool leave_rolling)
{
	SessionEvent* ev = new SessionEvent (SessionEvent::SetPlayAudioRange, SessionEvent::Add, SessionEvent::Immediate, 0, 0.0, leave_rolling);
	if (range) {
		ev->audio_range = *range;
	} else {
		ev->type = SessionEvent::CancelPlayAudioRange;
	}
	queue_event (ev);
}

void
Session::request_cancel_play_range ()
{
	queue_event (new SessionEvent (SessionEvent::CancelPlayAudioRange, SessionEvent::Add, SessionEvent::Immediate, 0, 0.0));
}

void
Session::request_bounded_roll (samplepos_t start, samplepos_t end)
{
	std::list<std::pair<samplepos_t, samplepos_t>> r;
	r.push_back (std::make_pair (start, end));
	request_play_range (&r, false);
}

void
Session::goto_start (bool and_roll)
{
	request_locate (current_start_sample (), false, and_roll ? MustRoll : RollIfAppropriate);
}

void
Session::goto_end ()
{
	request_locate (current_end_sample (), false, MustStop);
}

void
Session::use_rf_shuttle_speed ()
{
}

void
Session::allow_auto_play (bool yn)
{
	_auto_play_legal = yn;
}


bool
Session::transport_locked () const
{
	return false;
}

void
Session::request_roll_at_and_return (samplepos_t start, samplepos_t return_to)
{
	if (start < 0) {
		return;
	}
	request_locate (start, false, MustRoll);
	_return_after_roll = return_to;
}

void
Session::set_requested_return_sample (samplepos_t r)
{
	_requested_return_sample = r;
}

/* ---- record */

bool
Session::record_enabling_legal () const
{
	return _writable;
}

bool
Session::have_rec_enabled_track () const
{
	auto const held = get_tracks ();
	for (auto const& r : *held) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && t->record_enabled ()) return true;
	}
	return false;
}

bool
Session::have_rec_disabled_track () const
{
	auto const held = get_tracks ();
	for (auto const& r : *held) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && !t->record_enabled ()) return true;
	}
	return false;
}

void
Session::set_all_tracks_record_enabled (bool yn)
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	auto const held = get_tracks ();
	for (auto const& r : *held) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t) cl->push_back (t->rec_enable_control ());
	}
	set_controls (cl, yn ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
}

void
Session::request_count_in_record ()
{
	if (transport_rolling ()) {
		/* nothing to count in to: recording starts at once */
		maybe_enable_record ();
		return;
	}
	/* the bar before the playhead, at the tempo and meter there */
	const samplepos_t here = transport_sample ();
	Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
	const Temporal::superclock_t sc = Temporal::samples_to_superclock (here, _current_sample_rate);
	const Temporal::Beats q = tm->quarters_at_superclock (sc);
	const Temporal::Beats bar = tm->meter_at (sc).to_quarters (Temporal::BBT_Offset (1, 0, 0));
	const Temporal::Beats from_q = q > bar ? q - bar : Temporal::Beats ();
	const samplepos_t from = Temporal::superclock_to_samples (tm->superclock_at (from_q), _current_sample_rate);
	count_in_record_at.store (here);
	count_in_rolling.store (false);
	count_in_clicks.store (true);
	counting_in.store (this);
	maybe_enable_record ();
	if (record_status () == Disabled) {
		counting_in.store (nullptr);
		return;
	}
	/* back to the playhead when the transport stops */
	request_roll_at_and_return (from, here);
}

samplecnt_t
Session::preroll_samples (samplepos_t pos) const
{
	const float preroll = Config ? Config->get_preroll_seconds () : 0.f;
	pos = std::max<samplepos_t> (0, pos);
	if (preroll >= 0.f) {
		return (samplecnt_t) llrint (preroll * _current_sample_rate);
	}
	/* a negative pre-roll counts bars of the meter at the position */
	Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
	const Temporal::superclock_t sc = Temporal::samples_to_superclock (pos, _current_sample_rate);
	const Temporal::Beats at = tm->quarters_at_superclock (sc);
	const Temporal::Beats bar = tm->meter_at (sc).to_quarters (Temporal::BBT_Offset (1, 0, 0));
	const Temporal::Beats back = Temporal::Beats::ticks ((int64_t) llrint (bar.to_ticks () * (double) -preroll));
	if (back >= at) {
		return pos;
	}
	const samplepos_t from = Temporal::superclock_to_samples (tm->superclock_at (at - back), _current_sample_rate);
	return std::max<samplecnt_t> (0, pos - from);
}

void
Session::request_preroll_record_trim (samplepos_t rec_in, samplecnt_t preroll)
{
	if (transport_rolling ()) {
		/* already playing through: recording starts at once */
		maybe_enable_record ();
		return;
	}
	rec_in = std::max<samplepos_t> (0, rec_in);
	const samplepos_t from = std::max<samplepos_t> (0, rec_in - std::max<samplecnt_t> (0, preroll));
	count_in_record_at.store (rec_in);
	count_in_rolling.store (false);
	count_in_clicks.store (false);
	counting_in.store (this);
	maybe_enable_record ();
	if (record_status () == Disabled) {
		counting_in.store (nullptr);
		return;
	}
	/* the pre-roll plays, and what it plays is not taken */
	request_locate (from, false, MustRoll);
}

void
Session::maybe_enable_record (bool rt_context)
{
	if (!record_enabling_legal ()) {
		return;
	}
	int expected = Disabled;
	if (!_record_status.compare_exchange_strong (expected, Enabled)) {
		return;
	}
	if (_motion_state == Rolling && !config.get_punch_in () && counting_in.load () != this) {
		_record_status = Recording;
		_last_record_location = _transport_sample.load ();
		capture_take_begins ();
	}
	if (!rt_context) {
		RecordStateChanged ();
	} else {
		_pending_state_signal = true;
	}
}

void
Session::disable_record (bool rt_context, bool force)
{
	const int old = _record_status.exchange (Disabled);
	if (old == Disabled) {
		return;
	}
	if (!rt_context) {
		RecordStateChanged ();
	} else {
		_pending_state_signal = true;
	}
}

void
Session::step_back_from_record ()
{
	int expected = Recording;
	if (_record_status.compare_exchange_strong (expected, Enabled)) {
		RecordStateChanged ();
	}
}

/* ---- transport state */

double
Session::transport_speed (bool) const
{
	return _transport_speed;
}

double
Session::actual_speed () const
{
	return _transport_speed;
}

bool
Session::transport_stopped () const
{
	return _motion_state == Stopped;
}

bool
Session::transport_stopped_or_stopping () const
{
	return _motion_state == Stopped || _motion_state == DeclickToStop;
}

bool
Session::transport_state_rolling () const
{
	return _motion_state == Rolling;
}

bool
Session::transport_rolling () const
{
	return _motion_state == Rolling && _transport_speed != 0;
}

bool
Session::locate_pending () const
{
	return _locate_pending;
}

bool
Session::locate_initiated () const
{
	return _locate_pending;
}

bool
Session::transport_will_roll_forwards () const
{
	return _transport_speed >= 0;
}

samplepos_t
Session::audible_sample (bool* latent_locate) const
{
	if (latent_locate) {
		*latent_locate = false;
	}
	const samplepos_t pos = _transport_sample;
	if (!transport_rolling ()) {
		return pos;
	}
	/* what is heard now left the engine this much earlier */
	const samplecnt_t lat = _worst_output_latency + _worst_route_latency;
	samplepos_t ret = _transport_speed > 0 ? pos - lat : pos + lat;
	if (play_loop && ret < _loop_start) {
		/* just after the loop wrapped, the end of the loop is still being heard */
		ret = _loop_end - (_loop_start - ret);
	}
	return std::max<samplepos_t> (0, ret);
}

samplepos_t
Session::current_start_sample () const
{
	Location* l = _locations ? _locations->session_range_location () : nullptr;
	return l ? l->start_sample () : 0;
}

samplepos_t
Session::current_end_sample () const
{
	Location* l = _locations ? _locations->session_range_location () : nullptr;
	return l ? l->end_sample () : 0;
}

void
Session::set_session_extents (Temporal::timepos_t const& start, Temporal::timepos_t const& end)
{
	if (end <= start) {
		return;
	}
	Location* l = _locations->session_range_location ();
	if (!l) {
		_locations->add (new Location (*this, start, end, "session", Location::IsSessionRange));
	} else {
		l->set (start, end);
	}
	set_dirty ();
}

void
Session::maybe_update_session_range (Temporal::timepos_t const& a, Temporal::timepos_t const& b)
{
	if (loading ()) {
		return;
	}
	Location* l = _locations->session_range_location ();
	if (!l) {
		_locations->add (new Location (*this, a, b, "session", Location::IsSessionRange));
		return;
	}
	if (a < l->start ()) {
		l->set_start (a);
	}
	if (_session_range_is_free && b > l->end ()) {
		l->set_end (b);
	}
}

void
Session::set_session_range_is_free (bool yn)
{
	_session_range_is_free = yn;
}

bool
Session::loop_is_possible () const
{
	samplepos_t s, e;
	return loop_range (s, e) && e > s;
}

bool
Session::punch_is_possible () const
{
	samplepos_t in, out;
	return punch_range (in, out) && out > in;
}

bool
Session::synced_to_engine () const
{
	return config.get_external_sync () && Config->get_sync_source () == Engine;
}

/* ---- process thread: the transport */

void
Session::do_locate (samplepos_t target, bool with_roll, bool, bool for_loop_end, bool)
{
	_transport_sample = std::max<samplepos_t> (0, target);
	_locate_pending = false;
	_grid_stop = -1; /* (a stop waiting for the grid there was meant for the old place) */
	if (ProcessView const* view = _process_views.current.load (std::memory_order_seq_cst)) {
		for (Route* r : view->order) {
			r->realtime_locate (for_loop_end);
		}
	}
	if (with_roll) {
		if (_motion_state != Rolling) {
			start_transport ();
		}
	} else if (_motion_state == Rolling) {
		realtime_stop (false, false);
	}
	/* the work before its announcement (the butler looks the other way round) */
	_pending_transport_work |= 1;
	_pending_locate_signal = true;
	summon_butler ();
}

void
Session::start_transport (bool)
{
	_last_roll_location = _transport_sample.load ();
	_transport_speed = _requested_speed != 0 ? _requested_speed.load () : _default_play_speed.load ();
	_winding = _transport_speed != _default_play_speed;
	_motion_state = Rolling;
	if (_record_status == Enabled && !config.get_punch_in () && counting_in.load () != this) {
		_record_status = Recording;
		_last_record_location = _transport_sample.load ();
		capture_take_begins ();
	}
	_roll_began_heard.store (audible_sample (), std::memory_order_release);
	_pending_transport_work |= 2;
	_pending_state_signal = true;
	summon_butler ();
}

void
Session::realtime_stop (bool abort, bool clear_state)
{
	_motion_state = Stopped;
	_roll_began_heard.store (-1, std::memory_order_release);
	_transport_speed = 0;
	if (Config && !Config->get_latched_record_enable ()) {
		/* master record disengages on stop unless the user keeps it latched
		 * (announced with the stop, below) */
		_record_status = Disabled;
	} else if (_record_status == Recording) {
		_record_status = Enabled;
	}
	if (ProcessView const* view = _process_views.current.load (std::memory_order_seq_cst)) {
		for (Route* r : view->order) {
			r->realtime_handle_transport_stopped ();
		}
	}
	_pending_transport_work |= 4;
	_pending_state_signal = true;
	summon_butler ();
}

void
Session::stop_transport (bool abort, bool clear_state)
{
	if (_motion_state == Stopped) {
		return;
	}
	realtime_stop (abort, clear_state);
	const samplepos_t back = _return_after_roll.exchange (-1);
	if (back >= 0 && !abort) {
		/* a roll asked to come back here when it ends */
		_requested_return_sample = -1;
		do_locate (back, false, true, false, false);
	} else if (config.get_auto_return () && !abort && (!_winding || (Config && Config->get_auto_return_after_rewind_ffwd ()))) {
		/* auto-return: back to where the roll started (after a rewind or a
		 * fast-forward only when the user asks: he wound to get somewhere) */
		const samplepos_t r = _requested_return_sample >= 0 ? _requested_return_sample.load () : _last_roll_location.load ();
		_requested_return_sample = -1;
		do_locate (r, false, true, false, false);
	} else if (play_loop && !(Config && Config->get_loop_is_mode ())) {
		unset_play_loop (false);
	}
}

void
Session::set_transport_grid (uint32_t bar_mod, uint32_t beat_div)
{
	_grid_bar_mod = bar_mod;
	_grid_beat_div = beat_div;
}

/* Process thread, for a stop request: with "stop-on-grid" and a musical grid
 * the transport rolls on to the grid's next line and stops there (a second
 * stop request meanwhile stops at once). */
bool
Session::defer_stop_to_grid ()
{
	if (!Config || !Config->get_stop_on_grid () || _motion_state != Rolling || _transport_speed <= 0 || config.get_external_sync () || _grid_stop >= 0 || play_loop) {
		return false;
	}
	const uint32_t bar_mod = _grid_bar_mod;
	const uint32_t beat_div = _grid_beat_div;
	if (bar_mod == 0 && beat_div == 0) {
		return false;
	}
	const samplepos_t now = _transport_sample;
	const samplecnt_t chunk = std::max<samplecnt_t> (1, _current_sample_rate / 4);
	Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::use ();
	/* a bar at the slowest tempo is some seconds long; beyond that no grid line is waited for */
	for (samplepos_t from = now; from < now + 32 * (samplepos_t) _current_sample_rate; from += chunk) {
		_grid_points.clear ();
		tmap->get_grid (_grid_points, Temporal::samples_to_superclock (from, _current_sample_rate), Temporal::samples_to_superclock (from + chunk, _current_sample_rate), bar_mod, beat_div);
		for (auto const& p : _grid_points) {
			const samplepos_t at = Temporal::superclock_to_samples (p.sclock (), _current_sample_rate);
			if (at > now) {
				_grid_stop = at;
				return true;
			}
		}
	}
	return false;
}

void
Session::set_transport_speed (double speed, bool abort, bool clear_state)
{
	if (speed == 0) {
		if (_play_range) {
			unset_play_range ();
		}
		stop_transport (abort, clear_state);
		if (Config && Config->get_reset_default_speed_on_stop ()) {
			_default_play_speed = 1.0;
		}
		return;
	}
	/* faster than the shuttle allows is limited */
	const double maxs = Config ? std::max (1.0f, Config->get_shuttle_max_speed ()) : 8.0;
	speed = std::max (-maxs, std::min (maxs, speed));
	_requested_speed = speed;
	if (_motion_state != Rolling) {
		start_transport ();
	} else {
		_transport_speed = speed;
		if (speed != _default_play_speed) {
			_winding = true;
		}
		_pending_state_signal = true;
	}
}

void
Session::set_play_loop (bool yn, bool change_transport_state)
{
	if (yn) {
		samplepos_t ls, le;
		if (!loop_range (ls, le) || le <= ls) {
			return;
		}
		_loop_start = ls;
		_loop_end = le;
		play_loop = true;
		if (_play_range) {
			unset_play_range ();
		}
		/* looping starts at the loop start, rolling */
		do_locate (_loop_start, true, true, false, false);
	} else {
		unset_play_loop (change_transport_state);
	}
	_pending_state_signal = true;
}

void
Session::unset_play_loop (bool change_transport_state)
{
	if (!play_loop) {
		return;
	}
	play_loop = false;
	if (change_transport_state && _motion_state == Rolling) {
		realtime_stop (false, false);
	}
	_pending_state_signal = true;
}

void
Session::set_play_range (std::list<std::pair<samplepos_t, samplepos_t>>& range, bool leave_rolling)
{
	if (range.empty ()) {
		return;
	}
	current_audio_range = range;
	_play_range = true;
	if (play_loop) {
		unset_play_loop (false);
	}
	_range_stop = leave_rolling ? -1 : range.front ().second;
	do_locate (range.front ().first, true, true, false, false);
}

void
Session::unset_play_range ()
{
	_play_range = false;
	_range_stop = -1;
	current_audio_range.clear ();
}

/* ---- the cycle */

void
Session::process (pframes_t nframes)
{
	++_cycle_count;
	if ((_state_of_the_state & (Deletion | Loading)) || _growing_buffers.load ()) {
		_engine.silence_outputs (nframes);
		return;
	}
	Temporal::TempoMap::fetch ();
	/* the loop range of this cycle: the transport and the disk processors all see this one
	 * (_loop_start/_loop_end are written on the process thread only) */
	{
		samplepos_t ls, le;
		if (!loop_range (ls, le)) {
			ls = le = -1;
		}
		_loop_start = ls;
		_loop_end = le;
	}
	process_events ();

	/* the session's scripts, before the routes hear what they set */
	if (_lua_scripts && _lua_scripts->run (nframes)) {
		summon_butler ();
	}

	/* the transport masters hear their inputs every cycle (their status shows
	 * also while none is followed); the current one moves the transport. A
	 * freewheeling export's cycles keep no clock's pace, so no outside
	 * timecode can be in step with them: the masters neither hear nor lead
	 * then, and start afresh once the engine runs in time again. */
	if (TransportMasterManager* tmm = TransportMasterManager::exists () ? &TransportMasterManager::instance () : nullptr) {
		if (_engine.freewheeling ()) {
			_masters_sat_out = true;
		} else {
			if (_masters_sat_out) {
				_masters_sat_out = false;
				tmm->reset_transport_masters ();
			}
			const samplepos_t now = _engine.sample_time_at_cycle_start ();
			tmm->pre_process_transport_masters (nframes, now);
			if (config.get_external_sync ()) {
				follow_transport_master (nframes, now);
			}
		}
	}

	const bool rolling = _motion_state == Rolling && _transport_speed != 0;
	const double speed = rolling ? (double) _transport_speed : 0.0;
	const samplepos_t start = _transport_sample;
	const samplecnt_t advance = rolling ? (samplecnt_t) llrint (nframes * speed) : 0;
	samplepos_t end = start + advance;

	/* the timecode the session sends, and whether it is held back */
	if (_sync_ports) {
		_sync_ports->process (nframes, start, speed);
	}

	/* punch in and out while recording is enabled */
	samplepos_t punch_in = -1, punch_out = -1;
	if (rolling && _record_status != Disabled) {
		punch_range (punch_in, punch_out);
	}
	if (rolling && _record_status != Disabled && config.get_punch_in () && punch_in >= 0) {
		if (_record_status == Enabled && start <= punch_in && end > punch_in) {
			_record_status = Recording;
			_last_record_location = punch_in;
			capture_take_begins ();
			_pending_state_signal = true;
		}
	}
	/* a count-in (the click plays from a bar before) or a pre-roll: recording starts at its position */
	_record_start_in_cycle = -1;
	const bool count_in = counting_in.load (std::memory_order_acquire) == this;
	if (count_in) {
		const samplepos_t at = count_in_record_at.load ();
		if (rolling) {
			count_in_rolling.store (true);
			if (_record_status == Enabled && start <= at && end > at) {
				_record_status = Recording;
				_last_record_location = at;
				/* the cycle began before the playhead: the take begins at it */
				_record_start_in_cycle = at;
				capture_take_begins ();
				_pending_state_signal = true;
				counting_in.store (nullptr);
			} else if (_record_status == Disabled || start > at) {
				counting_in.store (nullptr);
			}
		} else if (count_in_rolling.load () || _record_status == Disabled) {
			/* stopped (or recording turned off) while counting in */
			counting_in.store (nullptr);
		}
	}
	if (rolling && _record_status == Recording && config.get_punch_out () && punch_out >= 0 && start <= punch_out && end > punch_out) {
		_record_status = Enabled;
		_pending_state_signal = true;
	}

	bool need_butler = false;
	/* no reference counting here: the view keeps its routes until no cycle can see it */
	ProcessView const* view = _process_views.current.load (std::memory_order_seq_cst);
	if (!view) {
		_engine.silence_outputs (nframes);
		return;
	}
	/* VCAs play their automation before the routes they master read it */
	_vca_manager->automation_run (start, nframes);
	for (IOPlug* p : view->pre) {
		p->run (start, end, speed, nframes);
	}
	Route* const* const order = view->order.data ();
	const size_t nroutes = view->order.size ();
	if (_graph && _graph->n_threads () > 1 && view->plan && nroutes > 1) {
		/* the routes on all process threads, along the graph */
		struct Cycle {
			Route* const* order;
			pframes_t nframes;
			samplepos_t start, end;
			bool rolling;
			bool light;
			Graph* graph;
			std::atomic<bool> need_butler;
			std::atomic<bool> all_resting;
		} cycle { order, nframes, start, end, rolling, !rolling && _all_routes_rested, _graph.get (), { false }, { true } };
		/* Stopped, with every route resting in the last cycle, one route costs a
		 * look at its input: the process thread runs them alone, and the other
		 * threads are woken only once a route finds sound. */
		_graph->run (*view->plan, [] (void* c, uint32_t i) {
			Cycle& cy = *static_cast<Cycle*> (c);
			PortManager::set_cycle_helper_thread ();
			if (cy.rolling) {
				bool nb = false;
				cy.order[i]->roll (cy.nframes, cy.start, cy.end, nb);
				if (nb) {
					cy.need_butler.store (true, std::memory_order_relaxed);
				}
			} else {
				cy.order[i]->no_roll (cy.nframes, cy.start, cy.end, false);
				if (!cy.order[i]->resting ()) {
					/* (written once a cycle: a line every thread wrote for
					 * every route would travel between their caches) */
					if (cy.all_resting.load (std::memory_order_relaxed)) {
						cy.all_resting.store (false, std::memory_order_relaxed);
					}
					if (cy.light) {
						cy.graph->ask_for_help ();
					}
				}
			}
		}, &cycle, _engine.freewheeling (), cycle.light, [] (void* c, uint32_t i) {
			/* the route a thread runs next: the route itself and its block */
			Route const* r = static_cast<Cycle*> (c)->order[i];
			r->prefetch_route ();
			r->prefetch_block ();
		});
		need_butler = need_butler || cycle.need_butler.load (std::memory_order_relaxed);
		_all_routes_rested = !rolling && cycle.all_resting.load (std::memory_order_relaxed);
	} else {
		_all_routes_rested = false;
		for (size_t i = 0; i < nroutes; ++i) {
			/* the routes' memory a little ahead: the route itself, then its block */
			if (i + 4 < nroutes) {
				order[i + 4]->prefetch_route ();
			}
			if (i + 2 < nroutes) {
				order[i + 2]->prefetch_block ();
			}
			if (rolling) {
				order[i]->roll (nframes, start, end, need_butler);
			} else {
				order[i]->no_roll (nframes, start, end, false);
			}
		}
	}
	for (IOPlug* p : view->post) {
		p->run (start, end, speed, nframes);
	}
	/* media layer: export capture */
	media_process_cycle (nframes, start, rolling);
	if (rolling && _record_status == Recording) {
		_capture_length.fetch_add (nframes, std::memory_order_relaxed);
	}

	if (rolling && Config && _click_io && ((Config->get_clicking () && (!Config->get_click_record_only () || actively_recording ())) || (count_in && count_in_clicks.load ()))) {
		BufferSet& bufs = get_scratch_buffers (ChanCount (DataType::AUDIO, 1));
		click_cycle (bufs, start, end, nframes);
	} else if (_click_io) {
		_click_io->silence (nframes);
	}
	/* the scene changes of the locations this cycle passes, playing forwards */
	if (rolling && speed > 0 && _scene_changer) {
		_scene_changer->run (start, end, nframes);
	}
	/* program changes from outside, marked or located to by the butler */
	if (_scene_changer && _scene_changer->receive (start, rolling ? end : start, nframes, actively_recording ())) {
		summon_butler ();
	}

	if (!rolling) {
		return;
	}

	/* where the transport goes next */
	samplepos_t next = end;
	if (play_loop && _loop_end > _loop_start && speed > 0 && end >= _loop_end && start < _loop_end) {
		next = _loop_start + (end - _loop_end);
		if (next >= _loop_end) {
			next = _loop_start;
		}
		for (size_t i = 0; i < nroutes; ++i) {
			order[i]->realtime_locate (true);
		}
		_pending_looped_signal = true;
		summon_butler ();
	}
	if (next < 0) {
		next = 0;
		_transport_sample = 0;
		realtime_stop (false, false);
		return;
	}
	_transport_sample = next;

	/* a bounded roll stops at its end */
	const samplepos_t rs = _range_stop;
	if (rs >= 0 && start < rs && end >= rs) {
		_transport_sample = rs;
		_range_stop = -1;
		_play_range = false;
		stop_transport (false, false);
		return;
	}
	/* a stop asked for on the grid comes at its next line */
	const samplepos_t gs = _grid_stop;
	if (gs >= 0 && start < gs && end >= gs) {
		_transport_sample = gs;
		_grid_stop = -1;
		stop_transport (false, false);
		return;
	}
	if (Config && Config->get_stop_at_session_end () && !play_loop) {
		const samplepos_t e = current_end_sample ();
		if (e > 0 && start < e && end >= e) {
			_transport_sample = e;
			stop_transport (false, false);
		}
	}
}

bool
Session::loop_wrap_in_cycle (samplepos_t start, samplepos_t end, samplepos_t& loop_start, samplepos_t& loop_end) const
{
	const samplepos_t ls = _loop_start;
	const samplepos_t le = _loop_end;
	if (!play_loop || le <= ls || _transport_speed <= 0 || start >= le || end <= le) {
		return false;
	}
	loop_start = ls;
	loop_end = le;
	return true;
}

namespace VELMOR {
/* held while the click sounds are swapped (load_click_sounds, session_state.cc) */
std::mutex& click_sounds_lock ();
}

std::mutex&
VELMOR::click_sounds_lock ()
{
	static std::mutex m;
	return m;
}

void
Session::click_cycle (BufferSet& bufs, samplepos_t start, samplepos_t end, pframes_t nframes)
{
	if (_click_io->n_ports ().n_audio () == 0 || bufs.available ().n_audio () == 0) {
		return;
	}
	AudioBuffer& out = bufs.get_audio (0);
	out.silence (nframes);
	/* the user's click sounds are being changed: this cycle clicks no more */
	std::unique_lock<std::mutex> sounds (click_sounds_lock (), std::try_to_lock);
	if (!sounds.owns_lock ()) {
		_click_io->silence (nframes);
		return;
	}

	/* beats that begin within this cycle start new clicks */
	if (end > start) {
		Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::use ();
		Temporal::TempoMapPoints& pts = _click_points;
		pts.clear ();
		tmap->get_grid (pts, Temporal::samples_to_superclock (start, _current_sample_rate), Temporal::samples_to_superclock (end, _current_sample_rate), 0, 1);
		for (auto const& p : pts) {
			const samplepos_t s = Temporal::superclock_to_samples (p.sclock (), _current_sample_rate);
			if (s < start || s >= end || _clicks.size () >= _clicks.capacity ()) continue;
			Click c;
			c.start = s;
			c.offset = 0;
			c.emphasis = p.is_bar () && Config && Config->get_use_click_emphasis ();
			_clicks.push_back (c);
		}
	}
	for (auto i = _clicks.begin (); i != _clicks.end ();) {
		std::vector<Sample> const& data = i->emphasis ? _click_emphasis_data : _click_data;
		const samplecnt_t internal = i->offset == 0 ? std::max<samplecnt_t> (0, i->start - start) : 0;
		const samplecnt_t avail = (samplecnt_t) data.size () - i->offset;
		if (avail <= 0) {
			/* begun with a longer sound than the one now set */
			i = _clicks.erase (i);
			continue;
		}
		const samplecnt_t n = std::min<samplecnt_t> (avail, nframes - internal);
		Sample* d = out.data () + internal;
		for (samplecnt_t k = 0; k < n; ++k) {
			d[k] += data[i->offset + k];
		}
		i->offset += n;
		if (i->offset >= (samplecnt_t) data.size ()) {
			i = _clicks.erase (i);
		} else {
			++i;
		}
	}
	out.apply_gain (_click_gain->effective_gain (), nframes);
	bufs.set_count (ChanCount (DataType::AUDIO, 1));
	_click_io->copy_to_outputs (bufs, DataType::AUDIO, nframes, 0);
}

/* ---- the butler: what the process thread hands off */

void
Session::summon_butler ()
{
	sem_post (&_butler_summons.sem);
}

void
Session::butler_thread ()
{
	SessionEvent::create_per_thread_pool ("butler", 256);
	auto last_autosave = std::chrono::steady_clock::now ();
	auto last_capture_state = last_autosave - std::chrono::seconds (10);
	/* the watched controls are sampled every "automation-interval-msecs" (read each
	 * round: a change takes effect at the next sample), however many summoned
	 * rounds come between */
	auto last_watch = std::chrono::steady_clock::now ();
	while (_butler_run) {
		const int ms = Config ? std::max (5, (int) Config->get_automation_interval_msecs ()) : 30;
		const auto interval = std::chrono::milliseconds (ms);
		const auto since_watch = std::chrono::steady_clock::now () - last_watch;
		const struct timespec deadline = deadline_after (CLOCK_MONOTONIC, since_watch >= interval ? std::chrono::nanoseconds (0) : std::chrono::duration_cast<std::chrono::nanoseconds> (interval - since_watch));
		/* a summons posted during the last round is still counted: no wait then */
		while (sem_clockwait (&_butler_summons.sem, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
		}
		/* this round answers every summons so far; one posted from here on, while
		 * the round runs, brings the next round at once */
		while (sem_trywait (&_butler_summons.sem) == 0) {
		}
		if (!_butler_run) {
			break;
		}
		butler_work ();
		/* (after the round's transport work: a stop's passes end before a sample could follow them) */
		if (std::chrono::steady_clock::now () - last_watch >= interval) {
			last_watch = std::chrono::steady_clock::now ();
			AutomationWatch::instance ()->tick (*this);
		}
		deliver_automation_changes ();
		maybe_write_capture_state (last_capture_state);
		if (Config && Config->get_periodic_safety_backups ()) {
			const auto now = std::chrono::steady_clock::now ();
			const auto interval = std::chrono::seconds (safety_backup_interval ());
			if (now - last_autosave > interval) {
				last_autosave = now;
				/* while recording too: the pending state then names the takes under way */
				maybe_write_autosave ();
			}
		}
	}
	/* the engine has left the session: what the process thread handed over goes now */
	free_done_events ();
	release_process_views (true);
	/* what was replaced during a cycle that still runs (the engine may go on without us)
	 * is due once that cycle is over; should it not end in time, what it may still see
	 * stays retired (the engine releases it later) */
	_engine.wait_for_cycle_end (_engine.cycle_serial (), std::chrono::milliseconds (100));
	_engine.release_retired ();
}

static bool
send_is_disconnected (std::shared_ptr<Processor> const& p)
{
	std::shared_ptr<Send> s = std::dynamic_pointer_cast<Send> (p);
	return s && s->remove_on_disconnect () && s->output () && !s->output ()->connected ();
}

bool
Session::has_disconnected_sends () const
{
	std::shared_ptr<RouteList const> routes = get_routes ();
	for (auto const& r : *routes) {
		for (auto const& p : r->processors ()) {
			if (send_is_disconnected (p)) {
				return true;
			}
		}
	}
	return false;
}

/* Runs in the owner's loop (the butler's only without one); looks again, as a send
 * may have been connected since it was found. */
void
Session::remove_disconnected_sends ()
{
	_send_removal_queued = false;
	if (deletion_in_progress ()) {
		return;
	}
	std::shared_ptr<RouteList const> routes = get_routes ();
	for (auto const& r : *routes) {
		ProcessorList gone;
		for (auto const& p : r->processors ()) {
			if (send_is_disconnected (p)) {
				gone.push_back (p);
			}
		}
		for (auto const& s : gone) {
			r->remove_processor (s);
		}
	}
}

void
Session::butler_work ()
{
	free_done_events ();
	if (_lua_scripts) {
		_lua_scripts->butler_work ();
	}
	release_process_views (false);
	_engine.release_retired ();
	add_queued_xrun_markers ();
	if (_scene_changer) {
		_scene_changer->handle_received ();
	}
	/* the frame rate of the timecode being chased */
	const int tc_format = _pending_timecode_format.exchange (-1);
	if (tc_format >= 0 && config.get_external_sync ()) {
		config.set_timecode_format ((Timecode::TimecodeFormat) tc_format);
	}
	if (_disconnection_pending.exchange (false) && has_disconnected_sends ()) {
		if (!_owner_loop) {
			remove_disconnected_sends ();
		} else if (!_send_removal_queued.exchange (true)) {
			if (!_owner_loop->call_slot (_owner_calls, [this] () { remove_disconnected_sends (); })) {
				_send_removal_queued = false;
			}
		}
	}
	if (_resort_pending) {
		resort_routes ();
		update_latency_compensation ();
	} else if (_latency_update_pending.exchange (false, std::memory_order_acq_rel)) {
		update_latency_compensation ();
	}
	/* The announcements are taken before the work, which the process thread asks
	 * for before it asks for them: what an announcement tells of (a stop that
	 * ended the write passes, a locate) is done before it is heard, even when
	 * the transport changes while this runs (its announcement comes the next time). */
	const bool locate_signal = _pending_locate_signal.exchange (false);
	const bool looped_signal = _pending_looped_signal.exchange (false);
	const bool state_signal = _pending_state_signal.exchange (false);
	const int work = _pending_transport_work.exchange (0);
	if (work & 4) {
		non_realtime_stop (false);
	}
	if (work & 1) {
		non_realtime_locate ();
	}
	if (work & 2) {
		const samplepos_t began = _roll_began_heard.load (std::memory_order_acquire);
		auto const held = get_routes ();
		for (auto const& r : *held) {
			r->non_realtime_transport_start ();
			r->pannable ()->non_realtime_transport_start ();
			/* (the processors' controls too: a plug-in parameter in Write starts its pass) */
			for (auto const& p : r->processors ()) {
				p->non_realtime_transport_start ();
			}
			if (std::shared_ptr<SurroundSend> ss = r->surround_send ()) {
				for (uint32_t n = 0; n < ss->n_pannables (); ++n) {
					if (std::shared_ptr<SurroundPannable> sp = ss->pannable (n)) {
						sp->non_realtime_transport_start ();
					}
				}
			}
		}
		for (auto const& v : _vca_manager->vcas ()) {
			v->Automatable::non_realtime_transport_start ();
		}
		/* the passes have begun: a control set to write from now on begins where it is set
		 * (unless another roll began meanwhile, whose passes are still to begin) */
		samplepos_t expected = began;
		_roll_began_heard.compare_exchange_strong (expected, -1, std::memory_order_acq_rel);
	}
	if (locate_signal) {
		Located ();
		PositionChanged (_transport_sample);
	}
	if (looped_signal) {
		TransportLooped ();
	}
	if (state_signal) {
		TransportStateChange ();
		RecordStateChanged ();
	}
}

void
Session::non_realtime_stop (bool)
{
	const samplepos_t now = _transport_sample;
	auto const held = get_routes ();
	/* the user may want the plug-ins silent at a stop (a reverb's tail cut off):
	 * they forget what the roll left in them */
	const bool flush = Config && Config->get_plugins_stop_with_transport ();
	for (auto const& r : *held) {
		r->non_realtime_transport_stop (now, false);
		if (flush) {
			r->flush_processors ();
		}
	}
	/* a VCA's controls end their passes as a route's do */
	for (auto const& v : _vca_manager->vcas ()) {
		v->Automatable::transport_stopped (now);
	}
	/* a stop with no capture to finish (no track took part) lets the
	 * markers added while recording go here */
	maybe_drop_pending_cue_markers ();
}

void
Session::non_realtime_locate ()
{
	const samplepos_t now = _transport_sample;
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->non_realtime_locate (now);
	}
	for (auto const& v : _vca_manager->vcas ()) {
		v->Automatable::transport_located (now);
	}
}

void
Session::post_transport ()
{
}

/* ---- timecode */

double
Session::timecode_frames_per_second () const
{
	return Timecode::timecode_to_frames_per_second (config.get_timecode_format ());
}

bool
Session::timecode_drop_frames () const
{
	return Timecode::timecode_has_drop_frames (config.get_timecode_format ());
}

samplecnt_t
Session::timecode_duration () const
{
	return (samplecnt_t) llrint (_current_sample_rate / timecode_frames_per_second ());
}

void
Session::timecode_duration (samplecnt_t when, Timecode::Time& tc) const
{
	sample_to_timecode (when, tc, false, false);
}

void
Session::sample_to_timecode (samplepos_t sample, Timecode::Time& timecode, bool use_offset, bool use_subframes) const
{
	Timecode::sample_to_timecode (sample, timecode, use_offset, use_subframes, timecode_frames_per_second (), timecode_drop_frames (), (double) _current_sample_rate,
	                              config.get_subframes_per_frame (), config.get_timecode_offset_negative (), config.get_timecode_offset ());
}

void
Session::timecode_to_sample (Timecode::Time& timecode, samplepos_t& sample, bool use_offset, bool use_subframes) const
{
	int64_t s = 0;
	Timecode::timecode_to_sample (timecode, s, use_offset, use_subframes, (double) _current_sample_rate, config.get_subframes_per_frame (), config.get_timecode_offset_negative (), config.get_timecode_offset ());
	sample = s;
}

samplecnt_t
Session::timecode_offset_samples (std::string const& text) const
{
	Timecode::Time tc;
	sample_to_timecode (0, tc, false, false);
	if (!Timecode::parse_timecode_format (text, tc)) {
		return 0;
	}
	samplepos_t s = 0;
	timecode_to_sample (tc, s, false, false);
	return s;
}

void
Session::timecode_time (Timecode::Time& tc)
{
	sample_to_timecode (_transport_sample, tc, true, false);
}

void
Session::timecode_time (samplepos_t when, Timecode::Time& tc)
{
	sample_to_timecode (when, tc, true, false);
}

void
Session::timecode_time_subframes (samplepos_t when, Timecode::Time& tc)
{
	sample_to_timecode (when, tc, true, true);
}

samplepos_t
Session::convert_to_samples (AnyTime const& t)
{
	switch (t.type) {
	case AnyTime::Seconds:
		return (samplepos_t) llrint (t.seconds * _current_sample_rate);
	case AnyTime::BBT_Offset: {
		/* a musical length, measured from the start of the timeline */
		Temporal::TempoMap::SharedPtr tm (Temporal::TempoMap::use ());
		const Temporal::superclock_t sc = tm->bbt_duration_at (Temporal::timepos_t::from_superclock (0), t.bbt_offset).superclocks ();
		return Temporal::superclock_to_samples (sc, _current_sample_rate);
	}
	default:
		return t.samples;
	}
}

/* ---- undo: the session's history of reversible commands */

void
Session::begin_reversible_command (std::string const& name)
{
	HistoryOwner::begin_reversible_command (name);
	if (UndoStepObserver* o = _undo_step_observer) {
		o->undo_step_begun ();
	}
}

void
Session::begin_reversible_command (GQuark q)
{
	/* zero or a quark never registered has no name */
	char const* name = g_quark_to_string (q);
	begin_reversible_command (std::string (name ? name : ""));
}

bool
Session::current_operations_contains (GQuark q) const
{
	char const* name = g_quark_to_string (q);
	if (!_current_trans || !name) {
		return false;
	}
	return std::find (_current_trans_names.begin (), _current_trans_names.end (), std::string (name)) != _current_trans_names.end ();
}

void
Session::commit_reversible_command (ZELT::Command* cmd)
{
	if (!_current_trans) {
		delete cmd;
		return;
	}
	if (cmd) {
		_current_trans->add_command (cmd);
	}
	const bool outermost = _current_trans_names.size () <= 1;
	const bool empty = _current_trans->empty ();
	if (UndoStepObserver* o = _undo_step_observer) {
		o->undo_step_closing (outermost, empty);
	}
	HistoryOwner::commit_reversible_command ();
	if (outermost && !empty) {
		set_dirty ();
	}
	if (outermost) {
		/* takes that came in while the step was built */
		commit_capture_commands ();
	}
}

void
Session::abort_reversible_command ()
{
	HistoryOwner::abort_reversible_command ();
	if (UndoStepObserver* o = _undo_step_observer) {
		o->undo_step_aborted ();
	}	commit_capture_commands ();
}

void
Session::add_command (ZELT::Command* const cmd)
{
	if (!_current_trans) {
		delete cmd;
		return;
	}
	HistoryOwner::add_command (cmd);
}

void
Session::undo (uint32_t n)
{
	/* a take that is on disk is undone first */
	commit_capture_commands ();
	_history.undo (n);
	set_dirty ();
}

void
Session::add_capture_command (ZELT::Command* cmd, uint64_t capture_cycle)
{
	if (!cmd) {
		return;
	}
	std::lock_guard<std::mutex> lm (_capture_commands_lock);
	_capture_commands.push_back (std::make_pair (capture_cycle, cmd));
}

void
Session::capture_part_done ()
{
	if (n_pending_capture_commands () == 0) {
		return;
	}
	if (!_owner_loop) {
		commit_capture_commands ();
	} else if (!_capture_commit_queued.exchange (true)) {
		if (!_owner_loop->call_slot (_owner_calls, [this] () {
			    _capture_commit_queued = false;
			    commit_capture_commands ();
		    })) {
			_capture_commit_queued = false;
		}
	}
}

size_t
Session::n_pending_capture_commands () const
{
	std::lock_guard<std::mutex> lm (_capture_commands_lock);
	return _capture_commands.size ();
}

bool
Session::captures_unfinished () const
{
	for (auto const& r : *get_routes ()) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (t && t->disk_writer () && t->disk_writer ()->capture_unfinished ()) {
			return true;
		}
	}
	return false;
}

/* A save asked for while the takes of a stop are still being finished: they are
 * waited for (briefly, and never from the thread that finishes them) and put on
 * their tracks, so the file holds what was just recorded instead of leaving it
 * unsaved behind a session that shows itself as saved. */
void
Session::finish_takes_before_saving ()
{
	if (actively_recording () || std::this_thread::get_id () == _butler.get_id ()) {
		return;
	}
	if (_owner_loop && !_owner_loop->caller_is_self ()) {
		return;
	}
	auto const deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (2000);
	for (auto const& r : *get_routes ()) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (!t || !t->disk_writer () || !t->disk_writer ()->capture_unfinished ()) {
			continue;
		}
		auto const left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now ()).count ();
		if (left <= 0 || !t->disk_writer ()->wait_until_finished ((int) left)) {
			/* saved as it stands; the take marks the session changed when it lands */
			return;
		}
	}
	if (_owner_loop) {
		commit_capture_commands ();
		apply_pending_range_widening ();
		return;
	}
	/* without a loop the butler puts them on, right after finishing them */
	while (n_pending_capture_commands () > 0 && std::chrono::steady_clock::now () < deadline) {
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
}

void
Session::commit_capture_commands ()
{
	if (operation_in_progress () || n_pending_capture_commands () == 0) {
		/* after the step being built (commit_reversible_command calls again) */
		return;
	}
	if (captures_unfinished ()) {
		/* the last track of the take to finish hands its part over and calls again */
		return;
	}
	std::vector<std::pair<uint64_t, ZELT::Command*>> cmds;
	{
		std::lock_guard<std::mutex> lm (_capture_commands_lock);
		cmds.swap (_capture_commands);
	}
	/* the tracks of one take (one capture cycle) make one step */
	std::stable_sort (cmds.begin (), cmds.end (), [] (auto const& a, auto const& b) { return a.first < b.first; });
	for (size_t i = 0; i < cmds.size ();) {
		begin_reversible_command ("capture");
		uint64_t const cycle = cmds[i].first;
		for (; i < cmds.size () && cmds[i].first == cycle; ++i) {
			add_command (cmds[i].second);
		}
		commit_reversible_command ();
	}
}

void
Session::redo (uint32_t n)
{
	_history.redo (n);
	set_dirty ();
}
