#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/backend/port_manager.h"
#include "velmor/process/buffer.h"

using namespace VELMOR;

namespace {

struct NoClient : public BackendClient {
	int process_callback (pframes_t) override { return 0; }
	void halted_callback (const char*) override {}
	int buffer_size_change (pframes_t) override { return 0; }
	int sample_rate_change (pframes_t) override { return 0; }
	void xrun_callback () override {}
};

/* A backend whose MIDI inputs hold `events` notes each cycle, each taking a
 * while to read (as from a busy server): a fetch lasts long enough for a second
 * reader to come while it runs. */
class SlowMidi : public DummyBackend
{
public:
	static const uint32_t events = 16;
	explicit SlowMidi (BackendClient& c) : DummyBackend (c, "slow") {}

	void* get_buffer (PortHandle h, pframes_t n) override { return h ? (void*) this : DummyBackend::get_buffer (h, n); }
	uint32_t get_midi_event_count (void*) override { return events; }
	int midi_event_get (pframes_t& t, size_t& size, uint8_t const** buf, void*, uint32_t i) override
	{
		if (i >= events) {
			return -1;
		}
		const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (30);
		while (std::chrono::steady_clock::now () < until) {
		}
		static const uint8_t note[3] = { 0x90, 60, 100 };
		t = i;
		size = 3;
		*buf = note;
		return 0;
	}
};

/* cycles run by the test, on the backend above */
class ManualCycles : public PortManager
{
public:
	explicit ManualCycles (std::shared_ptr<AudioBackend> b) { std::atomic_store (&_backend, b); }
};

} // namespace

/* Two process threads (two routes, or two cue inputs, of one cycle) read one
 * MIDI input at once: each finds the cycle's events, all of them, once. */
TEST (MidiPortInput, ReadByTwoThreadsAtOnceHoldsTheCyclesEventsOnce)
{
	NoClient client;
	std::shared_ptr<SlowMidi> backend (new SlowMidi (client));
	ManualCycles pm (backend);
	std::shared_ptr<MidiPort> in = std::static_pointer_cast<MidiPort> (pm.register_input_port (DataType::MIDI, "cue in"));
	ASSERT_TRUE (in);

	const int cycles = 40;
	std::atomic<int> go { 0 };     /* the cycle both threads are to read */
	std::atomic<int> read { 0 };   /* reads done in the cycle */
	std::atomic<int> wrong { 0 };  /* reads that found other than the cycle's events */
	auto reader = [&] () {
		PortManager::set_cycle_helper_thread ();
		for (int c = 1; c <= cycles; ++c) {
			while (go.load () < c) {
			}
			MidiBuffer& mb = in->get_midi_buffer (256);
			uint32_t n = 0;
			for (auto ev : mb) {
				n += ev.size == 3 && ev.buffer[0] == 0x90 ? 1 : 0;
			}
			if (n != SlowMidi::events || mb.event_count () != SlowMidi::events) {
				++wrong;
			}
			++read;
		}
	};
	std::thread a (reader);
	std::thread b (reader);
	for (int c = 1; c <= cycles; ++c) {
		pm.cycle_start (256);
		read = 0;
		go = c;
		while (read.load () < 2) {
			std::this_thread::yield ();
		}
		pm.cycle_end (256);
	}
	a.join ();
	b.join ();
	EXPECT_EQ (wrong.load (), 0) << "of " << 2 * cycles << " reads";
	pm.unregister_port (in);
}
