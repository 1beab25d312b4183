// The line's EQ processors loaded through lilv and measured with real signals.
#include "lv2_host.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstdio>

using namespace line_test;

namespace {

// Two rates below 60 kHz and one above it, so that both latencies of the pitch-following EQs get
// measured.
const double RATES[] = {44100.0, 48000.0, 96000.0};

// Gain in dB of the plug-in at frequency f: a sine runs for `settle` seconds,
// then the output is compared with the input over half a second.
double gain_at(Processor& p, double f, double rate, int channels = 1, double settle = 1.0, uint32_t latency = 0,
               int channel = 0)
{
	// The input is longer by the latency, so that dropping that many samples from the output still
	// leaves start + win of them. At 48 kHz with a settle time of 1 s and a latency of 4096, 76096
	// samples go in and 72000 are compared. The caller activates the processor first; a second
	// call on the same instance continues from the state the first one left.
	const size_t win = (size_t)(rate * 0.5);
	const size_t start = (size_t)(rate * settle);
	std::vector<float> x = sine(f, rate, start + win + latency);
	std::vector<std::vector<float>> in(channels, x), out;
	p.run(in, out);
	// The input is measured with the same window as the output, so the result does not depend on
	// the level of the test sine.
	const double a_in = tone_amplitude(x, start, win, f, rate);
	// Delay the reference by the latency: compare out[n] with in[n - latency].
	std::vector<float> shifted(out[channel].begin() + latency, out[channel].end());
	const double a_out = tone_amplitude(shifted, start, win, f, rate);
	return db(a_out / a_in);
}

// Index of the first sample whose magnitude exceeds half the impulse height.
size_t impulse_delay(const std::vector<float>& y)
{
	// The magnitude is tested, so a negative impulse counts too. The impulse must be of height one
	// and pass at roughly unity gain, otherwise the threshold of 0.5 misses it.
	for (size_t i = 0; i < y.size(); ++i)
		if (std::fabs(y[i]) > 0.5f)
			return i;
	// Without a hit the length comes back, an index no test expects, so a silent output fails the
	// comparison.
	return y.size();
}

// What a host should find in one bundle. The latency port has one index for both variants, so the
// ports that only the stereo variant has must come after it. The audio counts take inputs and
// outputs together; the default is one of each per channel.
struct BundleCase {
	const char* path;
	uint32_t mono_ports, stereo_ports;
	int latency_port;          // -1 when none
	bool needs_map;
	uint32_t mono_audio = 2, stereo_audio = 4;
	const char* mono_suffix = "/mono";
	const char* stereo_suffix = "/stereo";
};

// The port counts include audio. For vq-eq these are the trim, ten bands and two audio ports, 13
// in mono, and two more audio ports in stereo, 15, the same as P_COUNT in its port header.
const BundleCase BUNDLES[] = {
	{"/lv2/ZAVU", 57, 59, -1, true},
	{"/lv2/VocalEq", 64, 66, 61, false},
	{"/lv2/vq-me", 38, 40, -1, false},
	{"/lv2/BassEq", 78, 80, 75, false},
	{"/lv2/vq-eq", 13, 15, -1, false},
	{"/lv2/vqComp", 25, 27, 21, true, 3, 5},
	{"/lv2/vq-eg", 24, 26, 19, true, 3, 5},
	{"/lv2/vq-ds", 15, 17, -1, false},
	{"/lv2/vq-lc", 9, 11, 6, false},
	{"/lv2/sustain", 10, 12, 7, false},
	{"/lv2/vq-mc", 36, 38, -1, false},
	{"/lv2/zpDrum", 29, 31, 26, true},
	{"/lv2/vq-tg", 16, 18, 13, true, 2, 4, "#mono", "#stereo"},
	{"/lv2/SpectComp", 15, 17, 12, true},
};

} // namespace

