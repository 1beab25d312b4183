/* Costs on the GUI thread's hot paths: a key press looked up in the binding sets (done
 * for every key the user types, in up to a dozen sets), colour conversions (done per
 * widget per redraw) and markup escaping of names. */

#include <benchmark/benchmark.h>

#include <gdk/gdkkeysyms.h>

#include "zedor2ezu/bindings.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

using namespace Zedor2ezu;

static Bindings&
big_set()
{
	static Bindings* b = nullptr;
	if (!b) {
		b = new Bindings("bench");
		guint const mods[] = { 0, GDK_CONTROL_MASK, GDK_MOD1_MASK, GDK_SHIFT_MASK, GDK_CONTROL_MASK | GDK_SHIFT_MASK };
		int n = 0;
		for (guint m : mods) {
			for (guint k = GDK_a; k <= GDK_z; ++k) {
				b->add(KeyboardKey(m, k), Bindings::Press, "BenchGroup/action-" + std::to_string(n++));
			}
		}
	}
	return *b;
}

static void
BM_KeyLookupMiss(benchmark::State& state)
{
	Bindings& b = big_set();
	for (auto _ : state) {
		benchmark::DoNotOptimize(b.activate(KeyboardKey(GDK_MOD4_MASK, GDK_F5), Bindings::Press));
	}
}
BENCHMARK(BM_KeyLookupMiss);

static void
BM_KeyLookupBoundWithoutAction(benchmark::State& state)
{
	Bindings& b = big_set();
	for (auto _ : state) {
		benchmark::DoNotOptimize(b.activate(KeyboardKey(GDK_CONTROL_MASK | GDK_MOD2_MASK, GDK_S), Bindings::Press));
	}
}
BENCHMARK(BM_KeyLookupBoundWithoutAction);

static void
BM_HsvRoundTrip(benchmark::State& state)
{
	Color c = 0x3a6fc0ffu;
	for (auto _ : state) {
		c = HSV(c).darker(0.01).lighter(0.01).color();
		benchmark::DoNotOptimize(c);
	}
}
BENCHMARK(BM_HsvRoundTrip);

static void
BM_ContrastingText(benchmark::State& state)
{
	Color c = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(contrasting_text_color(c));
		c += 0x01020300u;
	}
}
BENCHMARK(BM_ContrastingText);

static void
BM_MarkupEscape(benchmark::State& state)
{
	std::string const name = "Lead Vox <double> & \"backing\" take 3 - it's loud";
	for (auto _ : state) {
		benchmark::DoNotOptimize(markup_escape_text(name));
	}
}
BENCHMARK(BM_MarkupEscape);

BENCHMARK_MAIN();
