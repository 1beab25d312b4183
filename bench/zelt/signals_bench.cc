#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "zelt/base_ui.h"
#include "zelt/signals.h"

using namespace ZELT;

/* Cost of one emission with N direct connections (the audio-thread path). */
static void
BM_EmitDirect(benchmark::State& state)
{
	Signal<void(int)> sig;
	ScopedConnectionList l;
	volatile int sink = 0;
	for (int i = 0; i < state.range(0); ++i) {
		sig.connect_same_thread(l, [&sink](int v) { sink = sink + v; });
	}
	for (auto _ : state) {
		sig(1);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmitDirect)->Arg(0)->Arg(1)->Arg(10);

/* Connecting N direct handlers to one signal, one after another (as a mixer
 * strip's widgets connect to their route's signals): the cost per connection
 * stays flat as N grows when connecting copies nothing. */
static void
BM_ConnectMany(benchmark::State& state)
{
	for (auto _ : state) {
		/* (the signal goes first: the list's connections are then ended
		 * already, and dropping them costs nothing per signal) */
		ScopedConnectionList l;
		Signal<void(int)> sig;
		for (int i = 0; i < state.range(0); ++i) {
			sig.connect_same_thread(l, [](int) {});
		}
		benchmark::DoNotOptimize(sig.size());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConnectMany)->Arg(10)->Arg(1000)->Arg(10000);

/* The same with a result (std::optional of the last). */
static void
BM_EmitWithResult(benchmark::State& state)
{
	Signal<int(int)> sig;
	ScopedConnectionList l;
	for (int i = 0; i < state.range(0); ++i) {
		sig.connect_same_thread(l, [](int v) { return v + 1; });
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(sig(1));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmitWithResult)->Arg(0)->Arg(1)->Arg(10);

/* Emissions from one thread delivered through an event loop running its own thread:
 * how many handler calls per second arrive on the other side. */
static void
BM_CrossThreadDelivery(benchmark::State& state)
{
	BaseUI loop("bench-loop");
	loop.run();
	Signal<void(int)> sig;
	ScopedConnectionList l;
	std::atomic<int64_t> handled(0);
	sig.connect(l, MISSING_INVALIDATOR, [&handled](int) { handled.fetch_add(1, std::memory_order_relaxed); }, &loop);
	const int batch = static_cast<int>(state.range(0));
	int64_t sent = 0;
	for (auto _ : state) {
		for (int i = 0; i < batch; ++i) {
			sig(i);
		}
		sent += batch;
		/* wait until this batch is through, so that the time covers the delivery */
		while (handled.load(std::memory_order_relaxed) < sent) {
			std::this_thread::yield();
		}
	}
	state.SetItemsProcessed(sent);
	loop.quit();
}
BENCHMARK(BM_CrossThreadDelivery)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

/* Connecting and disconnecting while nothing is emitted (GUI churn). */
static void
BM_ConnectDisconnect(benchmark::State& state)
{
	Signal<void(int)> sig;
	ScopedConnectionList keep;
	for (int i = 0; i < 10; ++i) {
		sig.connect_same_thread(keep, [](int) {});
	}
	for (auto _ : state) {
		ScopedConnection c;
		sig.connect_same_thread(c, [](int) {});
	}
}
BENCHMARK(BM_ConnectDisconnect);

BENCHMARK_MAIN();
