#pragma once

/* The clip editor tests' tap on what leaves a track: a processor placed
 * after the fader that keeps every MIDI message of the track's first MIDI
 * buffer (on the process thread) until a test takes them (on the GUI
 * thread). */

#include <cstdint>
#include <mutex>
#include <vector>

#include "velmor/process/buffer.h"
#include "velmor/process/processor.h"
#include "velmor/session/session.h"

namespace clip_test {

typedef std::vector<uint8_t> Bytes;

class OutputTap : public VELMOR::Processor
{
public:
	explicit OutputTap (VELMOR::Session& s)
		: VELMOR::Processor (s, "output tap")
	{
		activate ();
	}
	void run (VELMOR::BufferSet& bufs, VELMOR::samplepos_t start, VELMOR::samplepos_t end, double, VELMOR::pframes_t, bool) override
	{
		if (end <= start || bufs.count ().n_midi () == 0) {
			return;
		}
		std::lock_guard<std::mutex> lm (lock);
		for (auto e : bufs.get_midi (0)) {
			events.push_back (Bytes (e.buffer, e.buffer + e.size));
		}
	}
	/* the messages kept since the last call, in the order they left */
	std::vector<Bytes> taken ()
	{
		std::lock_guard<std::mutex> lm (lock);
		std::vector<Bytes> v;
		v.swap (events);
		return v;
	}
	std::mutex lock;
	std::vector<Bytes> events;
};

} // namespace clip_test
