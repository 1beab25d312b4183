// The loudness GUI's message handling without a window: what it accepts,
// what it drops, and what it sends back.
#include "ebur/ebur.h"
#include "fake_map.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

using Map = meters_test::FakeMap;

// One message from the GUI. A missing key is stored as -1 and a missing value as NaN, so absence
// can be told from a real 0.
struct Sent {
	LV2_URID otype;
	int key;
	float value;
	uint32_t size;
};

// Puts the GUI between a recorder and a forge: write() logs each message the GUI sends, and send()
// builds messages as the DSP would. SetUp leaves the opening meteron in sent, so tests that count
// later messages clear the list first.
class EbuGui : public ::testing::Test {
protected:
	void SetUp() override
	{
		const LV2_Feature mapf{LV2_URID__map, &map.feature};
		const LV2_Feature* features[] = {&mapf, nullptr};
		nelkit_widget* root = nullptr;
		ui = (EbuMeterGui*)ebu_setup(nullptr, write, this, &root, features, nullptr);
		ASSERT_TRUE(ui);
		int w, h;
		nelkit_layout_tree(root, &w, &h);
	}
	void TearDown() override { ebu_cleanup(ui); }

	// Every outgoing message must go to port 0 as an atom event transfer. The key is read as an
	// Int and the value as a Float, so the GUI has to forge them with those types.
	static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buf)
	{
		EbuGui* t = (EbuGui*)c;
		EXPECT_EQ(port, 0u);
		EXPECT_EQ(format, t->map(LV2_ATOM__eventTransfer));
		const LV2_Atom_Object* obj = (const LV2_Atom_Object*)buf;
		// The lookup fills in only the properties it finds, so both pointers must start out null.
		const LV2_Atom *k = nullptr, *v = nullptr;
		lv2_atom_object_get(obj, t->map.meter("controlkey"), &k, t->map.meter("controlval"), &v, 0);
		t->sent.push_back({obj->body.otype, k ? ((const LV2_Atom_Int*)k)->body : -1,
		                   v ? ((const LV2_Atom_Float*)v)->body : NAN, size});
	}

	// Builds an object with the given typed properties and hands it to the GUI.
	struct Prop {
		const char* key;
		char type; // 'f' float, 'i' int, 'b' bool, 'l' long
		double value;
	};
	// Forges one object in a stack buffer and delivers it on port 1. The buffer is gone when this
	// returns, so the GUI must take what it needs during the call. The type letter is chosen
	// freely per property, which lets tests send a wrong type on purpose.
	void send(const char* otype, std::initializer_list<Prop> props)
	{
		uint8_t buf[1024];
		LV2_Atom_Forge forge;
		lv2_atom_forge_init(&forge, &map.feature);
		lv2_atom_forge_set_buffer(&forge, buf, sizeof buf);
		LV2_Atom_Forge_Frame f;
		// With a plain buffer the forge's reference is the object's address in that buffer, so it
		// can be cast to an atom.
		LV2_Atom* a = (LV2_Atom*)lv2_atom_forge_object(&forge, &f, 0, map.meter(otype));
		for (const Prop& p : props) {
			lv2_atom_forge_key(&forge, map.meter(p.key));
			if (p.type == 'f')
				lv2_atom_forge_float(&forge, (float)p.value);
			else if (p.type == 'i')
				lv2_atom_forge_int(&forge, (int32_t)p.value);
			else if (p.type == 'l')
				lv2_atom_forge_long(&forge, (int64_t)p.value);
			else
				lv2_atom_forge_bool(&forge, p.value != 0);
		}
		lv2_atom_forge_pop(&forge, &f);
		ebu_port_event(ui, 1, lv2_atom_total_size(a), map(LV2_ATOM__eventTransfer), a);
	}

	Map map;
	EbuMeterGui* ui = nullptr;
	std::vector<Sent> sent;
};

