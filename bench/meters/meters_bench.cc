// DSP cost per sample of each meter at 48 kHz (stereo noise in blocks of
// 256), beside the installed library that does the same job where there is
// one (libebur128 for loudness and true peak), and the time of one GUI frame
// (port events, then one idle call that draws and shows the canvas) of the
// loudness and goniometer views.
#include "meters_host.h"

#include <ebur128.h>

#include <benchmark/benchmark.h>
#include <lv2/atom/forge.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

using namespace meters_test;

namespace {

const char* const kPlugins[] = {"VUstereo",   "BBCstereo",  "DINstereo", "COR",        "EBUr128stereo", "dBTPstereo",
                                "spectr30stereo", "K20stereo", "dr14stereo", "TPnRMSstereo", "goniometer", "phasewheel",
                                "stereoscope", "SigDistHist", "BitMeter",   "surround6"};

void BM_DspPerSample(benchmark::State& state)
{
	const std::string name = kPlugins[state.range(0)];
	Processor p(meter_uri(name), 48000);
	const uint32_t block = 256;
	auto l = noise(block * 64, 0.3, 1), r = noise(block * 64, 0.3, 2);
	// Meters that talk to a GUI are measured with the GUI on.
	std::vector<uint8_t> on(64);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, World::get().urids().map_data());
	for (const char* msg : {"meteron", "ui_on"}) {
		lv2_atom_forge_set_buffer(&forge, on.data(), on.size());
		LV2_Atom_Forge_Frame f;
		lv2_atom_forge_object(&forge, &f, 1, World::get().urids().map(meter_uri(msg).c_str()));
		lv2_atom_forge_pop(&forge, &f);
		p.send((const LV2_Atom*)on.data());
	}
	size_t pos = 0;
	for (auto _ : state) {
		std::vector<const float*> in;
		for (size_t c = 0; c < p.audio_inputs().size(); ++c)
			in.push_back((c % 2 ? r : l).data() + pos);
		p.run(in, block);
		pos = (pos + block) % (l.size() - block);
	}
	state.SetItemsProcessed((int64_t)state.iterations() * block);
	state.SetLabel(name);
}
BENCHMARK(BM_DspPerSample)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

// The same job done by libebur128 on the same signal and blocks: the
// loudness meter's momentary, short-term, integrated, range and true peak
// (peer of "EBUr128stereo"), and true peak alone (peer of "dBTPstereo").
// Like the meter, it is asked for its readings once per 100 ms step, and
// keeps its gating blocks in histograms so that the cost stays flat.
void BM_PeerLibebur128(benchmark::State& state)
{
	const bool loudness = state.range(0) != 0;
	const int mode = loudness ? (EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
	                             EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM)
	                          : EBUR128_MODE_TRUE_PEAK;
	ebur128_state* st = ebur128_init(2, 48000, mode);
	if (!st) {
		state.SkipWithError("ebur128_init failed");
		return;
	}
	const uint32_t block = 256;
	auto l = noise(block * 64, 0.3, 1), r = noise(block * 64, 0.3, 2);
	std::vector<float> frames(l.size() * 2);
	for (size_t i = 0; i < l.size(); ++i) {
		frames[2 * i] = l[i];
		frames[2 * i + 1] = r[i];
	}
	size_t pos = 0, since_report = 0;
	double out = 0;
	for (auto _ : state) {
		ebur128_add_frames_float(st, frames.data() + 2 * pos, block);
		since_report += block;
		if (since_report >= 4800) {
			since_report -= 4800;
			if (loudness) {
				ebur128_loudness_momentary(st, &out);
				ebur128_loudness_shortterm(st, &out);
				ebur128_loudness_global(st, &out);
				ebur128_loudness_range(st, &out);
			}
			ebur128_true_peak(st, 0, &out);
			ebur128_true_peak(st, 1, &out);
		}
		benchmark::DoNotOptimize(out);
		pos = (pos + block) % (l.size() - block);
	}
	ebur128_destroy(&st);
	state.SetItemsProcessed((int64_t)state.iterations() * block);
	state.SetLabel(loudness ? "libebur128 M+S+I+LRA+TP (peer of EBUr128stereo)" : "libebur128 TP (peer of dBTPstereo)");
}
BENCHMARK(BM_PeerLibebur128)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TunerPerSample(benchmark::State& state)
{
	Processor p(tuner_uri(state.range(0) ? "two" : "one"), 48000);
	const uint32_t block = 256;
	auto x = sine(440, 48000, block * 64, 0.3);
	size_t pos = 0;
	for (auto _ : state) {
		p.run({x.data() + pos}, block);
		pos = (pos + block) % (x.size() - block);
	}
	state.SetItemsProcessed((int64_t)state.iterations() * block);
	state.SetLabel(state.range(0) ? "tuner two" : "tuner one");
}
BENCHMARK(BM_TunerPerSample)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

struct Gui {
	Display* display = nullptr;
	Window parent = 0;
	void* lib = nullptr;
	const LV2UI_Descriptor* desc = nullptr;
	LV2UI_Handle handle = nullptr;
	const LV2UI_Idle_Interface* idle = nullptr;