TEST(LineBundles, DescriptionsPortsRangesAndLatency)
{
	LilvWorld* w = World::get().world();
	LilvNode* x11 = lilv_new_uri(w, LV2_UI__X11UI);
	LilvNode* touch = lilv_new_uri(w, LV2_UI__touch);
	LilvNode* required = lilv_new_uri(w, LV2_CORE__requiredFeature);
	LilvNode* optional = lilv_new_uri(w, LV2_CORE__optionalFeature);
	LilvNode* map = lilv_new_uri(w, LV2_URID__map);
	LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
	LilvNode* idle = lilv_new_uri(w, LV2_UI__idleInterface);
	LilvNode* ext = lilv_new_uri(w, LV2_CORE__extensionData);
	for (const BundleCase& b : BUNDLES) {
		for (int stereo = 0; stereo < 2; ++stereo) {
			const std::string u = uri(std::string(b.path) + (stereo ? b.stereo_suffix : b.mono_suffix));
			SCOPED_TRACE(u);
			const LilvPlugin* p = World::get().plugin(u);
			ASSERT_NE(p, nullptr);
			EXPECT_TRUE(lilv_plugin_verify(p));
			EXPECT_EQ(lilv_plugin_get_num_ports(p), stereo ? b.stereo_ports : b.mono_ports);
			EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, lilv_new_uri(w, LV2_CORE__AudioPort), nullptr),
			          stereo ? b.stereo_audio : b.mono_audio);
			// Every control input has a default inside its range.
			const uint32_t n = lilv_plugin_get_num_ports(p);
			// lilv fills in NaN where a port declares no value. Comparisons with NaN are false, so
			// a control port that lacks its minimum, maximum or default fails the checks below.
			std::vector<float> mn(n), mx(n), df(n);
			lilv_plugin_get_port_ranges_float(p, mn.data(), mx.data(), df.data());
			for (uint32_t i = 0; i < n; ++i) {
				const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
				// The class test does not look at the direction, so meters and latency outputs
				// have to declare a proper range as well.
				if (!lilv_port_is_a(p, port, control))
					continue;
				EXPECT_LT(mn[i], mx[i]) << "port " << i;
				EXPECT_GE(df[i], mn[i]) << "port " << i;
				EXPECT_LE(df[i], mx[i]) << "port " << i;
			}
			EXPECT_EQ(lilv_plugin_has_latency(p), b.latency_port >= 0);
			if (b.latency_port >= 0) {
				EXPECT_EQ(lilv_plugin_get_latency_port_index(p), (uint32_t)b.latency_port);
			}
			LilvNodes* feats = lilv_plugin_get_required_features(p);
			EXPECT_EQ(lilv_nodes_contains(feats, map), b.needs_map);
			lilv_nodes_free(feats);

			LilvUIs* uis = lilv_plugin_get_uis(p);
			// This one is an ASSERT because the next line takes the first UI without asking
			// whether there is one.
			ASSERT_EQ(lilv_uis_size(uis), 1u);
			const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
			EXPECT_EQ(std::string(lilv_node_as_uri(lilv_ui_get_uri(ui))), uri(std::string(b.path) + "/gui"));
			EXPECT_TRUE(lilv_ui_is_a(ui, x11));
			// The description of the UI may sit in a file of its own that is not read along with
			// the plugin. Without loading it the queries below could come back empty, and the
			// check that touch is not required would then pass without having tested anything.
			lilv_world_load_resource(w, lilv_ui_get_uri(ui));
			// Touch is offered to, not asked of, the host: hosts without it
			// (or with an empty one) still show the GUI.
			LilvNodes* ui_req = lilv_world_find_nodes(w, lilv_ui_get_uri(ui), required, nullptr);
			EXPECT_FALSE(lilv_nodes_contains(ui_req, touch));
			lilv_nodes_free(ui_req);
			LilvNodes* ui_opt = lilv_world_find_nodes(w, lilv_ui_get_uri(ui), optional, nullptr);
			EXPECT_TRUE(lilv_nodes_contains(ui_opt, touch));
			lilv_nodes_free(ui_opt);
			LilvNodes* ui_ext = lilv_world_find_nodes(w, lilv_ui_get_uri(ui), ext, nullptr);
			EXPECT_TRUE(lilv_nodes_contains(ui_ext, idle));
			lilv_nodes_free(ui_ext);
			// The same library holds DSP and GUI.
			EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)),
			             lilv_node_as_uri(lilv_plugin_get_library_uri(p)));
			lilv_uis_free(uis);
		}
	}
	for (LilvNode* node : {x11, touch, required, optional, map, control, idle, ext})
		lilv_node_free(node);
}

// ---------------------------------------------------------------- console EQ

namespace {
// The eight bands take five ports each from port 2 on, so band 7 ends at 41 and the first section
// starts at 42. The two sections take five each as well, which leads to 52 for the trim. The mono
// audio ports, 55 and 56, follow the level outputs.
enum { Z_SECT_A = 42, Z_SECT_B = 47, Z_TRIM = 52, Z_IN_LEVEL = 53, Z_OUT_LEVEL = 54 };
// Clears the on switches and the trim and leaves the other settings at their defaults. It has to
// run before zavu_band and zavu_section, because it would switch off again what they switched on.
void zavu_flat(Processor& p)
{
	for (int k = 0; k < 8; ++k)
		p.set(2 + 5 * k, 0.0f);
	p.set(Z_SECT_A, 0.0f);
	p.set(Z_SECT_B, 0.0f);
	p.set(Z_TRIM, 0.0f);
}
// Fills the five ports of band k and switches it on; band 3, for example, has ports 17 to 21.
void zavu_band(Processor& p, int k, int type, float gain, float freq, float q)
{
	p.set(2 + 5 * k, 1.0f);
	p.set(3 + 5 * k, (float)type);
	p.set(4 + 5 * k, gain);
	p.set(5 + 5 * k, freq);
	p.set(6 + 5 * k, q);
}
void zavu_section(Processor& p, int base, int shape, float gain, float freq, float width = 1.0f)
{
	p.set(base, 1.0f);
	p.set(base + 1, (float)shape);
	p.set(base + 2, gain);
	p.set(base + 3, freq);
	p.set(base + 4, width);
}
} // namespace

TEST(ConsoleEq, FlatPassesSignalUnchangedWithoutDelay)
{
	for (double rate : RATES) {
		Processor p(uri("/lv2/ZAVU/stereo"), rate);
		ASSERT_TRUE(p.ok());
		zavu_flat(p);
		p.activate();
		// Switched-off stages fade out over the first coefficient updates.
		std::vector<std::vector<float>> out;
		p.run({std::vector<float>((size_t)(rate * 1.5), 0.0f), std::vector<float>((size_t)(rate * 1.5), 0.0f)}, out);
		std::vector<float> l(8000, 0.0f), r(8000, 0.0f);
		// The two impulses differ in place and sign, so swapped or mixed channels show up as a
		// wrong index or a wrong value. The silence before them has let the fades finish in the
		// same instance, which is why it is not activated again.
		l[1000] = 1.0f;
		r[3000] = -1.0f;
		p.run({l, r}, out);
		EXPECT_EQ(impulse_delay(out[0]), 1000u);
		EXPECT_EQ(impulse_delay(out[1]), 3000u);
		for (size_t i = 0; i < l.size(); ++i) {
			ASSERT_NEAR(out[0][i], l[i], 1e-5) << i;
			ASSERT_NEAR(out[1][i], r[i], 1e-5) << i;
		}
	}
}

