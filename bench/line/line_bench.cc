// Cost of the line's processors per sample at 48 kHz (stereo, 256-sample
// blocks), and of one GUI frame.
#include "lv2_host.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <unistd.h>
#include <string>

using namespace line_test;

namespace {

struct Setup {
	const char* path;
	std::vector<std::pair<uint32_t, float>> controls;
};

// Settings that put every stage of each processor to work, then the EQs
// as they open (every band off or flat), which should cost next to nothing.
const Setup SETUPS[] = {
	{"/lv2/ZAVU/stereo",
	 {{2, 1}, {4, 6}, {7, 1}, {12, 1}, {17, 1}, {22, 1}, {27, 1}, {32, 1}, {37, 1}, {42, 1}, {43, 4}, {47, 1}, {48, 8}}},
	{"/lv2/VocalEq/stereo", {{0, 1}, {2, 6}, {5, 1}, {7, -4}}},
	{"/lv2/vq-me/stereo", {{1, 1}, {3, 1}, {10, 6}, {20, -4}}},
	{"/lv2/BassEq/stereo", {{0, 1}, {2, 6}, {5, 1}, {7, -4}}},
	{"/lv2/vq-eq/stereo", {{3, 6}, {7, -4}}},
	{"/lv2/ZAVU/stereo", {}},
	{"/lv2/vq-me/stereo", {}},
	{"/lv2/vq-eq/stereo", {}},
	// Every band of the mastering EQ away from 0 dB.
	{"/lv2/vq-me/stereo",
	 {{5, 3}, {6, -3}, {7, 2}, {8, -2}, {9, 4}, {10, -4}, {11, 1}, {12, -1}, {13, 3}, {14, -3}, {15, 2},
	  {16, -2}, {17, 4}, {18, -4}, {19, 1}, {20, -1}, {21, 3}, {22, -3}, {23, 2}, {24, -2}, {25, 4},
	  {26, -4}, {27, 1}, {28, -1}, {29, 3}, {30, -3}, {31, 2}, {32, -2}, {33, 4}, {34, -4}, {35, 1}}},
	// The dynamics processors, working (thresholds below the 440 Hz test tone).
	{"/lv2/vqComp/stereo", {{2, -30}, {3, 4}, {10, 1}, {12, 1}}},
	{"/lv2/vq-eg/stereo", {{5, -20}, {13, 1}}},
	{"/lv2/vq-ds/stereo", {{0, -40}}},
	{"/lv2/vq-lc/stereo", {{0, -24}}},
	{"/lv2/sustain/stereo", {{0, 0.5f}, {3, 1}}},
	{"/lv2/vq-mc/stereo", {{0, -40}}},
	{"/lv2/zpDrum/stereo", {{2, -40}, {6, 6}, {14, -6}}},
	{"/lv2/vq-tg#stereo", {{6, 0.2f}}},
	{"/lv2/SpectComp/stereo", {{9, -40}}},
};

// The benchmark's argument picks the row of SETUPS. Controls are set before activate, and one
// untimed stretch of blocks goes by before the clock starts.
void BM_ProcessPerSample(benchmark::State& state)
{
	const Setup& s = SETUPS[state.range(0)];
	Processor p(uri(s.path), 48000.0);
	for (const auto& c : s.controls)
		p.set(c.first, c.second);
	p.activate();
	const uint32_t block = 256;
	std::vector<float> in = sine(440.0, 48000.0, block, 0.3), outl(block), outr(block);
	const auto ins = p.audio_inputs(), outs = p.audio_outputs();
	// Each audio input reads the same buffer, so a stereo processor gets equal channels.
	for (uint32_t port : ins)
		p.connect_audio(port, in.data());
	p.connect_audio(outs[0], outl.data());
	// A processor with a single audio output has no second port to connect.
	if (outs.size() > 1)
		p.connect_audio(outs[1], outr.data());
	// 200 blocks of 256 are 51,200 samples, a little over a second at 48 kHz, so the start of
	// envelopes and smoothers stays out of the timing.
	for (int i = 0; i < 200; ++i)
		p.run_block(block);
	for (auto _ : state) {
		p.run_block(block);
		benchmark::DoNotOptimize(outl.data());
	}
	state.SetLabel(std::string(s.path) + (s.controls.empty() ? " (as it opens)" : ""));
	// The reported time is per block, the item rate per sample: 25.6 us a block would be 0.1 us a
	// sample.
	state.SetItemsProcessed(state.iterations() * block);   // items = stereo samples
}
// DenseRange includes its upper end, hence the -1: the 18 rows give arguments 0 to 17. A row added
// to SETUPS is picked up by itself, but one put in the middle renumbers those after it.
BENCHMARK(BM_ProcessPerSample)->DenseRange(0, (int)(sizeof SETUPS / sizeof SETUPS[0]) - 1)->Unit(benchmark::kMicrosecond);

void BM_ConsoleEqWithAnalyser(benchmark::State& state)
{
	Processor p(uri("/lv2/ZAVU/mono"), 48000.0);
	p.activate();
	// Sent once, after activate and before the first block, so the timed blocks follow the
	// request.
	p.send_object(World::get().urids().map(uri("/lv2/ZAVU#enableui").c_str()));
	const uint32_t block = 256;
	std::vector<float> in = sine(440.0, 48000.0, block, 0.3), out(block);
	// Ports 55 and 56 are fixed numbers for the mono plug-in's audio input and output; they must
	// follow its port layout.
	p.connect_audio(55, in.data());
	p.connect_audio(56, out.data());
	for (auto _ : state)
		p.run_block(block);
	state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_ConsoleEqWithAnalyser)->Unit(benchmark::kMicrosecond);

// Maps through the World that the processors here use too, so a URI has one number throughout the
// program.
LV2_URID map_cb(LV2_URID_Map_Handle, const char* u)
{
	return World::get().urids().map(u);
}
void write_nothing(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}
void touch_nothing(LV2UI_Feature_Handle, uint32_t, bool) {}

// One idle call of the GUI is one full display pass.
void BM_GuiFrame(benchmark::State& state)
{
	// The two tables run in step: entry i of one belongs to entry i of the other, and the range
	// registered below must end at their last index.
	static const char* bundles[14] = {"tavrene", "paldrin", "quorvel", "rintosh", "tembrel", "morvick", "kembrol",
	                                  "hilbrek", "welkran", "varnost", "dastrel", "frelmon", "nurvell", "jorvelt"};
	static const char* paths[14] = {"/lv2/ZAVU",   "/lv2/VocalEq", "/lv2/vq-me",  "/lv2/BassEq", "/lv2/vq-eq",
	                                "/lv2/vqComp", "/lv2/vq-eg",   "/lv2/vq-ds",  "/lv2/vq-lc",  "/lv2/sustain",
	                                "/lv2/vq-mc",  "/lv2/zpDrum",  "/lv2/vq-tg",  "/lv2/SpectComp"};
	const int i = (int)state.range(0);
	Display* d = nullptr;
	// Up to 40 tries 50 ms apart give an X server that is still starting about two seconds.
	for (int attempt = 0; attempt < 40 && !d; ++attempt) {
		d = XOpenDisplay(nullptr);
		if (!d)
			usleep(50000);
	}
	if (!d) {
		state.SkipWithError("no X display");
		return;
	}
	Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1000, 600, 0, 0, 0);
	XMapWindow(d, parent);
	XFlush(d);
	// The closing slash matters: this string is also handed to the GUI as its bundle path, which
	// LV2 wants to end in one.
	const std::string dir = std::string(LINE_LV2_DIR) + "/" + bundles[i] + ".lv2/";
	void* lib = dlopen((dir + bundles[i] + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
	auto get = lib ? (LV2UI_DescriptorFunction)dlsym(lib, "lv2ui_descriptor") : nullptr;
	const LV2UI_Descriptor* desc = get ? get(0) : nullptr;
	if (!desc) {
		state.SkipWithError("GUI not found");
		XCloseDisplay(d);
		return;
	}
	LV2_URID_Map map = {nullptr, map_cb};
	LV2UI_Touch touch = {nullptr, touch_nothing};
	// The parent feature carries the window's number itself in the data pointer, not the address
	// of a variable.
	LV2_Feature f_map = {LV2_URID__map, &map}, f_touch = {LV2_UI__touch, &touch},
	            f_parent = {LV2_UI__parent, (void*)(uintptr_t)parent};
	const LV2_Feature* features[] = {&f_map, &f_touch, &f_parent, nullptr};
	LV2UI_Widget widget = nullptr;
	// Entry 12, /lv2/vq-tg, names its variants with '#' where the others use '/'.
	const char* mono = i == 12 ? "#mono" : "/mono";
	LV2UI_Handle h = desc->instantiate(desc, uri(std::string(paths[i]) + mono).c_str(), dir.c_str(),
	                                   write_nothing, nullptr, &widget, features);
	auto idle = (const LV2UI_Idle_Interface*)desc->extension_data(LV2_UI__idleInterface);
	if (!h || !idle) {
		state.SkipWithError("GUI did not open");
		XCloseDisplay(d);
		return;
	}
	// The first passes are left untimed, so one-off drawing work does not count as a frame.
	for (int k = 0; k < 5; ++k)
		idle->idle(h);
	// Alternate a port value so the value layer is redrawn every frame, as while dragging.
	float v = 0.0f;
	for (auto _ : state) {
		v = v > 0.5f ? 0.0f : 1.0f;
		// Format 0 means a plain float, so the size must be that of one. The value goes 1, 0, 1
		// and so on, never the same twice running.
		desc->port_event(h, i == 0 ? 52 : 0, sizeof(float), 0, &v);
		idle->idle(h);
	}
	state.SetLabel(bundles[i]);
	// The GUI goes first, while the parent window it was given still exists.
	desc->cleanup(h);
	XDestroyWindow(d, parent);
	XCloseDisplay(d);
}
BENCHMARK(BM_GuiFrame)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