TEST_F(EbuGui, SetUpSendsMeteronAsOneSixtyFourByteMessage)
{
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].otype, map.meter("meteron"));
	EXPECT_EQ(sent[0].size, 64u);
	// Key 0 rather than -1 shows that even meteron carries a controlkey property.
	EXPECT_EQ(sent[0].key, 0);
}

// The glue runs the unit's show and hide when an external-UI host shows
// and hides the window: the DSP is switched on and off with it.
TEST_F(EbuGui, WindowShownAndHiddenSendMeteronAndMeteroff)
{
	ASSERT_TRUE(ebur_unit.show);
	ASSERT_TRUE(ebur_unit.hide);
	sent.clear();
	ebur_unit.hide(ui);
	ebur_unit.show(ui);
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].otype, map.meter("meteroff"));
	EXPECT_EQ(sent[1].otype, map.meter("meteron"));
	for (const Sent& s : sent) {
		EXPECT_EQ(s.size, 64u);
		EXPECT_EQ(s.key, 0);
	}
}

// The second message leaves out ebu_integrated and sends ebu_loudnessM with the wrong type. The
// true peak must still be taken, as one bad property does not spoil the others.
TEST_F(EbuGui, LevelsUpdateOnlyThePropertiesTheyCarryWithTheRightType)
{
	send("ebulevels", {{"ebu_loudnessM", 'f', -20}, {"ebu_integrated", 'f', -23}, {"truepeak", 'f', -1.5}});
	EXPECT_FLOAT_EQ(ui->lm, -20);
	EXPECT_FLOAT_EQ(ui->il, -23);
	EXPECT_FLOAT_EQ(ui->tp, -1.5);
	send("ebulevels", {{"truepeak", 'f', -0.5}, {"ebu_loudnessM", 'i', -3}});
	EXPECT_FLOAT_EQ(ui->tp, -0.5);
	EXPECT_FLOAT_EQ(ui->lm, -20); // an Int where a Float belongs is ignored
}

TEST_F(EbuGui, IntegrationTimeIgnoresSmallForwardSteps)
{
	// 10.1 is only 0.1 past the kept 10.0 and is ignored, while 10.3 is 0.3 past it and is taken.
	// 10.2 is a step back, which is taken however small it is.
	const float times[] = {10.0f, 10.1f, 10.3f, 10.2f};
	const float kept[] = {10.0f, 10.0f, 10.3f, 10.2f};
	for (int i = 0; i < 4; ++i) {
		send("ebulevels", {{"ebu_integr_time", 'f', times[i]}});
		EXPECT_FLOAT_EQ(ui->it, kept[i]) << i;
	}
}

// The display word packs the radio choices into bits: 21 is 16 + 4 + 1. ebu_display_word()
// rebuilds it from the buttons, so getting 21 back shows that each choice landed. Setting buttons
// from the DSP must send nothing, or the two sides would answer each other.
TEST_F(EbuGui, DisplayWordFromTheDspSetsTheRadiosWithoutEchoingBack)
{
	sent.clear();
	send("control", {{"controlkey", 'i', 7}, {"controlval", 'f', 21}});
	EXPECT_TRUE(ui->cbx_lufs->cbtn->active);
	EXPECT_TRUE(ui->cbx_sc18->cbtn->active);
	EXPECT_TRUE(ui->cbx_ring_short->cbtn->active);
	EXPECT_TRUE(ui->cbx_hist_mom->cbtn->active);
	EXPECT_TRUE(ui->cbx_histogram->cbtn->active);
	EXPECT_FALSE(ui->cbx_truepeak->active);
	EXPECT_EQ(ebu_display_word(ui), 21);
	EXPECT_TRUE(sent.empty());
	send("control", {{"controlkey", 'i', 8}, {"controlval", 'f', 300}});
	EXPECT_FLOAT_EQ(ui->spn_radartime->dial->cur, 300);
	EXPECT_TRUE(sent.empty());
	// A user change is sent: switching to "LU" clears bit 0.
	nelkit_radiobutton_activate(ui->cbx_lu);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].otype, map.meter("metercfg"));
	EXPECT_EQ(sent[0].key, 7);
	// 21 with bit 0 cleared is 20; the other choices go out unchanged in the same word.
	EXPECT_FLOAT_EQ(sent[0].value, 20);
}