TEST(ConsoleEq, BandGainsAtTheirFrequencies)
{
	struct Case { int type; float gain, freq, q; double probe, expect, tol; };
	// A row passes when the reading is within tol of expect. For the notch this only asks for
	// depth: -90 with a tolerance of 60 accepts anything from -150 to -30 dB.
	const Case cases[] = {
		{9, 12.0f, 1000.0f, 1.0f, 1000.0, 12.0, 0.3},     // bell boost
		{9, -9.0f, 250.0f, 2.0f, 250.0, -9.0, 0.3},       // bell cut
		{9, 12.0f, 1000.0f, 1.0f, 100.0, 0.0, 0.6},       // far from the bell
		{5, 6.0f, 200.0f, 1.0f, 30.0, 6.0, 0.4},          // low shelf below its corner
		{5, 6.0f, 200.0f, 1.0f, 8000.0, 0.0, 0.3},        // and above it
		{6, -8.0f, 2000.0f, 1.0f, 16000.0, -8.0, 0.8},    // high shelf
		{12, 0.0f, 1000.0f, 4.0f, 1000.0, -90.0, 60.0},   // notch: deep at its frequency
		{3, 0.0f, 1000.0f, 1.0f, 1000.0, -3.0, 0.3},      // LP 12 is 3 dB down at f
		{4, 0.0f, 1000.0f, 1.0f, 1000.0, -3.0, 0.3},      // HP 12 likewise
		{10, 10.0f, 700.0f, 4.0f, 700.0, 10.0, 0.5},      // band-pass with gain
	};
	for (double rate : RATES) {
		for (const Case& c : cases) {
			SCOPED_TRACE(testing::Message() << rate << " Hz, type " << c.type << " probe " << c.probe);
			// A new instance per row, so that no filter memory or half-finished glide from the
			// previous row gets into the reading.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			zavu_band(p, 3, c.type, c.gain, c.freq, c.q);
			p.activate();
			EXPECT_NEAR(gain_at(p, c.probe, rate), c.expect, c.tol);
		}
	}
}

// Shelves set at the lowest band frequency give the same response at every
// rate, the 48 kHz one: below the corner, at it and at 1 kHz.
TEST(ConsoleEq, LowShelvesTheSameAtEveryRate)
{
	struct Case { int type; float gain; };
	const Case cases[] = {{5, 12.0f}, {5, -12.0f}, {7, -12.0f}};
	for (const Case& c : cases)
		for (double probe : {10.0, 20.0, 1000.0}) {
			double at48 = 0;
			// 48 kHz must stay first in the list. Its pass stores the reference in at48, and the
			// other rates are compared with that; in another order they would be held against the
			// initial 0.
			for (double rate : {48000.0, 44100.0, 96000.0, 192000.0}) {
				SCOPED_TRACE(testing::Message() << rate << " Hz, type " << c.type << ", " << c.gain << " dB, probe "
				                                << probe);
				Processor p(uri("/lv2/ZAVU/mono"), rate);
				zavu_flat(p);
				zavu_band(p, 0, c.type, c.gain, 20.0f, 1.0f);
				p.activate();
				const double g = gain_at(p, probe, rate, 1, 1.0);
				if (rate == 48000.0)
					at48 = g;
				else
					EXPECT_NEAR(g, at48, 0.2);
			}
			if (probe == 10.0 && c.type == 5)
				EXPECT_NEAR(at48, c.gain, 2.5);   // most of the shelf an octave below its corner
		}
}

