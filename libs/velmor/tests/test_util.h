#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "zelt/event_loop.h"

namespace VELMOR {
class AudioEngine;
class DummyBackend;
class MidiModel;
class MidiSource;
class Route;
class Session;
}

namespace VelmorTest {

/* A fresh folder for one test (removed by the caller's fixture). */
std::string make_temp_dir (std::string const& tag);
void remove_tree (std::string const& path);
/* While it lives, the fresh folders of children started now (a death test
 * runs the test again in a child, whose fixture makes a folder of its own
 * and which dies before its tear-down) are made inside `dir`, and go with
 * it. */
class ChildFoldersWithin
{
public:
	explicit ChildFoldersWithin (std::string const& dir);
	~ChildFoldersWithin ();

private:
	bool _had;
	std::string _was;
};
/* Points the user configuration of the library at a folder of its own. */
void isolate_user_config (std::string const& dir);
/* An engine test's surroundings under `dir`: the XDG configuration, cache and
 * data folders, and plug-ins only from where the test program was told to
 * look (the plug-in tests name the build tree's), never the system's folders. */
void isolate_environment (std::string const& dir);
/* The library initialised and its engine started on the dummy backend at
 * 48 kHz with the given buffer size and device; a failure is the calling
 * test's fatal failure (call it in ASSERT_NO_FATAL_FAILURE). */
void start_dummy_engine (VELMOR::AudioEngine*& engine, VELMOR::DummyBackend*& dummy, uint32_t buffer_size, std::string const& device);
/* The session's state as the text its file would hold (nothing written). */
std::string state_text (VELMOR::Session& s);
/* A new bus of the session with one input and two outputs, its input from
 * capture 1 only; a failure is the calling test's fatal failure (call it in
 * ASSERT_NO_FATAL_FAILURE). */
void new_bus_on_capture_1 (VELMOR::Session& s, std::string const& name, std::shared_ptr<VELMOR::Route>& bus);
/* A plain tar header (ustar) for one entry of the given type ('0' a file,
 * '5' a folder, ...); sizes past what octal holds are written in base 256,
 * as GNU tar does. */
std::string tar_header (std::string const& name, uint64_t size, char type, std::string const& link = std::string ());
/* The source's MIDI model, given it a new one when it has none. */
std::shared_ptr<VELMOR::MidiModel> model_of (std::shared_ptr<VELMOR::MidiSource> const& src);
/* Polls `pred` every millisecond up to timeout_ms; true when it became true. */
bool wait_for (std::function<bool ()> pred, int timeout_ms = 3000);
/* Writes a WAV file with the channels interleaved, 32-bit float when `bits`
 * is 32, 24-bit integer when 24, else 16-bit integer; shorter channels are
 * padded with silence.
 * False when the file could not be written. */
bool write_wav (std::string const& path, std::vector<std::vector<float>> const& channels, int rate, int bits = 32);

/* A limit on the size of the files the test writes (a full disk's stand-in),
 * with SIGXFSZ ignored, until lift () or the end of its scope. */
class FileSizeLimit
{
public:
	explicit FileSizeLimit (rlim_t bytes);
	~FileSizeLimit () { lift (); }
	/* whether the limit could be set */
	bool in_force () const { return _set; }
	void lift ();

private:
	struct rlimit _old;
	void (*_old_handler) (int) = nullptr;
	bool _set = false;
};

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

/* The modified Bessel function of the first kind, of order 0, by its series:
 * what the filter tests build their reference Kaiser windows from, in double
 * precision and apart from the engine's own. */
inline double
bessel_i0 (double x)
{
	double sum = 1.0, term = 1.0;
	for (int k = 1; k < 200; ++k) {
		term *= x * x / 4.0 / ((double) k * (double) k);
		sum += term;
	}
	return sum;
}

} // namespace VelmorTest