// A control message's key and value are read from their bodies whatever
// atom types they come as: a key sent as a Long is its low word.
TEST_F(EbuGui, ControlKeyAndValueAreReadWhateverTheirTypes)
{
	sent.clear();
	// The word must start out different, or the check for 21 below would pass without the message
	// having any effect.
	ASSERT_NE(ebu_display_word(ui), 21);
	send("control", {{"controlkey", 'l', 8}, {"controlval", 'f', 60}});
	EXPECT_FLOAT_EQ(ui->spn_radartime->dial->cur, 60);
	send("control", {{"controlkey", 'l', 7}, {"controlval", 'f', 21}});
	EXPECT_EQ(ebu_display_word(ui), 21);
	EXPECT_TRUE(sent.empty()); // values from the DSP are not echoed
}

TEST_F(EbuGui, HostTransportGreysIntegrateAndIsSent)
{
	sent.clear();
	// Done from the user's side, this sends key 4 with value 1. The integrate button turns
	// insensitive, yet the DSP's ebu_integrating must still be able to switch it on.
	nelkit_checkbutton_set_active(ui->cbx_transport, true);
	EXPECT_FALSE(ui->btn_start->sensitive);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].key, 4);
	EXPECT_FLOAT_EQ(sent[0].value, 1);
	send("ebulevels", {{"ebu_integrating", 'b', 1}});
	EXPECT_TRUE(ui->btn_start->active);
	EXPECT_EQ(sent.size(), 1u); // the DSP's state is not echoed
}

TEST_F(EbuGui, RadarPointsAreCheckedAndANewCountRefillsTheArrays)
{
	// The first valid point sizes both arrays to rdr_pos_max before it is stored at its position.
	send("rdr_radarpoint", {{"ebu_loudnessM", 'f', -20}, {"ebu_loudnessS", 'f', -21},
	                        {"rdr_pointpos", 'i', 5}, {"rdr_pos_cur", 'i', 5}, {"rdr_pos_max", 'i', 300}});
	ASSERT_EQ(ui->radar_m.size(), 300u);
	EXPECT_FLOAT_EQ(ui->radar_m[5], -20);
	EXPECT_FLOAT_EQ(ui->radar_s[5], -21);
	// With 300 points the last position is 299, so 300 is already outside. A negative position or
	// cursor and a count of 0 are refused too, and none of them may resize the arrays.
	const struct {
		int pos, cur, max;
	} bad[] = {{300, 0, 300}, {-1, 0, 300}, {0, -1, 300}, {0, 0, 0}};
	for (auto& b : bad) {
		send("rdr_radarpoint", {{"ebu_loudnessM", 'f', 0}, {"rdr_pointpos", 'i', (double)b.pos},
		                        {"rdr_pos_cur", 'i', (double)b.cur}, {"rdr_pos_max", 'i', (double)b.max}});
		EXPECT_EQ(ui->radar_m.size(), 300u);
	}
	// A changed count discards the old points: position 5 held -20 and is now minus infinity. This
	// message has no short-term value, so that array gets minus infinity even at the position
	// sent.
	send("rdr_radarpoint", {{"ebu_loudnessM", 'f', -30}, {"rdr_pointpos", 'i', 0}, {"rdr_pos_cur", 'i', 0},
	                        {"rdr_pos_max", 'i', 360}});
	ASSERT_EQ(ui->radar_m.size(), 360u);
	EXPECT_TRUE(std::isinf(ui->radar_m[5]));
	EXPECT_TRUE(std::isinf(ui->radar_s[0])); // absent means minus infinity
}

