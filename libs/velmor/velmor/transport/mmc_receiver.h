#pragma once

/* MIDI Machine Control heard on "MMC in", while "mmc-control" is on: the
 * commands sent to the "mmc-receive-device-id" or to all devices (0x7f)
 * move the transport; those for other devices are ignored. Stop and Pause
 * stop, Play and Deferred Play roll, Locate goes to the time it carries
 * (in its own frame rate), Record Strobe enables recording (and rolls when
 * stopped), Record Pause enables it standing, Record Exit ends it; Fast
 * Forward and Rewind follow "mmc-fast-wind-op" (ignored, varispeed at the
 * shuttle's top speed, or the next or previous marker).
 *
 * The process thread reads the port and queues what it heard; a thread of
 * the receiver's own hands it to the session as transport requests. */

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "temporal/timecode.h"

#include "velmor/util/types.h"

namespace VELMOR {

class MidiBuffer;
class Session;

class MMCReceiver
{
public:
	enum Command : uint8_t {
		Stop = 0x01,
		Play = 0x02,
		DeferredPlay = 0x03,
		FastForward = 0x04,
		Rewind = 0x05,
		RecordStrobe = 0x06,
		RecordExit = 0x07,
		RecordPause = 0x08,
		Pause = 0x09,
		Locate = 0x44,
	};

	struct Message {
		uint8_t command = 0;
		/* Locate: where to, in the message's own rate */
		Timecode::Time time;
	};

	explicit MMCReceiver (Session&);
	~MMCReceiver ();

	/* Process thread: the cycle's events on "MMC in". */
	void process (MidiBuffer& in);

	/* One MMC command of a complete system-exclusive message, when it is one
	 * this receiver acts on and addressed to `device_id` or to all. */
	static bool parse (uint8_t const* data, size_t size, uint8_t device_id, Message&);

	/* commands handed to the session so far */
	uint64_t handled () const { return _handled.load (); }

private:
	Session& _session;
	static const size_t queue_size = 64;
	std::array<Message, queue_size> _queue;
	/* single writer (the process thread), single reader (the thread) */
	std::atomic<size_t> _write { 0 };
	std::atomic<size_t> _read { 0 };
	std::atomic<uint64_t> _handled { 0 };

	std::mutex _lock;
	std::condition_variable _cond;
	bool _quit = false;
	std::atomic<bool> _pending { false };
	std::thread _thread;

	void thread_main ();
	void act (Message const&);
};

} // namespace VELMOR
