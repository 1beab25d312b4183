#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zelt/event_loop.h"

namespace VelmorTest {

/* A fresh folder for one test (removed by the caller's fixture). */
std::string make_temp_dir (std::string const& tag);
void remove_tree (std::string const& path);
/* Points the user configuration of the library at a folder of its own. */
void isolate_user_config (std::string const& dir);
/* Polls `pred` every millisecond up to timeout_ms; true when it became true. */
bool wait_for (std::function<bool ()> pred, int timeout_ms = 3000);
/* Writes a WAV file with the channels interleaved, 32-bit float when `bits`
 * is 32, 24-bit integer when 24, else 16-bit integer; shorter channels are
 * padded with silence.
 * False when the file could not be written. */
bool write_wav (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int bits = 32);

/* How many probes were destroyed, and how many of them on the engine's process thread. */
struct FreeCounter {
	std::atomic<int> freed { 0 };
	std::atomic<int> freed_on_process { 0 };
};

/* Goes with whatever holds it and tells its counter where that happened; `on_process`
 * says whether the calling thread is the process thread. */
class FreeProbe
{
public:
	FreeProbe (FreeCounter& c, std::function<bool ()> on_process) : _counter (c), _on_process (std::move (on_process)) {}
	~FreeProbe ()
	{
		if (_on_process ()) {
			++_counter.freed_on_process;
		}
		++_counter.freed;
	}

private:
	FreeCounter& _counter;
	std::function<bool ()> _on_process;
};

/* The loop of the thread that makes the session, run by hand: what is queued on
 * it waits until the test lets it run. */
class HandRunLoop : public ZELT::EventLoop
{
public:
	HandRunLoop () : ZELT::EventLoop ("hand-run") {}

	bool call_slot (InvalidationRecord* ir, std::function<void ()> const& f) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (ir) {
			ir->ref ();
		}
		_calls.push_back ({ ir, f, std::this_thread::get_id () });
		return true;
	}

	size_t queued ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _calls.size ();
	}

	bool all_from_other_threads ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return std::all_of (_calls.begin (), _calls.end (), [] (Call const& c) { return c.from != std::this_thread::get_id (); });
	}

	/* runs what is queued (calls of receivers gone are dropped) */
	void run ()
	{
		std::vector<Call> calls;
		{
			std::lock_guard<std::mutex> lm (_lock);
			calls.swap (_calls);
		}
		for (auto& c : calls) {
			if (!c.ir || c.ir->valid ()) {
				c.f ();
			}
			if (c.ir) {
				c.ir->unref ();
			}
		}
	}

private:
	struct Call {
		InvalidationRecord* ir;
		std::function<void ()> f;
		std::thread::id from;
	};
	std::mutex _lock;
	std::vector<Call> _calls;
};

} // namespace VelmorTest
