/* The MIDI tracer at 10,000 messages a second: a thread standing in for the
 * engine formats and queues them as a traced port does, while the window
 * drains the queue every 40 ms (the GUI's rapid update) and keeps its list
 * to 200 lines. Reported: messages lost, and the GUI thread's processor time
 * per second of tracing (the share of one core). */

#include <atomic>
#include <chrono>
#include <thread>

#include "../gui_bench.h"

#include "pages/midi_tracer.h"

namespace {

void
BM_TracerAt10kMessagesPerSecond (benchmark::State& state)
{
	MidiTracer t;
	t.show_all ();
	const int rate = 10000;
	const double seconds = 1.0;
	double gui_cpu = 0, wall = 0;
	size_t lost = 0, sent = 0;
	for (auto _ : state) {
		const size_t dropped_before = t.dropped ();
		std::atomic<bool> done (false);
		std::thread engine ([&] () {
			const auto start = std::chrono::steady_clock::now ();
			const int n = (int) (rate * seconds);
			for (int i = 0; i < n; ++i) {
				/* in bursts of 10 every millisecond, as process cycles deliver them */
				if (i % 10 == 0) {
					std::this_thread::sleep_until (start + std::chrono::microseconds (i * 100));
				}
				const uint8_t cc[3] = { 0xb0, (uint8_t) (i & 0x7f), (uint8_t) ((i >> 7) & 0x7f) };
				t.feed ().trace (cc, 3, i + 1);
			}
			done = true;
		});
		const auto start = std::chrono::steady_clock::now ();
		const double cpu0 = gui_bench::thread_cpu_seconds ();
		while (!done) {
			t.drain ();
			while (Gtk::Main::events_pending ()) {
				Gtk::Main::iteration (false);
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (40));
		}
		engine.join ();
		t.drain ();
		gui_cpu += gui_bench::thread_cpu_seconds () - cpu0;
		wall += std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
		lost += t.dropped () - dropped_before;
		sent += (size_t) (rate * seconds);
	}
	state.counters["lost"] = (double) lost;
	state.counters["sent"] = (double) sent;
	state.counters["gui_core_share_percent"] = wall > 0 ? 100.0 * gui_cpu / wall : 0;
	t.hide ();
}
BENCHMARK (BM_TracerAt10kMessagesPerSecond)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

} // namespace

int
main (int argc, char** argv)
{
	return gui_bench::run_gui_benchmarks (argc, argv);
}