TEST_F(EbuGui, HistogramBinsOutsideTheRangeAndMalformedControlsAreDropped)
{
	// Histogram points reuse the loudness keys, but here they carry Int counts instead of Float
	// levels.
	send("rdr_histpoint", {{"rdr_pointpos", 'i', 700}, {"ebu_loudnessM", 'i', 12}, {"ebu_loudnessS", 'i', 7}});
	EXPECT_EQ(ui->histM[700], 12);
	EXPECT_EQ(ui->histS[700], 7);
	// There are 751 bins, 0 to 750, so 751 and -1 fall just outside. The third message gives its
	// position as a Float and is dropped, although a control key is accepted in other types.
	send("rdr_histpoint", {{"rdr_pointpos", 'i', 751}, {"ebu_loudnessM", 'i', 99}});
	send("rdr_histpoint", {{"rdr_pointpos", 'i', -1}, {"ebu_loudnessM", 'i', 99}});
	send("rdr_histpoint", {{"rdr_pointpos", 'f', 10}, {"ebu_loudnessM", 'i', 99}});
	for (int i = 0; i < 751; ++i)
		EXPECT_NE(ui->histM[i], 99);
	send("control", {{"controlkey", 'i', 7}}); // no value
	EXPECT_FALSE(ui->cbx_lufs->cbtn->active);
	// An object whose size runs past its buffer is dropped whole.
	uint8_t buf[256];
	// Forged by hand because send() reports the true size, and this case needs a false one.
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &map.feature);
	lv2_atom_forge_set_buffer(&forge, buf, sizeof buf);
	LV2_Atom_Forge_Frame f;
	LV2_Atom* a = (LV2_Atom*)lv2_atom_forge_object(&forge, &f, 0, map.meter("ebulevels"));
	lv2_atom_forge_key(&forge, map.meter("ebu_loudnessM"));
	lv2_atom_forge_float(&forge, -5);
	lv2_atom_forge_pop(&forge, &f);
	// The object takes 40 bytes but is announced as 36. Only padding is cut off and the -5 itself
	// still fits, yet the level must stay at its initial 0.
	ebu_port_event(ui, 1, lv2_atom_total_size(a) - 4, map(LV2_ATOM__eventTransfer), a);
	EXPECT_FLOAT_EQ(ui->lm, 0);
	// Reset from the DSP clears the radar and the histograms.
	send("control", {{"controlkey", 'i', 10}, {"controlval", 'f', 0}});
	EXPECT_EQ(ui->histM[700], 0);
}

// The flag selects LU relative to -23, so -23 reads +0.0 there and -23.0 without it. The texts are
// padded on the left to five visible characters.
TEST(EbuFormats, NumbersTimesAndRingPositions)
{
	char b[64];
	ebu_format_number(b, sizeof b, -23, true);
	EXPECT_STREQ(b, " +0.0");
	ebu_format_number(b, sizeof b, -23, false);
	EXPECT_STREQ(b, "-23.0");
	ebu_format_number(b, sizeof b, -INFINITY, true);
	EXPECT_STREQ(b, "   -\u221e");
	// Precision drops as time grows: tenths are shown at 61.25 s, whole seconds at 700 s, and only
	// hours and minutes at 3725 s. The unit is chosen before rounding, so 59.95 shows as 60.0" and
	// not as a minute.
	const struct {
		float t;
		const char* text;
	} times[] = {{59.95f, "60.0\""}, {61.25f, "1'01\"2"}, {700, "11'40\""}, {3725, "1h02'"}};
	for (auto& t : times) {
		ebu_format_time(b, sizeof b, t.t);
		EXPECT_STREQ(b, t.text) << t.t;
	}
	// The ring has 108 steps. The wide scale covers -59 to -5, two steps per LU, so -58.5 is step
	// 1; the other covers -41 to -14, four steps per LU. A level below the scale gives a negative
	// position instead of being clamped to 0.
	EXPECT_EQ(ebu_ring_position(-59, false), 0);
	EXPECT_EQ(ebu_ring_position(-5, false), 108);
	EXPECT_EQ(ebu_ring_position(-58.5f, false), 1);
	EXPECT_EQ(ebu_ring_position(-41, true), 0);
	EXPECT_EQ(ebu_ring_position(-14, true), 108);
	EXPECT_LT(ebu_ring_position(-60, false), 0);
}

} // namespace