	Gui(uint32_t index, const std::string& plugin, void* instance)
	{
		// The X server of a freshly started xvfb-run may take a moment.
		for (int i = 0; i < 50 && !display; ++i) {
			display = XOpenDisplay(nullptr);
			if (!display)
				usleep(100000);
		}
		if (!display) {
			fprintf(stderr, "no X display\n");
			return;
		}
		parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
		XMapWindow(display, parent);
		XFlush(display);
		lib = dlopen(METERS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
		auto get = (const LV2UI_Descriptor* (*)(uint32_t))dlsym(lib, "lv2ui_descriptor");
		desc = get(index);
		static LV2_Feature f_map, f_parent, f_ia;
		f_map = {LV2_URID__map, World::get().urids().map_data()};
		f_parent = {LV2_UI__parent, (void*)(uintptr_t)parent};
		f_ia = {LV2_INSTANCE_ACCESS_URI, instance};
		const LV2_Feature* features[] = {&f_map, &f_parent, instance ? &f_ia : nullptr, nullptr};
		LV2UI_Widget w = nullptr;
		if (!desc) {
			fprintf(stderr, "no descriptor %u: %s\n", index, dlerror());
			return;
		}
		handle = desc->instantiate(desc, meter_uri(plugin).c_str(), "", [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
		                           nullptr, &w, features);
		idle = (const LV2UI_Idle_Interface*)desc->extension_data(LV2_UI__idleInterface);
		if (!handle)
			fprintf(stderr, "GUI %u did not open\n", index);
		for (int i = 0; handle && i < 20; ++i)
			idle->idle(handle);
	}
	~Gui()
	{
		if (handle)
			desc->cleanup(handle);
		if (lib)
			dlclose(lib);
		if (display) {
			XDestroyWindow(display, parent);
			XCloseDisplay(display);
		}
	}
	bool ok() const { return handle && idle; }
};

// One frame of the loudness view: new levels and a radar point, then a full
// redraw of the drawing area (control key 11), drawn by one idle call.
void BM_EburFrame(benchmark::State& state)
{
	Gui g(7, "EBUr128stereo", nullptr);
	if (!g.ok()) {
		state.SkipWithError("no X display or GUI");
		return;
	}
	UridMap& u = World::get().urids();
	const LV2_URID xfer = u.map(LV2_ATOM__eventTransfer);
	auto uri = [&](const char* f) { return u.map(meter_uri(f).c_str()); };
	std::vector<uint8_t> buf(1024);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, u.map_data());
	auto send = [&](auto build) {
		lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
		build();
		const LV2_Atom* a = (const LV2_Atom*)buf.data();
		g.desc->port_event(g.handle, 1, lv2_atom_total_size(a), xfer, a);
	};
	const bool full = state.range(0) != 0;
	int frame = 0;
	for (auto _ : state) {
		const float m = -23.f + 3 * std::sin(frame * 0.1f);
		send([&] {
			LV2_Atom_Forge_Frame f;
			lv2_atom_forge_object(&forge, &f, 0, uri("ebulevels"));
			for (const char* k : {"ebu_loudnessM", "ebu_loudnessS", "ebu_integrated"}) {
				lv2_atom_forge_key(&forge, uri(k));
				lv2_atom_forge_float(&forge, m);
			}
			lv2_atom_forge_key(&forge, uri("ebu_integr_time"));
			lv2_atom_forge_float(&forge, frame * 0.1f);
			lv2_atom_forge_pop(&forge, &f);
		});
		send([&] {
			LV2_Atom_Forge_Frame f;
			lv2_atom_forge_object(&forge, &f, 0, uri("rdr_radarpoint"));
			lv2_atom_forge_key(&forge, uri("ebu_loudnessM"));
			lv2_atom_forge_float(&forge, m);
			lv2_atom_forge_key(&forge, uri("ebu_loudnessS"));
			lv2_atom_forge_float(&forge, m);
			lv2_atom_forge_key(&forge, uri("rdr_pointpos"));
			lv2_atom_forge_int(&forge, frame % 360);
			lv2_atom_forge_key(&forge, uri("rdr_pos_cur"));
			lv2_atom_forge_int(&forge, frame % 360);
			lv2_atom_forge_key(&forge, uri("rdr_pos_max"));
			lv2_atom_forge_int(&forge, 360);
			lv2_atom_forge_pop(&forge, &f);
		});
		if (full)
			send([&] {
				LV2_Atom_Forge_Frame f;
				lv2_atom_forge_object(&forge, &f, 0, uri("control"));
				lv2_atom_forge_key(&forge, uri("controlkey"));
				lv2_atom_forge_int(&forge, 11);
				lv2_atom_forge_key(&forge, uri("controlval"));
				lv2_atom_forge_float(&forge, 0);
				lv2_atom_forge_pop(&forge, &f);
			});
		g.idle->idle(g.handle);
		++frame;
	}
	state.SetLabel(full ? "full redraw" : "partial redraw");
}
BENCHMARK(BM_EburFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame of the goniometer: 20 ms of stereo noise in the DSP's ring, the
// notify port's new value, one idle call that plots and shows it.
void BM_GoniometerFrame(benchmark::State& state)
{
	Processor dsp(meter_uri("goniometer"), 48000);
	Gui g(4, "goniometer", lilv_instance_get_handle(dsp.instance()));
	if (!g.ok()) {
		state.SkipWithError("no X display or GUI");
		return;
	}
	auto l = noise(960 * 50, 0.3, 3), r = noise(960 * 50, 0.3, 4);
	size_t pos = 0;
	for (auto _ : state) {
		state.PauseTiming();
		dsp.run({l.data() + pos, r.data() + pos}, 960);
		pos = (pos + 960) % (l.size() - 960);
		const float notify = dsp.get(6), corr = dsp.get(5);
		state.ResumeTiming();
		g.desc->port_event(g.handle, 6, 4, 0, &notify);
		g.desc->port_event(g.handle, 5, 4, 0, &corr);
		g.idle->idle(g.handle);
	}
}
BENCHMARK(BM_GoniometerFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