TEST(ConsoleEq, SectionSlopesAndShelves)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		{
			// HP 48 dB/oct at 100 Hz (stages at 70 Hz): an octave well below the corner loses ~48 dB more.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			zavu_section(p, Z_SECT_A, 4, 0.0f, 100.0f);
			p.activate();
			// 35 and 17.5 Hz lie one and two octaves below the stage frequency of 70 Hz, where the
			// slope is already close to its full 48 dB per octave. Each probe has an instance of
			// its own, and the settle time is longer because low frequencies take longer to come
			// to rest.
			const double g35 = gain_at(p, 35.0, rate, 1, 1.5);
			Processor q(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(q);
			zavu_section(q, Z_SECT_A, 4, 0.0f, 100.0f);
			q.activate();
			const double g17 = gain_at(q, 17.5, rate, 1, 1.5);
			EXPECT_NEAR(g35 - g17, 48.0, 4.0);
			Processor r(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(r);
			zavu_section(r, Z_SECT_A, 4, 0.0f, 100.0f);
			r.activate();
			EXPECT_NEAR(gain_at(r, 2000.0, rate), 0.0, 0.1);
		}
		{
			// LP 24 dB/oct at 2 kHz: two stages at 2.4 kHz.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			zavu_section(p, Z_SECT_B, 6, 0.0f, 2000.0f);
			p.activate();
			// The probe sits at the frequency of the stages, not at the 2 kHz that was set. Each
			// of the two stages is 3 dB down there, which adds up to -6 dB.
			EXPECT_NEAR(gain_at(p, 2400.0, rate), -6.0, 0.5);
		}
		{
			// Hi Shelf 36 dB/oct +9 dB at 1 kHz: three stages of +2.9997 dB.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			zavu_section(p, Z_SECT_B, 11, 9.0f, 1000.0f);
			p.activate();
			EXPECT_NEAR(gain_at(p, 12000.0, rate), 9.0, 0.3);
			Processor q(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(q);
			zavu_section(q, Z_SECT_B, 11, 9.0f, 1000.0f);
			q.activate();
			EXPECT_NEAR(gain_at(q, 60.0, rate), 0.0, 0.2);
		}
		{
			// Wide Notch at 1 kHz, width 1: notches near 681, 880, 1136 and 1468 Hz.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			zavu_section(p, Z_SECT_A, 17, 0.0f, 1000.0f, 1.0f);
			p.activate();
			EXPECT_LT(gain_at(p, 880.0, rate), -20.0);
		}
		{
			// Trim is applied at the input.
			Processor p(uri("/lv2/ZAVU/mono"), rate);
			zavu_flat(p);
			p.set(Z_TRIM, 6.0f);
			p.activate();
			EXPECT_NEAR(gain_at(p, 440.0, rate), 6.0, 0.05);
		}
	}
}

TEST(ConsoleEq, MetersAndNotifySequence)
{
	UridMap& u = World::get().urids();
	// The numbers have to come from the same map the plugin was given, because URIDs are compared
	// as plain integers and mean nothing in another map.
	const LV2_URID key = u.map(uri("/lv2/ZAVU#tavrene").c_str());
	const LV2_URID enable = u.map(uri("/lv2/ZAVU#enableui").c_str());
	const LV2_URID disable = u.map(uri("/lv2/ZAVU#disableui").c_str());
	const LV2_URID seq_type = u.map(LV2_ATOM__Sequence);
	const LV2_URID obj_type = u.map(LV2_ATOM__Object);
	const LV2_URID int_type = u.map(LV2_ATOM__Int);
	const LV2_URID vec_type = u.map(LV2_ATOM__Vector);
	const LV2_URID float_type = u.map(LV2_ATOM__Float);
	const LV2_URID k_rate = u.map(uri("/lv2/ZAVU#samplerate").c_str());
	const LV2_URID k_id = u.map(uri("/lv2/ZAVU#plot_id").c_str());
	const LV2_URID k_arr = u.map(uri("/lv2/ZAVU#plot_array").c_str());

	const double rate = 48000.0;
	Processor p(uri("/lv2/ZAVU/mono"), rate);
	zavu_flat(p);
	p.activate();
	std::vector<float> in = sine(1000.0, rate, 256), out(256);
	// The test connects the audio itself and runs single blocks, because the notify buffer has to
	// be looked at after each block.
	p.connect_audio(55, in.data());
	p.connect_audio(56, out.data());

	auto events = [&]() {
		const LV2_Atom_Sequence* s = p.notify();
		EXPECT_EQ(s->atom.type, seq_type);
		int count = 0;
		LV2_ATOM_SEQUENCE_FOREACH (s, ev)
			++count;
		return count;
	};
	// Without a GUI every block still carries a valid, empty sequence.
	for (int b = 0; b < 4; ++b) {
		p.run_block(256);
		EXPECT_EQ(events(), 0);
	}
	// After the enable message, reporting blocks (every 512 samples) carry one event.
	p.send_object(enable);
	int reported = 0;
	// Eight blocks of 256 are 2048 samples. With a report every 512 samples that makes four
	// events, and no block may carry two.
	for (int b = 0; b < 8; ++b) {
		p.run_block(256);
		const int e = events();
		EXPECT_LE(e, 1);
		reported += e;
		if (e == 1) {
			const LV2_Atom_Sequence* s = p.notify();
			const LV2_Atom_Event* ev = lv2_atom_sequence_begin(&s->body);
			EXPECT_EQ(ev->time.frames, 0);
			ASSERT_EQ(ev->body.type, obj_type);
			// The size follows from the layout: 8 bytes of object head, two Int properties of 16 +
			// 4 bytes padded to 24, and the vector property of 16 + 8 + 241 * 4 = 988 bytes padded
			// to 992. Together 8 + 48 + 992 = 1048, so a property more or less, or another row
			// length, shows here.
			EXPECT_EQ(ev->body.size, 1048u);
			const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
			EXPECT_EQ(obj->body.otype, key);
			// The pointers start as null because lv2_atom_object_get only writes those whose key
			// it finds; the assertion below relies on it.
			const LV2_Atom *r = nullptr, *id = nullptr, *arr = nullptr;
			lv2_atom_object_get(obj, k_rate, &r, k_id, &id, k_arr, &arr, 0);
			ASSERT_TRUE(r && id && arr);
			EXPECT_EQ(r->type, int_type);
			EXPECT_EQ(((const LV2_Atom_Int*)r)->body, 48000);
			EXPECT_EQ(id->type, int_type);
			ASSERT_EQ(arr->type, vec_type);
			const LV2_Atom_Vector* v = (const LV2_Atom_Vector*)arr;
			EXPECT_EQ(v->body.child_type, float_type);
			// The size of an atom leaves out its own head but includes the vector's 8 bytes of
			// child size and type. That gives (972 - 8) / 4 = 241.
			EXPECT_EQ((arr->size - sizeof(LV2_Atom_Vector_Body)) / v->body.child_size, 241u);
		}
	}
	EXPECT_EQ(reported, 4);
	EXPECT_GT(p.get(Z_IN_LEVEL), 0.05f);
	EXPECT_GT(p.get(Z_OUT_LEVEL), 0.05f);
	// A notify buffer with no capacity receives nothing.
	p.set_notify_capacity(0);
	p.run_block(256);
	EXPECT_EQ(p.notify()->atom.size, 0u);
	p.set_notify_capacity(4096);
	// Both messages are sent before the next block runs. The later one must win, so the blocks
	// that follow carry empty sequences.
	p.send_object(enable);
	p.send_object(disable);
	for (int b = 0; b < 4; ++b) {
		p.run_block(256);
		EXPECT_EQ(events(), 0);
	}
}

TEST(ConsoleEq, AnalyserPutsAToneInItsBandAtMinusTen)
{
	UridMap& u = World::get().urids();
	const LV2_URID enable = u.map(uri("/lv2/ZAVU#enableui").c_str());
	const LV2_URID k_arr = u.map(uri("/lv2/ZAVU#plot_array").c_str());
	const double rate = 48000.0;
	Processor p(uri("/lv2/ZAVU/mono"), rate);
	zavu_flat(p);
	p.activate();
	p.send_object(enable);
	// 94 blocks of 512 are 48128 samples, just over one second, which gives the analyser time to
	// reach its final level.
	std::vector<float> in = sine(1000.0, rate, 512 * 94), out(512 * 94);
	std::vector<float> row;
	for (size_t pos = 0; pos < in.size(); pos += 512) {
		p.connect_audio(55, in.data() + pos);
		p.connect_audio(56, out.data() + pos);
		p.run_block(512);
		const LV2_Atom_Sequence* s = p.notify();
		LV2_ATOM_SEQUENCE_FOREACH (s, ev) {
			const LV2_Atom* arr = nullptr;
			lv2_atom_object_get((const LV2_Atom_Object*)&ev->body, k_arr, &arr, 0);
			const float* f = (const float*)LV2_ATOM_CONTENTS(LV2_Atom_Vector, arr);
			// The row is copied out because the next block writes the notify buffer again. Later
			// rows replace earlier ones, so the last one received is judged.
			row.assign(f, f + 241);
		}
	}
	ASSERT_EQ(row.size(), 241u);
	size_t best = 0;
	for (size_t i = 1; i < row.size(); ++i)
		if (row[i] > row[best])
			best = i;
	EXPECT_EQ(best, 135u);
	EXPECT_NEAR(row[135], -10.0f, 0.01f);
	// The search above keeps the first of equal maxima, so a tie between 135 and 136 would still
	// give 135. This line rules the tie out.
	EXPECT_LT(row[136], row[135]);
	EXPECT_LT(row[60], -30.0f);
}

TEST(ConsoleEq, RefusesHostWithoutUridMap)
{
	// The capture has to start before the constructor, since the message is printed while the
	// plugin is being instantiated. The third argument leaves urid:map out of the host's features.
	testing::internal::CaptureStderr();
	Processor p(uri("/lv2/ZAVU/mono"), 48000.0, false);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(p.ok());
	EXPECT_NE(err.find("VQ-CQ error: Host does not support urid:map\n"), std::string::npos);
}

// ---------------------------------------------------- pitch-following EQs

namespace {
// Ports 1 to 4 and 6 to 9 are two groups of the same shape and get the same gain and ratio; body
// and clarity choose which group is switched on.
void character_setup(Processor& p, bool body, float gain, float ratio, bool clarity)
{
	p.set(0, body ? 1.0f : 0.0f);
	p.set(1, 1.0f);
	p.set(2, gain);
	p.set(3, ratio);
	p.set(4, 1.0f);
	p.set(5, clarity ? 1.0f : 0.0f);
	p.set(6, 1.0f);
	p.set(7, gain);
	p.set(8, ratio);
	p.set(9, 1.0f);
}
} // namespace

struct CharacterCase {
	const char* path;
	uint32_t note_port, latency_port, audio_in;
	double tone;
	int note;
	uint32_t latency_low, latency_high;
};

// GoogleTest finds this by the namespace of the type, so it has to stay beside CharacterCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CharacterCase& c, std::ostream* os)
{
	*os << c.path;
}

class CharacterEq : public testing::TestWithParam<CharacterCase> {};

TEST_P(CharacterEq, LatencyReportedMatchesMeasuredDelay)
{
	const CharacterCase& c = GetParam();
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		for (int stereo = 0; stereo < 2; ++stereo) {
			Processor p(uri(std::string(c.path) + (stereo ? "/stereo" : "/mono")), rate);
			ASSERT_TRUE(p.ok());
			// Both groups are off and the gain is 0 dB, so the impulse keeps its height and
			// impulse_delay can find it.
			character_setup(p, false, 0.0f, 1.0f, false);
			p.activate();
			// The buffers must be longer than the last impulse plus the longest latency, 300 +
			// 8192 samples. The different positions tell the right channel from a copy of the
			// left.
			std::vector<float> l(20000, 0.0f), r(20000, 0.0f);
			l[100] = 1.0f;
			r[300] = 1.0f;
			std::vector<std::vector<float>> out;
			p.run({l, r}, out);
			const uint32_t latency = (uint32_t)p.get(c.latency_port);
			EXPECT_EQ(latency, rate > 60000 ? c.latency_high : c.latency_low);
			EXPECT_EQ(impulse_delay(out[0]), 100u + latency);
			if (stereo) {
				EXPECT_EQ(impulse_delay(out[1]), 300u + latency);   // the right channel is processed too
			}
		}
	}
}

