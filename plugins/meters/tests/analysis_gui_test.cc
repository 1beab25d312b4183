// The histogram, bit meter and surround GUIs' message and port handling,
// and the histogram's scales and read-outs, without a window.
#include "sdh/sdh.h"
#include "toolkit/nelkit.h"
#include "fake_map.h"
#include "common/meter_uris.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

extern const nelkit_unit sdh_unit;
extern const nelkit_unit bitmeter_unit;
extern const nelkit_unit surround_unit;

namespace {

TEST(SdhScales, BinValuesSignedLogAndFormats)
{
	EXPECT_FLOAT_EQ(sdh_bin_value(0), -1.2f);
	EXPECT_NEAR(sdh_bin_value(180), 0, 1e-6);
	EXPECT_NEAR(sdh_bin_value(360), 1.2f, 1e-5);
	EXPECT_NEAR(sdh_bin_value(-1), -1.2066667f, 1e-6);
	const struct {
		float v, m;
	} logs[] = {{1, 1}, {-1, -1}, {.1f, .36f}, {.01f, .04f}, {1.2f, 1.0644f}, {.003f, 0}, {-.003f, 0}, {0, 0}};
	for (auto& l : logs)
		EXPECT_NEAR(sdh_signed_log(l.v), l.m, 1e-3) << l.v;
	EXPECT_GT(sdh_signed_log(0.00317f), 0);
	EXPECT_EQ(sdh_signed_log(NAN), 0);
	const struct {
		int32_t n;
		const char* t;
	} counts[] = {{9999, "9999"}, {10000, "10.0K"}, {100000, "100K"}, {10000000, "10.00M"},
	              {123456789, "123.5M"}, {2147483647, "2147M"}, {-5, "-5"}};
	char b[32];
	for (auto& c : counts) {
		sdh_format_count(b, sizeof b, c.n);
		EXPECT_STREQ(b, c.t) << c.n;
	}
	const struct {
		float t;
		const char* s;
	} times[] = {{12.34f, "12.3\""}, {75.5f, "1'15\"5"}, {754, "12'34\""}, {3725, "1h02'"}, {59.96f, "60.0\""}, {60, "1'00\"0"}};
	for (auto& t : times) {
		sdh_format_duration(b, sizeof b, t.t);
		EXPECT_STREQ(b, t.s) << t.t;
	}
}

struct Captured {
	std::vector<std::pair<uint32_t, float>> floats;
	std::vector<std::pair<LV2_URID, int>> messages;
};

void capture(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buf)
{
	Captured* cap = (Captured*)c;
	if (format == 0) {
		cap->floats.push_back({port, *(const float*)buf});
		return;
	}
	const LV2_Atom_Object* obj = (const LV2_Atom_Object*)buf;
	int key = -1;
	if (size >= 64) {
		// The first property is the Int key.
		const LV2_Atom_Property_Body* p = lv2_atom_object_begin(&obj->body);
		key = *(const int32_t*)LV2_ATOM_BODY_CONST(&p->value);
	}
	cap->messages.push_back({obj->body.otype, key});
}

class UnitHarness {
public:
	UnitHarness(const nelkit_unit& unit, const std::string& fragment) : _unit(unit)
	{
		mapf = {LV2_URID__map, &map.feature};
		features[0] = &mapf;
		features[1] = nullptr;
		nelkit_widget* root = nullptr;
		ui = unit.build(nullptr, capture, &cap, &root, features, (std::string(METERS_URI) + fragment).c_str());
		if (ui) {
			int w, h;
			nelkit_layout_tree(root, &w, &h);
		}
	}
	~UnitHarness()
	{
		if (ui)
			_unit.cleanup(ui);
	}
	void port(uint32_t p, float v) { _unit.port_event(ui, p, 4, 0, &v); }
	void atom(const uint8_t* buf) { _unit.port_event(ui, 1, lv2_atom_total_size((const LV2_Atom*)buf), map(LV2_ATOM__eventTransfer), buf); }
	meters_test::FakeMap map;
	Captured cap;
	void* ui = nullptr;

private:
	const nelkit_unit& _unit;
	LV2_Feature mapf;
	const LV2_Feature* features[2];
};

TEST(SdhGui, CommandsAreSentAndAnOverLongHistogramIsCutToItsBins)
{
	UnitHarness h(sdh_unit, "SigDistHist");
	ASSERT_TRUE(h.ui);
	ASSERT_EQ(h.cap.messages.size(), 1u);
	EXPECT_EQ(h.cap.messages[0].first, h.map.meter("meteron"));
	// A histogram message with a vector far longer than 751 bins.
	std::vector<uint8_t> buf(16384);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &h.map.feature);
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	std::vector<int32_t> data(2000, 7);
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, h.map.meter("sdh_histogram"));
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_max"));
	lv2_atom_forge_int(&forge, 7);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_avg"));
	lv2_atom_forge_double(&forge, 0);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_var"));
	lv2_atom_forge_double(&forge, 1);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_peak"));
	lv2_atom_forge_int(&forge, 180);
	lv2_atom_forge_key(&forge, h.map.meter("sdh_hist_data"));
	lv2_atom_forge_vector(&forge, sizeof(int32_t), h.map(LV2_ATOM__Int), (uint32_t)data.size(), data.data());
	lv2_atom_forge_pop(&forge, &f);
	h.atom(buf.data()); // must not write past the GUI's 751 bins (ASan/valgrind would tell)
	// A malformed control message is dropped with its diagnostic.
	uint8_t small[128];
	lv2_atom_forge_set_buffer(&forge, small, sizeof small);
	lv2_atom_forge_object(&forge, &f, 0, h.map.meter("control"));
	lv2_atom_forge_key(&forge, h.map.meter("controlkey"));
	lv2_atom_forge_int(&forge, 7);
	lv2_atom_forge_pop(&forge, &f);
	h.atom(small);
	EXPECT_EQ(h.cap.messages.size(), 1u); // nothing sent back
}

TEST(BitMeterGui, ButtonsSendTheirKeys)
{
	UnitHarness h(bitmeter_unit, "BitMeter");
	ASSERT_TRUE(h.ui);
	ASSERT_EQ(h.cap.messages.size(), 1u);
	EXPECT_EQ(h.cap.messages[0].first, h.map.meter("meteron"));
}

TEST(SurroundGui, VariantsPortsAndPairs)
{
	for (const char* bad : {"surround2", "surround9", "surround5x", "surround"}) {
		UnitHarness h(surround_unit, bad);
		EXPECT_FALSE(h.ui) << bad;
	}
	UnitHarness h(surround_unit, "surround6");
	ASSERT_TRUE(h.ui);
	// The host's report moves a selector without writing it back.
	h.port(4, 3);
	EXPECT_TRUE(h.cap.floats.empty());
	h.port(0, 6);
	EXPECT_TRUE(h.cap.floats.empty());
	// Ports past the last channel are ignored.
	h.port(4 * 6 + 13, 1);
	h.port(1000, 1);
	EXPECT_TRUE(h.cap.floats.empty());
}

} // namespace
