// The DR14 and TP+RMS GUI's ports, messages and texts without a window.
#include "dr14/dr14.h"
#include "fake_map.h"

#include <lv2/atom/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One write the GUI made to its host. For an atom message only the type is kept, and value is 0.
struct Sent {
	uint32_t port;
	LV2_URID otype; // 0 for a float write
	float value;
};

// Plays the host for one GUI: write() records what the GUI sends, and port() feeds it values as if
// from the DSP. Each test calls open() itself because the variant comes from the URI.
class Dr14Gui : public ::testing::Test {
protected:
	void open(const char* fragment)
	{
		const LV2_Feature mapf{LV2_URID__map, &map.feature};
		const LV2_Feature* features[] = {&mapf, nullptr};
		nelkit_widget* root = nullptr;
		ui = (Dr14Ui*)dr14_setup(nullptr, write, this, &root, features, (std::string(METERS_URI) + fragment).c_str());
		ASSERT_TRUE(ui);
		int w, h;
		nelkit_layout_tree(root, &w, &h);
	}
	// The pointer is null when no GUI was opened or setup refused to build one.
	void TearDown() override
	{
		if (ui)
			dr14_cleanup(ui);
	}
	// The controller is the fixture that open() passed as this. Format 0 is a plain float;
	// anything else must be an atom object of 16 bytes, which is an 8-byte header and an 8-byte
	// body with no properties.
	static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buf)
	{
		Dr14Gui* t = (Dr14Gui*)c;
		if (format == 0)
			t->sent.push_back({port, 0, *(const float*)buf});
		else {
			EXPECT_EQ(size, 16u);
			t->sent.push_back({port, ((const LV2_Atom_Object*)buf)->body.otype, 0});
		}
	}
	void port(uint32_t p, float v) { dr14_port_event(ui, p, sizeof v, 0, &v); }
	// Float writes are stored with type 0, which is not a valid URID, so they are not counted
	// here.
	int count(const char* otype)
	{
		int n = 0;
		for (const Sent& s : sent)
			n += s.otype == map.meter(otype);
		return n;
	}
	meters_test::FakeMap map;
	Dr14Ui* ui = nullptr;
	std::vector<Sent> sent;
};

TEST_F(Dr14Gui, VariantsAndTheirWidgets)
{
	open("dr14stereo");
	EXPECT_EQ(ui->num_meters, 2u);
	EXPECT_TRUE(ui->panel_widget);
	EXPECT_EQ(ui->width, 104);
	EXPECT_EQ(count("meteron"), 1);
	// The fixture holds one GUI at a time, so the first is released before open() overwrites the
	// pointer.
	dr14_cleanup(ui);
	ui = nullptr;
	open("TPnRMSmono");
	EXPECT_EQ(ui->num_meters, 1u);
	EXPECT_FALSE(ui->panel_widget);
	EXPECT_EQ(ui->width, 74);
	const LV2_Feature mapf{LV2_URID__map, &map.feature};
	const LV2_Feature* features[] = {&mapf, nullptr};
	nelkit_widget* root;
	// Setup refuses a URI that names neither mono nor stereo and, further down, a feature list
	// without the URID map.
	EXPECT_FALSE(dr14_setup(nullptr, write, this, &root, features, (std::string(METERS_URI) + "dr14").c_str()));
	const LV2_Feature* none[] = {nullptr};
	EXPECT_FALSE(dr14_setup(nullptr, write, this, &root, none, (std::string(METERS_URI) + "dr14mono").c_str()));
}

TEST_F(Dr14Gui, NegativeIntegrationTimeSwitchesOffUntilIntegrationResumes)
{
	open("dr14mono");
	// Opening has already sent a meteron, which would spoil the count at the end.
	sent.clear();
	// The repeated -1 must not send a second meteroff.
	port(3, -1);
	port(3, -1);
	EXPECT_EQ(count("meteroff"), 1);
	EXPECT_FLOAT_EQ(ui->integration_time, 0);
	port(3, 2.5f);
	EXPECT_EQ(count("meteron"), 1);
	EXPECT_FLOAT_EQ(ui->integration_time, 2.5f);
}

TEST_F(Dr14Gui, ValuesFromTheDspAreStoredAndTheTransportSwitchIsNotEchoed)
{
	open("dr14stereo");
	sent.clear();
	port(1, 1);
	EXPECT_TRUE(ui->transport_button->active);
	EXPECT_TRUE(sent.empty());
	nelkit_checkbutton_set_active(ui->transport_button, false);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].port, 1u);
	EXPECT_FLOAT_EQ(sent[0].value, 0);
	// The values all differ, so a port stored in the wrong field would show up.
	port(7, -3.5f);
	port(16, -15.25f);
	port(17, 9.876f);
	port(18, 10);
	EXPECT_FLOAT_EQ(ui->max_db[0][1], -3.5f);
	EXPECT_FLOAT_EQ(ui->peak_db[1][1], -15.25f);
	EXPECT_FLOAT_EQ(ui->dr[1], 9.876f);
	EXPECT_FLOAT_EQ(ui->dr_total, 10);
	// Deflections at the design height: -70 dB and below 0, +3 the top.
	EXPECT_EQ(dr14_deflect(ui, -80), 0);
	EXPECT_EQ(dr14_deflect(ui, 3), 385);
}

TEST(Dr14Texts, ReadoutsAndIntegrationTime)
{
	const struct {
		float v;
		const char* t;
	} readouts[] = {{100, "++++"}, {-70, " -\u221e "}, {-23.4f, "-23 "}, {-10, "-10 "}, {-3.2f, "-3.2"}, {.5f, "+0.5"}};
	char b[64];
	for (auto& r : readouts) {
		dr14_readout_text(b, sizeof b, r.v);
		EXPECT_STREQ(b, r.t) << r.v;
	}
	// Seconds are cut, not rounded: 59.9 shows 59. 3725 is 3600 + 2 * 60 + 5, hence 1h02'05".
	const struct {
		float t;
		const char* s;
	} times[] = {{59.9f, "(59 sec)"}, {61, "(01'01\")"}, {3725, "(1h02'05\")"}};
	for (auto& t : times) {
		dr14_time_text(b, sizeof b, t.t);
		EXPECT_STREQ(b, t.s) << t.t;
	}
}

} // namespace