TEST_P(CharacterEq, TracksToneAndBoostsAtRatioOne)
{
	const CharacterCase& c = GetParam();
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		Processor p(uri(std::string(c.path) + "/mono"), rate);
		// A ratio of 1 puts the boost on the tracked note itself, so the test tone should gain the
		// full 12 dB. A wrongly tracked note would put the boost beside the tone.
		character_setup(p, true, 12.0f, 1.0f, false);
		p.activate();
		const uint32_t latency = rate > 60000 ? c.latency_high : c.latency_low;
		// The output lags by the latency, so gain_at needs it to compare the same stretch of the
		// tone. The two seconds of settling leave time for the tracking to lock and the filters to
		// fade in.
		const double g = gain_at(p, c.tone, rate, 1, 2.0, latency);
		EXPECT_EQ((int)p.get(c.note_port), c.note);
		EXPECT_NEAR(g, 12.0, 0.5);
		// Stereo: both channels get the same boost.
		Processor s(uri(std::string(c.path) + "/stereo"), rate);
		character_setup(s, true, 12.0f, 1.0f, false);
		s.activate();
		EXPECT_NEAR(gain_at(s, c.tone, rate, 2, 2.0, latency, 1), 12.0, 0.5);
	}
}

// Notes count semitones, but the two processors start from different pitches: 440 Hz is note 34 in
// the first and 55 Hz is note 8 in the second. The latencies double above 60 kHz, so the delay in
// time stays the same between 48 and 96 kHz, about 85 ms and 43 ms.
INSTANTIATE_TEST_SUITE_P(Line, CharacterEq,
                         testing::Values(CharacterCase{"/lv2/VocalEq", 60, 61, 62, 440.0, 34, 4096, 8192},
                                         CharacterCase{"/lv2/BassEq", 74, 75, 76, 55.0, 8, 2048, 4096}),
                         [](const testing::TestParamInfo<CharacterCase>& i) {
	                         // GoogleTest allows only letters, digits and underscores in these
	                         // names, so the path with its slashes cannot serve as one.
	                         return std::string(i.param.note_port == 60 ? "Vocal" : "Bass");
                         });

