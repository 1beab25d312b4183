/*
 * Turns MMC messages into transport requests in two stages. The process thread parses the port's
 * events and puts the accepted ones in a ring of 64, then raises a flag and signals; the
 * receiver's own thread empties the ring in order and hands each command to the session. Each ring
 * index is written by one side only, so passing a message takes no lock; the mutex covers just the
 * quit flag and the wait.
 */
#include "velmor/transport/mmc_receiver.h"

#include <cmath>

#include "velmor/config/rc_configuration.h"
#include "velmor/process/buffer.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/session/session_event.h"

using namespace VELMOR;

// The thread is the last member declared, so everything it reads is initialised before it starts.
MMCReceiver::MMCReceiver (Session& s)
	: _session (s)
	, _thread ([this] () { thread_main (); })
{
}

MMCReceiver::~MMCReceiver ()
{
	{
		// Set under the lock, so the thread cannot test the flag, miss the signal and go to sleep.
		std::lock_guard<std::mutex> lm (_lock);
		_quit = true;
	}
	_cond.notify_one ();
	_thread.join ();
}

bool
MMCReceiver::parse (uint8_t const* d, size_t n, uint8_t device_id, Message& m)
{
	/* F0 7F <device> 06 <command> ... F7 */
	if (n < 6 || d[0] != 0xf0 || d[1] != 0x7f || d[3] != 0x06 || d[n - 1] != 0xf7) {
		return false;
	}
	if (d[2] != 0x7f && d[2] != (device_id & 0x7f)) {
		return false;
	}
	m = Message ();
	m.command = d[4];
	switch (m.command) {
	case Stop:
	case Play:
	case DeferredPlay:
	case FastForward:
	case Rewind:
	case RecordStrobe:
	case RecordExit:
	case RecordPause:
	case Pause:
		return true;
	case Locate: {
		/* 44 06 01 hh mm ss ff sf: the "target" form */
		if (n < 13 || d[5] != 0x06 || d[6] != 0x01) {
			return false;
		}
		/* (code 2, "30 drop", is 29.97 drop in practice) */
		static const Timecode::TimecodeFormat rates[4] = { Timecode::timecode_24, Timecode::timecode_25, Timecode::timecode_2997drop,
			                                               Timecode::timecode_30 };
		// The hours byte holds rate and hour together: 0x21 is rate 1, 25 fps, and hour 1.
		const Timecode::TimecodeFormat f = rates[(d[7] >> 5) & 0x3];
		m.time = Timecode::Time (false, d[7] & 0x1f, d[8] & 0x7f, d[9] & 0x7f, d[10] & 0x1f, 0, Timecode::timecode_to_frames_per_second (f),
		                         Timecode::timecode_has_drop_frames (f));
		return m.time.minutes < 60 && m.time.seconds < 60;
	}
	default:
		return false;
	}
}

void
MMCReceiver::process (MidiBuffer& in)
{
	if (!Config || !Config->get_mmc_control ()) {
		return;
	}
	const uint8_t id = Config->get_mmc_receive_device_id ();
	bool queued = false;
	for (auto ev : in) {
		Message m;
		if (!parse (ev.buffer, ev.size, id, m)) {
			continue;
		}
		// The indices only grow and are reduced to a slot on use, so their difference is the
		// number of waiting commands: write 70 and read 6 is a full ring.
		const size_t w = _write.load (std::memory_order_relaxed);
		if (w - _read.load (std::memory_order_acquire) >= queue_size) {
			/* (a flood: the rest is dropped) */
			break;
		}
		_queue[w % queue_size] = m;
		// Stored after the slot is filled; the reader's acquire load of _write then sees the whole
		// message.
		_write.store (w + 1, std::memory_order_release);
		queued = true;
	}
	if (queued) {
		_pending.store (true, std::memory_order_release);
		_cond.notify_one ();
	}
}

void
MMCReceiver::thread_main ()
{
	SessionEvent::create_per_thread_pool ("MMC", 64);
	std::unique_lock<std::mutex> lm (_lock);
	while (!_quit) {
		/* (woken by the process thread without the lock: look now and then) */
		_cond.wait_for (lm, std::chrono::milliseconds (100), [this] () { return _quit || _pending.load (std::memory_order_acquire); });
		if (_quit) {
			break;
		}
		// Cleared before the ring is emptied: a command queued meanwhile raises it again and the
		// next wait returns at once.
		_pending.store (false, std::memory_order_relaxed);
		lm.unlock ();
		for (;;) {
			const size_t r = _read.load (std::memory_order_relaxed);
			if (r == _write.load (std::memory_order_acquire)) {
				break;
			}
			// Copied out before _read moves on, since the writer may fill the slot again from then
			// on.
			const Message m = _queue[r % queue_size];
			_read.store (r + 1, std::memory_order_release);
			act (m);
			++_handled;
		}
		lm.lock ();
	}
}

void
MMCReceiver::act (Message const& m)
{
	Session& s = _session;
	switch (m.command) {
	case Stop:
	case Pause:
		s.request_stop (false, false, TRS_MMC);
		break;
	case Play:
	case DeferredPlay:
		s.request_roll (TRS_MMC);
		break;
	case RecordStrobe:
		s.maybe_enable_record ();
		if (!s.transport_rolling ()) {
			s.request_roll (TRS_MMC);
		}
		break;
	case RecordPause:
		s.maybe_enable_record ();
		break;
	case RecordExit:
		s.disable_record (false);
		break;
	case FastForward:
	case Rewind: {
		const bool fwd = m.command == FastForward;
		switch (Config ? Config->get_mmc_fast_wind_op () : FastWindOff) {
		case FastWindVarispeed: {
			// A shuttle maximum below 1 counts as 1, so winding is never slower than normal speed.
			const double top = std::max (1.0, (double) Config->get_shuttle_max_speed ());
			s.request_transport_speed (fwd ? top : -top, TRS_MMC);
			break;
		}
		case FastWindLocate: {
			const Temporal::timepos_t here (s.transport_sample ());
			const Temporal::timepos_t to = fwd ? s.locations ()->first_mark_after (here) : s.locations ()->first_mark_before (here);
			// The domain's maximum stands for no marker on that side; the transport is then left
			// alone.
			if (to != Temporal::timepos_t::max (to.time_domain ())) {
				s.request_locate (to.samples (), false, RollIfAppropriate, TRS_MMC);
			}
			break;
		}
		default:
			break;
		}
		break;
	}
	case Locate: {
		Timecode::Time t = m.time;
		samplepos_t at = 0;
		s.timecode_to_sample (t, at, true, false);
		s.request_locate (std::max<samplepos_t> (0, at), false, RollIfAppropriate, TRS_MMC);
		break;
	}
	default:
		break;
	}
}
