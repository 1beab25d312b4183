/* Reading and writing state files: an element with many attributes and a long chain of
 * nested elements must cost about their size, not its square. */

#include <benchmark/benchmark.h>

#include <string>

#include "zelt/xml.h"

// Numbering the attributes keeps their names distinct, as XML forbids repeats within one element;
// a count of 2 gives a0="0" and a1="1".
static std::string
wide_document(int count)
{
	std::string text = "<?xml version=\"1.0\"?><Wide";
	for (int i = 0; i < count; ++i) {
		text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
	}
	return text + "/>";
}

static void
BM_ReadWideElement(benchmark::State& state)
{
	const std::string text = wide_document(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		// A fresh tree for each pass, so its construction and destruction are timed along with the
		// parse.
		XMLTree t;
		benchmark::DoNotOptimize(t.read_buffer(text));
	}
	state.SetComplexityN(state.range(0));
}
// Runs at 1024, 4096, 16384 and 65536 attributes; Complexity() fits the growth of the times over
// the N set in the body.
BENCHMARK(BM_ReadWideElement)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

static void
BM_WriteWideElement(benchmark::State& state)
{
	// Built once, ahead of the timed loop, so the cost of appending properties stays out of the
	// result.
	XMLTree t(new XMLNode("Wide"));
	for (int64_t i = 0; i < state.range(0); ++i) {
		t.root()->append_new_property(("a" + std::to_string(i)).c_str(), std::to_string(i));
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(t.write_buffer());
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteWideElement)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity()->Unit(benchmark::kMillisecond);

static void
BM_ReadDeepChain(benchmark::State& state)
{
	std::string text = "<?xml version=\"1.0\"?>";
	// All the start tags come before any end tag, which makes 256 nested levels instead of
	// siblings.
	for (int i = 0; i < 256; ++i) {
		text += "<n a=\"1\">";
	}
	for (int i = 0; i < 256; ++i) {
		text += "</n>";
	}
	for (auto _ : state) {
		XMLTree t;
		benchmark::DoNotOptimize(t.read_buffer(text));
	}
}
BENCHMARK(BM_ReadDeepChain)->Unit(benchmark::kMicrosecond);