TEST(BassEq, ToneAboveTheFilterBankStaysDry)
{
	// Notes 36 and up have no filter pair: a 440 Hz tone (note 44) leaves the output dry.
	const double rate = 48000.0;
	Processor p(uri("/lv2/BassEq/mono"), rate);
	character_setup(p, true, 12.0f, 1.0f, true);
	p.activate();
	// The detector still follows the tone, as the note below shows. Only the boost is missing,
	// although the gain is set to 12 dB.
	EXPECT_NEAR(gain_at(p, 440.0, rate, 1, 2.0, 2048), 0.0, 0.3);
	EXPECT_EQ((int)p.get(74), 44);
}

// --------------------------------------------------- shelf-cascade EQs

struct CascadeCase {
	const char* path;
	uint32_t trim_port, first_band;
	int bands;
	// Bands lo..hi set to gain; the response at probe should read expect.
	struct Probe { int lo, hi; double gain, probe, expect, tol; };
	std::vector<Probe> probes;
};

void PrintTo(const CascadeCase& c, std::ostream* os)
{
	*os << c.path;
}

class CascadeEq : public testing::TestWithParam<CascadeCase> {};

TEST_P(CascadeEq, BandGainsAtTheirFrequencies)
{
	const CascadeCase& c = GetParam();
	for (double rate : RATES) {
		for (const auto& pr : c.probes) {
			// Keeps probes away from Nyquist, where the response is squeezed. With the rates in
			// use no row is skipped: the highest probe, 19.5 kHz, is still below 0.45 * 44100 =
			// 19845 Hz.
			if (pr.probe > rate * 0.45)
				continue;
			SCOPED_TRACE(testing::Message() << rate << " Hz, bands " << pr.lo << ".." << pr.hi << " probe " << pr.probe);
			Processor p(uri(std::string(c.path) + "/mono"), rate);
			// The limits are band numbers counted from 0 and both are included; adding first_band
			// turns them into ports. Bands outside the range keep their defaults.
			for (int b = pr.lo; b <= pr.hi; ++b)
				p.set(b + c.first_band, (float)pr.gain);
			p.activate();
			EXPECT_NEAR(gain_at(p, pr.probe, rate), pr.expect, pr.tol);
		}
	}
}

TEST_P(CascadeEq, FlatIsTransparentAndTrimApplies)
{
	const CascadeCase& c = GetParam();
	for (double rate : RATES) {
		Processor p(uri(std::string(c.path) + "/stereo"), rate);
		p.activate();
		// Read on the right channel, so that the second channel's path is covered too; the mono
		// instance below covers the first.
		EXPECT_NEAR(gain_at(p, 1000.0, rate, 2, 1.0, 0, 1), 0.0, 0.02);
		Processor q(uri(std::string(c.path) + "/mono"), rate);
		q.set(c.trim_port, -6.0f);
		q.activate();
		EXPECT_NEAR(gain_at(q, 300.0, rate), -6.0, 0.05);
	}
}

TEST_P(CascadeEq, LongBlocksAndBadValuesAreSafe)
{
	const CascadeCase& c = GetParam();
	// A rate of 0 falls back to 48 kHz; blocks longer than 8192 samples are fine.
	Processor p(uri(std::string(c.path) + "/stereo"), 0.0);
	ASSERT_TRUE(p.ok());
	// The band gets this value before the first activate, so there is no earlier setting to keep
	// and it has to stay flat. For the graphic EQ it is port 6, the 1 kHz band, which is exactly
	// where the test tone lies.
	p.set(c.first_band + c.bands / 2, NAN);
	p.set(c.first_band + 1, 16.0f);     // out of range: ignored
	p.activate();
	testing::internal::CaptureStdout();
	std::vector<float> x = sine(1000.0, 48000.0, 48000);
	std::vector<std::vector<float>> out;
	// The 48000 samples go in as blocks of 20000, 20000 and 8000, so two of them exceed 8192.
	p.run({x, x}, out, 20000);
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_EQ(printed, "");
	for (float v : out[0])
		ASSERT_TRUE(std::isfinite(v));
	// The 0.5 is the amplitude of the sine, which makes the expected result 0 dB. The second half
	// second is measured, after the fade-in.
	EXPECT_NEAR(db(tone_amplitude(out[1], 24000, 24000, 1000.0, 48000.0) / 0.5), 0.0, 0.05);
}

// One raised band falls short at its centre, because the shelves on its two borders have not fully
// risen or fallen there: band 5 of the graphic EQ alone reads 5.25 of its 6 dB. With its
// neighbours 4 and 6 raised as well the borders move away and the full 6 dB appear.
INSTANTIATE_TEST_SUITE_P(
	Line, CascadeEq,
	testing::Values(
		CascadeCase{"/lv2/vq-me", 0, 5, 31,
		            {{16, 18, 6.0, 1000.0, 6.0, 0.2}, {17, 17, 6.0, 1000.0, 4.3, 0.3}, {17, 17, 6.0, 250.0, 0.0, 0.1},
		             {17, 17, 6.0, 4000.0, 0.0, 0.1}, {9, 11, -9.0, 200.0, -9.0, 0.3}, {0, 0, 6.0, 12.0, 6.0, 0.2},
		             {0, 0, 6.0, 45.0, 0.0, 0.3}, {29, 30, 6.0, 19500.0, 6.0, 0.6}, {0, 30, 10.0, 3000.0, 10.0, 0.1}}},
		CascadeCase{"/lv2/vq-eq", 0, 1, 10,
		            {{5, 5, 6.0, 1000.0, 5.25, 0.3}, {4, 6, 6.0, 1000.0, 6.0, 0.2}, {5, 5, 6.0, 100.0, 0.0, 0.2}, {5, 5, 6.0, 10000.0, 0.0, 0.2},
		             {0, 0, -12.0, 25.0, -12.0, 0.3}, {9, 9, 6.0, 16000.0, 6.0, 0.6}, {2, 4, 9.0, 250.0, 9.0, 0.2},
		             {0, 9, -10.0, 3000.0, -10.0, 0.1}}}),
	[](const testing::TestParamInfo<CascadeCase>& i) { return std::string(i.param.bands == 31 ? "Mastering" : "Graphic"); });

TEST(MasteringEq, FiltersSlopesAndCompanionSwitches)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		{
			Processor p(uri("/lv2/vq-me/mono"), rate);
			p.set(3, 1.0f);
			p.set(4, 200.0f);
			p.activate();
			EXPECT_NEAR(gain_at(p, 200.0, rate), -3.0, 0.2);    // Butterworth corner
			Processor q(uri("/lv2/vq-me/mono"), rate);
			q.set(3, 1.0f);
			q.set(4, 200.0f);
			q.activate();
			// A second-order Butterworth high-pass loses 10 * log10(1 + 4^4) = 24.1 dB at a
			// quarter of its corner frequency, here 50 Hz against 200 Hz.
			EXPECT_NEAR(gain_at(q, 50.0, rate, 1, 1.5), -24.1, 0.5);   // 12 dB/oct, two octaves below
		}
		{
			Processor p(uri("/lv2/vq-me/mono"), rate);
			p.set(1, 1.0f);
			p.set(2, 2000.0f);
			p.activate();
			EXPECT_NEAR(gain_at(p, 2000.0, rate), -3.0, 0.25);
			Processor q(uri("/lv2/vq-me/mono"), rate);
			// The frequency is still set to 2 kHz, so a filter that ignored its switch would take
			// some 24 dB off the 8 kHz probe.
			q.set(1, 0.0f);
			q.set(2, 2000.0f);
			q.activate();
			EXPECT_NEAR(gain_at(q, 8000.0, rate), 0.0, 0.05);   // switched off: no low-pass
		}
	}
}

TEST(ConsoleEq, AnalyserRowIntervalAndContinuation)
{
	UridMap& u = World::get().urids();
	const LV2_URID enable = u.map(uri("/lv2/ZAVU#enableui").c_str());
	const LV2_URID disable = u.map(uri("/lv2/ZAVU#disableui").c_str());
	const LV2_URID k_id = u.map(uri("/lv2/ZAVU#plot_id").c_str());
	for (double rate : {48000.0, 88200.0}) {
		SCOPED_TRACE(rate);
		const uint32_t interval = rate > 64000 ? 4096 : 2048;
		Processor p(uri("/lv2/ZAVU/mono"), rate);
		zavu_flat(p);
		p.activate();
		p.send_object(enable);
		const uint32_t block = 512;
		std::vector<float> in = sine(500.0, rate, block), out(block);
		p.connect_audio(55, in.data());
		p.connect_audio(56, out.data());
		auto row_id = [&]() {
			int id = -1;
			const LV2_Atom_Sequence* s = p.notify();
			LV2_ATOM_SEQUENCE_FOREACH (s, ev) {
				const LV2_Atom* a = nullptr;
				lv2_atom_object_get((const LV2_Atom_Object*)&ev->body, k_id, &a, 0);
				if (a)
					id = ((const LV2_Atom_Int*)a)->body;
			}
			return id;
		};
		// A new row at the first sample, then one per interval.
		std::vector<int> ids;
		// Three intervals: 12 blocks at 48 kHz, 24 at 88.2 kHz. At 48 kHz the rows begin with
		// blocks 0, 4 and 8.
		const int blocks = (int)(interval * 3 / block);
		for (int b = 0; b < blocks; ++b) {
			p.run_block(block);
			const int id = row_id();
			// A row's id may turn up in several reports, so repeats are dropped and only changes
			// are listed.
			if (id >= 0 && (ids.empty() || ids.back() != id))
				ids.push_back(id);
		}
		EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
		// Detached, the analyser stands still; re-attached it goes on where it stopped.
		p.send_object(disable);
		// This is as long as the first run. If the analyser counted on while detached, three more
		// rows would pass and the next id would be 7 instead of 4.
		for (int b = 0; b < blocks; ++b)
			p.run_block(block);
		// The counter stood at the next row's sample: that row (with the energy
		// gathered before the detach) comes with the first block.
		p.send_object(enable);
		p.run_block(block);
		EXPECT_EQ(row_id(), 4);
		// Row 4 began with the block above, so the next one begins a full interval later, with the
		// last block of this loop.
		for (uint32_t s = 0; s < interval; s += block)
			p.run_block(block);
		EXPECT_EQ(row_id(), 5);
	}
}

TEST(ConsoleEq, ZeroLengthBlockWritesOnlyTheSequenceHead)
{
	const LV2_URID seq_type = World::get().urids().map(LV2_ATOM__Sequence);
	Processor p(uri("/lv2/ZAVU/mono"), 48000.0), q(uri("/lv2/ZAVU/mono"), 48000.0);
	for (Processor* x : {&p, &q}) {
		zavu_flat(*x);
		// With a boosted band in use, any step the empty block made in the filters or their glides
		// would change the samples that follow. A flat setting could hide it.
		zavu_band(*x, 0, 9, 12.0f, 1000.0f, 1.0f);
		x->activate();
	}
	std::vector<float> in = sine(1000.0, 48000.0, 4096), a(4096), b(4096);
	p.connect_audio(55, in.data());
	p.connect_audio(56, a.data());
	q.connect_audio(55, in.data());
	q.connect_audio(56, b.data());
	p.run_block(0);
	EXPECT_EQ(p.notify()->atom.type, seq_type);
	// The size of an atom does not count its own head, so an empty sequence has just the 8 bytes
	// of its body.
	EXPECT_EQ(p.notify()->atom.size, sizeof(LV2_Atom_Sequence_Body));
	// Nothing moved: the instance that saw the empty block processes exactly like one that did not.
	p.run_block(4096);
	q.run_block(4096);
	for (size_t i = 0; i < a.size(); ++i)
		ASSERT_EQ(a[i], b[i]) << i;
}

TEST(VocalEq, OctaveAboveAPeakedFundamentalIsTrackedAtTheFundamental)
{
	const double rate = 48000.0;
	Processor p(uri("/lv2/VocalEq/mono"), rate);
	character_setup(p, false, 0.0f, 1.0f, false);
	p.activate();
	std::vector<float> x(96000);
	// The octave at 440 Hz is louder than the fundamental at 220 Hz. Picking the loudest band
	// would give note 34; the expected note 22 is twelve semitones lower.
	for (size_t i = 0; i < x.size(); ++i)
		x[i] = (float)(0.3 * std::sin(2 * M_PI * 220.0 * i / rate) + 0.5 * std::sin(2 * M_PI * 440.0 * i / rate));
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	EXPECT_EQ((int)p.get(60), 22);
	// The level ports carry the detector's log levels: the 440 Hz band is the loudest.
	int loudest = 0;
	// The 50 level ports are 10 to 59, just below the note port.
	for (int k = 1; k < 50; ++k)
		if (p.get(10 + k) > p.get(10 + loudest))
			loudest = k;
	EXPECT_EQ(loudest, 34);
}

TEST(VocalEq, NoteChangeCrossFadesWithoutClicks)
{
	const double rate = 48000.0;
	Processor p(uri("/lv2/VocalEq/mono"), rate);
	character_setup(p, true, 12.0f, 1.0f, false);
	p.activate();
	// 440 Hz for a second, then 330 Hz: the output stays continuous.
	std::vector<float> x(96000);
	double phase = 0.0;
	for (size_t i = 0; i < x.size(); ++i) {
		// The phase is summed up step by step, so the input itself has no jump where the frequency
		// changes, and a large step in the output must come from the processor.
		phase += 2 * M_PI * (i < 48000 ? 440.0 : 330.0) / rate;
		x[i] = (float)(0.1 * std::sin(phase));
	}
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	EXPECT_EQ((int)p.get(60), 29);   // 329.6 Hz
	float max_step = 0.0f;
	for (size_t i = 1; i < out[0].size(); ++i)
		max_step = std::max(max_step, std::fabs(out[0][i] - out[0][i - 1]));
	// A 4x boosted 440 Hz sine of 0.1 moves at most 2*pi*440/48000*0.4 = 0.023 per sample.
	EXPECT_LT(max_step, 0.03f);
}

TEST(CharacterEqs, HostRateOfZeroFallsBack)
{
	Processor v(uri("/lv2/VocalEq/mono"), 0.0);
	Processor b(uri("/lv2/BassEq/mono"), 0.0);
	ASSERT_TRUE(v.ok() && b.ok());
	std::vector<std::vector<float>> out;
	v.activate();
	b.activate();
	v.run({std::vector<float>(256, 0.0f)}, out);
	b.run({std::vector<float>(256, 0.0f)}, out);
	// These are the latencies for rates below 60 kHz. One block is enough for the ports to be
	// written.
	EXPECT_EQ(v.get(61), 4096.0f);
	EXPECT_EQ(b.get(75), 2048.0f);
}

TEST(MasteringEq, BandGainLimitsAndFadeInAfterActivate)
{
	const double rate = 48000.0;
	{
		Processor p(uri("/lv2/vq-me/mono"), rate);
		for (int b = 12; b <= 18; ++b)
			p.set(5 + b, 15.99f);
		p.activate();
		// All seven bands around the probe are raised, so 800 Hz lies well inside the plateau and
		// reads the full gain.
		EXPECT_NEAR(gain_at(p, 800.0, rate), 15.99, 0.2);
		// 16 dB is out of range: the band keeps its previous gain.
		for (int b = 12; b <= 18; ++b)
			p.set(5 + b, 16.0f);
		// The same instance goes on running, so there is a previous gain to keep. A band reset to
		// 0 dB by the refused value would bring the reading down to about 0.
		EXPECT_NEAR(gain_at(p, 800.0, rate), 15.99, 0.2);
	}
	for (const char* path : {"/lv2/vq-me/mono", "/lv2/vq-eq/mono"}) {
		SCOPED_TRACE(path);
		Processor p(uri(path), rate);
		p.activate();
		// With a constant input the output shows the trim gain directly, as half its value.
		std::vector<float> x(24000, 0.5f);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		// Trim gain starts at 0 after activate and rises 5 % of the way per update.
		EXPECT_LT(std::fabs(out[0][10]), 1e-6f);
		EXPECT_NEAR(out[0][23999], 0.5f, 0.005f);
		// With updates every 64 samples the gain is 1 - 0.95^n after n of them: about 0.40 at
		// sample 640, ten updates in, and 0.64 at sample 1280. By the end of the half second the
		// remainder is far below the tolerance.
		EXPECT_LT(out[0][640], out[0][1280]);
	}
}

TEST(CharacterEqs, UnconnectedParametersStaySilentOnTheAudioThread)
{
	// Without its last parameter port the processor applies no parameters and
	// prints nothing; the audio still passes, delayed.
	const double rate = 48000.0;
	for (auto c : {std::make_pair("/lv2/VocalEq/mono", 4096u), std::make_pair("/lv2/BassEq/mono", 2048u)}) {
		SCOPED_TRACE(c.first);
		Processor p(uri(c.first), rate);
		character_setup(p, true, 12.0f, 1.0f, true);
		// Port 9 is the last one character_setup fills. It is disconnected before activate, so the
		// processor meets the gap from its first block on.
		p.disconnect(9);
		p.activate();
		std::vector<float> x(12000, 0.0f);
		x[10] = 1.0f;
		std::vector<std::vector<float>> out;
		testing::internal::CaptureStdout();
		p.run({x}, out);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		EXPECT_EQ(impulse_delay(out[0]), 10u + c.second);
	}
}
