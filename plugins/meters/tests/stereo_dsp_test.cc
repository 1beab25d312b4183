// The stereo and analysis meters' DSP through the built plug-ins: surround
// levels and pair correlations, the signal histogram, the bit meter, the
// raw stereo blocks of the phase wheel and stereo scope, and the
// goniometer's sample ring.
#include "meters_host.h"

#include "dsp/stereo_dsp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace meters_test;

namespace {

constexpr double kRate = 48000;

// The vector must start with a complete atom header, since its bytes are reinterpreted as an
// LV2_Atom as they stand.
void send(Processor& p, const std::vector<uint8_t>& m) { p.send((const LV2_Atom*)m.data()); }

// The message with its value claiming far more bytes than its object holds.
std::vector<uint8_t> overlong_value(std::vector<uint8_t> m)
{
	// The parameter is a by-value copy, so the caller's message keeps its size. Only the inner
	// value's header is changed below: the object's own size stays correct, and a reader that
	// checks just the outer size would not notice.
	LV2_Atom* v = nullptr;
	lv2_atom_object_get((LV2_Atom_Object*)m.data(), urid("controlval"), &v, 0);
	EXPECT_NE(v, nullptr);
	if (v)
		v->size = 4000;
	return m;
}

// The last object of the type among the processor's messages, or null.
const LV2_Atom_Object* last_object(const Processor& p, const char* otype)
{
	// A later match overwrites an earlier one, so the newest report wins. The result is reached
	// through all_notified, so take a fresh pointer after each clear instead of keeping an old
	// one.
	const LV2_Atom_Object* found = nullptr;
	for (const Message& m : p.all_notified) {
		const LV2_Atom_Object* o = (const LV2_Atom_Object*)m.get();
		// The atom type is tested first, and the short-circuit keeps otype from being read out of
		// an atom that is not an object.
		if (m.get()->type == std_urid(LV2_ATOM__Object) && o->body.otype == urid(otype))
			found = o;
	}
	return found;
}

const LV2_Atom* property(const LV2_Atom_Object* o, const char* key)
{
	// The lookup writes to the pointer only when it finds the key, so this null is what callers
	// get for an absent property.
	const LV2_Atom* a = nullptr;
	lv2_atom_object_get(o, urid(key), &a, 0);
	return a;
}

int32_t int_of(const LV2_Atom_Object* o, const char* key)
{
	// A missing or mistyped property fails the test without ending it, because a function that
	// returns a value cannot use the ASSERT macros. The odd fallback number then makes the
	// caller's comparison fail as well.
	const LV2_Atom* a = property(o, key);
	EXPECT_TRUE(a && a->type == std_urid(LV2_ATOM__Int)) << key;
	return a && a->type == std_urid(LV2_ATOM__Int) ? ((const LV2_Atom_Int*)a)->body : -12345;
}

double double_of(const LV2_Atom_Object* o, const char* key)
{
	// Works like int_of, with NAN as the fallback: no comparison against an expected number can
	// pass with it.
	const LV2_Atom* a = property(o, key);
	EXPECT_TRUE(a && a->type == std_urid(LV2_ATOM__Double)) << key;
	return a && a->type == std_urid(LV2_ATOM__Double) ? ((const LV2_Atom_Double*)a)->body : NAN;
}

// The body of a vector property with its element count.
template <class T>
const T* vector_of(const LV2_Atom_Object* o, const char* key, uint32_t* count)
{
	// On a missing key, another atom type or a wrong element width the result is null and the
	// count 0. Callers therefore assert the count before they index the result.
	const LV2_Atom* a = property(o, key);
	*count = 0;
	if (!a || a->type != std_urid(LV2_ATOM__Vector))
		return nullptr;
	// The atom's size leaves out its own 8-byte header but includes the 8-byte vector body. For
	// 361 int32 elements it is 8 + 1444 = 1452, and (1452 - 8) / 4 gives 361 again. The elements
	// start right behind the LV2_Atom_Vector struct.
	const LV2_Atom_Vector* v = (const LV2_Atom_Vector*)a;
	// Only the element width is compared, not the element type, so the caller has to name the
	// right T: int32_t and float vectors would both pass here.
	if (v->body.child_size != sizeof(T))
		return nullptr;
	*count = (a->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(T);
	return (const T*)(v + 1);
}

/* ---- surround ---- */

class SurroundLevels : public ::testing::TestWithParam<int> {};

TEST_P(SurroundLevels, EachChannelReadsItsRmsAndPeak)
{
	const int n = GetParam();
	Processor p(meter_uri("surround" + std::to_string(n)), kRate);
	ASSERT_TRUE(p.ok());
	// Ports 1 to 12 belong to the four correlation pairs and each channel adds four more from port
	// 13 on. With three channels that makes 25 ports, the last being the peak of channel 3 at 16 +
	// 4 * 2 = 24.
	ASSERT_EQ(p.port_count(), 13u + 4u * n);
	std::vector<std::vector<float>> in;
	// Each channel gets its own amplitude, 0.1 up to 0.8 for eight channels, so readings delivered
	// to the wrong channel's ports would not match.
	for (int k = 0; k < n; ++k)
		in.push_back(sine(1000, kRate, (size_t)kRate, 0.1 * (k + 1)));
	p.run_signal(in);
	for (int k = 0; k < n; ++k) {
		const double a = 0.1 * (k + 1);
		// The RMS of a sine is its amplitude over the square root of two: channel 3 with 0.3 has
		// to read about 0.212 here and 0.3 on the next port.
		EXPECT_NEAR(p.get(15 + 4 * k), a / M_SQRT2, 0.01 * a) << "channel " << k + 1;
		EXPECT_NEAR(p.get(16 + 4 * k), a, 0.01 * a) << "channel " << k + 1;
	}
}

INSTANTIATE_TEST_SUITE_P(Channels, SurroundLevels, ::testing::Values(3, 4, 5, 6, 7, 8));

TEST(SurroundPairs, EachPairReadsTheCorrelationOfItsTwoChannels)
{
	Processor p(meter_uri("surround5"), kRate);
	ASSERT_TRUE(p.ok());
	const size_t len = (size_t)(3 * kRate);
	const std::vector<float> a = noise(len, 0.3, 7), b = noise(len, 0.3, 99);
	std::vector<float> half(len), inverted(len);
	for (size_t i = 0; i < len; ++i) {
		half[i] = 0.5f * a[i];
		inverted[i] = -a[i];
	}
	// Channels: 1 = a, 2 = a / 2, 3 = -a, 4 = b, 5 = b.
	struct Pair {
		// Channel numbers as the selector ports take them, from 0, whereas the list above and the
		// failure messages count from 1.
		int x, y;
		float expect, tolerance;
	} pairs[4] = {{0, 1, 1, 0.02f}, {0, 2, -1, 0.02f}, {0, 3, 0, 0.15f}, {3, 4, 1, 0.02f}};
	for (int i = 0; i < 4; ++i) {
		// Pair i occupies three ports: the two selectors at 1 + 3i and 2 + 3i, and the result at 3
		// + 3i. Both selectors are set before the signal runs.
		p.set(1 + 3 * i, (float)pairs[i].x);
		p.set(2 + 3 * i, (float)pairs[i].y);
	}
	p.run_signal({a, half, inverted, b, b});
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(p.get(3 + 3 * i), pairs[i].expect, pairs[i].tolerance) << "pair " << i + 1;
}

TEST(SurroundBadInput, NonFiniteSamplesNeverStick)
{
	Processor p(meter_uri("surround3"), kRate);
	// 9600 frames are 0.2 s in which no channel carries a single finite sample. A recursive filter
	// that takes in one NaN keeps it in its state, which is why finite outputs are required
	// straight afterwards.
	const std::vector<float> bad(9600, NAN), inf(9600, INFINITY);
	p.run_signal({bad, inf, bad});
	for (uint32_t port = 0; port < p.port_count(); ++port)
		if (p.is_control_output(port)) {
			EXPECT_TRUE(std::isfinite(p.get(port))) << "port " << port;
		}
	const auto tone = sine(1000, kRate, (size_t)kRate, 0.5);
	// All three channels carry the same tone, so pair 1 must read 1 whichever two it compares. Its
	// selector ports are not set in this test.
	p.run_signal({tone, tone, tone});
	EXPECT_NEAR(p.get(15), 0.5 / M_SQRT2, 0.005);
	EXPECT_NEAR(p.get(3), 1, 0.02); // channels 1 and 2 are one signal
}

/* ---- signal distribution histogram ---- */

// Stops the integration and runs to the next report, whose histogram then
// holds exactly what was counted before.
const LV2_Atom_Object* settled_histogram(Processor& p)
{
	send(p, message("metercfg", 2));
	// Reports sent while the meter was still counting are removed, so last_object can only return
	// one made after the stop, or null if none came.
	p.all_notified.clear();
	// Eleven blocks of silence, 0.11 s, drive the meter to its next report. If it were still
	// counting, these 5280 zeros would show up in bin 180.
	p.run_signal({std::vector<float>(5280, 0.f)}, 480);
	return last_object(p, "sdh_histogram");
}

TEST(SigDistHist, ConstantSignalFillsOneBinAndNonFiniteSamplesAreLeftOut)
{
	Processor p(meter_uri("SigDistHist"), kRate);
	ASSERT_TRUE(p.ok());
	send(p, message("meteron"));
	std::vector<float> x(9600, 0.5f);
	// Every tenth sample is bad, alternating between NAN (0, 20, ...) and INFINITY (10, 30, ...).
	// That makes 960 bad samples and leaves 8640 to be counted.
	for (size_t i = 0; i < x.size(); i += 10)
		x[i] = i % 20 ? INFINITY : NAN;
	p.run_signal({x}, 480);
	const int finite = 9600 - 960;
	const LV2_Atom_Object* h = settled_histogram(p);
	ASSERT_NE(h, nullptr);
	uint32_t count = 0;
	const int32_t* bins = vector_of<int32_t>(h, "sdh_hist_data", &count);
	// Steps of 1/150 from -1.2 to +1.2 are 360 intervals, hence 361 bins with zero in the middle.
	ASSERT_EQ(count, 361u);
	// Bins step by 1/150 from -1.2: 0.5 falls in bin (0.5 + 1.2) * 150.
	EXPECT_EQ(bins[255], finite);
	// The peak property is the index of the fullest bin, the max property the count in it.
	EXPECT_EQ(int_of(h, "sdh_hist_peak"), 255);
	EXPECT_EQ(int_of(h, "sdh_hist_max"), finite);
	EXPECT_NEAR(double_of(h, "sdh_hist_avg") / finite, 0.5, 1e-9); // the sum of the values
	EXPECT_NEAR(double_of(h, "sdh_hist_var"), 0, 1e-6);
	// The sum over all bins shows that the bad samples were not put into some other bin, such as
	// one at either end.
	long total = 0;
	for (uint32_t b = 0; b < count; ++b)
		total += bins[b];
	EXPECT_EQ(total, finite);
}

TEST(SigDistHist, ResetClearsButAMalformedResetIsDropped)
{
	Processor p(meter_uri("SigDistHist"), kRate);
	send(p, message("meteron"));
	const std::vector<float> x(4800, -0.25f);
	p.run_signal({x}, 480);
	// The broken reset arrives between two equal stretches of 4800 samples. Had it been obeyed,
	// only the second stretch would be left instead of 9600.
	send(p, overlong_value(message("metercfg", 3)));
	p.run_signal({x}, 480);
	// 0.95 * 150 is 142.5 and lround takes halves away from zero, so the bin is 143.
	const int32_t bin = (int32_t)std::lround((-0.25 + 1.2) * 150);
	uint32_t count = 0;
	const LV2_Atom_Object* h = settled_histogram(p);
	ASSERT_NE(h, nullptr);
	const int32_t* bins = vector_of<int32_t>(h, "sdh_hist_data", &count);
	ASSERT_EQ(count, 361u);
	EXPECT_EQ(bins[bin], 9600);
	// settled_histogram has stopped the integration, so it must be switched on again or the zeros
	// that follow would not be counted.
	send(p, message("metercfg", 1)); // integrate again
	send(p, message("metercfg", 3)); // reset
	p.run_signal({std::vector<float>(4800, 0.f)}, 480);
	h = settled_histogram(p);
	ASSERT_NE(h, nullptr);
	bins = vector_of<int32_t>(h, "sdh_hist_data", &count);
	ASSERT_EQ(count, 361u);
	EXPECT_EQ(bins[bin], 0);
	EXPECT_EQ(bins[180], 4800); // zero sits in the middle bin
}

/* ---- bit meter ---- */

TEST(BitMeterDsp, CountsClassesExponentsAndMantissaBits)
{
	Processor p(meter_uri("BitMeter"), kRate);
	ASSERT_TRUE(p.ok());
	send(p, message("meteron"));
	const float denormal = 1e-40f;
	const float cycle[8] = {0.5f, 0.75f, -0.25f, 0.f, NAN, INFINITY, denormal, -1.5f};
	std::vector<float> x(4800);
	for (size_t i = 0; i < x.size(); ++i)
		x[i] = cycle[i % 8];
	// Each of the eight values occurs 600 times in the 4800 samples.
	const int32_t per = 4800 / 8;
	p.run_signal({x}, 480);
	const LV2_Atom_Object* s = last_object(p, "bim_stats");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(int_of(s, "bim_zero"), per);
	EXPECT_EQ(int_of(s, "bim_nan"), per);
	EXPECT_EQ(int_of(s, "bim_inf"), per);
	EXPECT_EQ(int_of(s, "bim_den"), per);
	EXPECT_EQ(int_of(s, "bim_pos"), 3 * per); // 0.5, 0.75 and the denormal
	// Minimum and maximum are magnitudes: the maximum 1.5 comes from the sample -1.5, and neither
	// zero nor infinity takes part.
	EXPECT_FLOAT_EQ((float)double_of(s, "bim_min"), denormal);
	EXPECT_DOUBLE_EQ(double_of(s, "bim_max"), 1.5);
	uint32_t count = 0;
	const int32_t* d = vector_of<int32_t>(s, "bim_data", &count);
	ASSERT_EQ(count, 584u);
	// Magnitudes in [2^k, 2^(k+1)) count at 150 + k.
	struct {
		int k;
		int32_t n;
	} exps[] = {{-1, 2 * per}, {-2, per}, {0, per}, {-32, per}, {1, 0}, {-3, 0}};
	for (const auto& e : exps)
		EXPECT_EQ(d[150 + e.k], e.n) << "2^" << e.k;
	// Mantissa bit 22 is set in 0.75 and 1.5; bit 0 in none of the normal values.
	uint32_t dbits;
	memcpy(&dbits, &denormal, 4);
	// 1e-40f has the bit pattern 71362, with bits 22 and 0 both clear, so 1200 and 0 are expected.
	// A quiet NaN has bit 22 set too, so a count of 1200 also shows that NaNs are left out.
	EXPECT_EQ(d[560 + 22], 2 * per + ((dbits >> 22) & 1) * per);
	EXPECT_EQ(d[560 + 0], (int32_t)(dbits & 1) * per);
}

TEST(BitMeterDsp, AveragingFreezeAndReset)
{
	Processor p(meter_uri("BitMeter"), kRate);
	send(p, message("meteron"));
	send(p, message("metercfg", 14)); // reports add up
	const std::vector<float> x(4800, 0.f);
	p.run_signal({x}, 480);
	send(p, message("metercfg", 2)); // freeze
	send(p, overlong_value(message("metercfg", 1))); // a malformed "run" changes nothing
	// Dropping the earlier reports makes sure that the one read next was sent while frozen: a
	// frozen meter goes on reporting its old totals.
	p.all_notified.clear();
	p.run_signal({x}, 480);
	const LV2_Atom_Object* s = last_object(p, "bim_stats");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(int_of(s, "bim_zero"), 4800) << "frozen: the second stretch is not counted";
	send(p, message("metercfg", 1)); // run
	p.all_notified.clear();
	p.run_signal({x}, 480);
	s = last_object(p, "bim_stats");
	ASSERT_NE(s, nullptr);
	// 4800 from before the freeze plus 4800 from after it, so stopping and running again does not
	// clear the totals.
	EXPECT_EQ(int_of(s, "bim_zero"), 9600);
	send(p, message("metercfg", 3)); // reset
	p.all_notified.clear();
	p.run_signal({x}, 480);
	s = last_object(p, "bim_stats");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(int_of(s, "bim_zero"), 4800);
}

/* ---- phase wheel and stereo scope ---- */

class RawStereoDsp : public ::testing::TestWithParam<const char*> {};

TEST_P(RawStereoDsp, SendsTheRateThenEachBlockOnlyWhileTheGuiIsOn)
{
	Processor p(meter_uri(GetParam()), kRate);
	ASSERT_TRUE(p.ok());
	// The two channels differ in frequency and level, so swapped channels would fail the byte
	// comparison below.
	const auto l = sine(440, kRate, 256, 0.5), r = sine(660, kRate, 256, 0.25);
	p.run({l.data(), r.data()}, 256);
	EXPECT_TRUE(p.all_notified.empty()) << "nothing before the GUI says it is on";
	send(p, message("ui_on"));
	p.run({l.data(), r.data()}, 256);
	const LV2_Atom_Object* st = last_object(p, "ui_state");
	ASSERT_NE(st, nullptr);
	const LV2_Atom* rate = property(st, "samplerate");
	ASSERT_TRUE(rate && rate->type == std_urid(LV2_ATOM__Float));
	EXPECT_EQ(((const LV2_Atom_Float*)rate)->body, 48000.f);
	const LV2_Atom_Object* raw = last_object(p, "rawstereo");
	ASSERT_NE(raw, nullptr);
	uint32_t nl = 0, nr = 0;
	const float* vl = vector_of<float>(raw, "audioleft", &nl);
	const float* vr = vector_of<float>(raw, "audioright", &nr);
	ASSERT_EQ(nl, 256u);
	ASSERT_EQ(nr, 256u);
	EXPECT_EQ(memcmp(vl, l.data(), 256 * sizeof(float)), 0);
	EXPECT_EQ(memcmp(vr, r.data(), 256 * sizeof(float)), 0);
	send(p, message("ui_off"));
	p.run({l.data(), r.data()}, 256);
	// The block run right after the switch-off is not judged; silence is required from the
	// following block on.
	p.all_notified.clear();
	p.run({l.data(), r.data()}, 256);
	EXPECT_TRUE(p.all_notified.empty()) << "nothing after the GUI said it is off";
}

INSTANTIATE_TEST_SUITE_P(Variants, RawStereoDsp, ::testing::Values("phasewheel", "stereoscope"));

/* ---- goniometer ---- */

TEST(GoniometerDsp, RingFillsOnlyWhileTheGuiIsActiveAndStopsWhenFull)
{
	Processor p(meter_uri("goniometer"), kRate);
	ASSERT_TRUE(p.ok());
	meters::GonioDspInstance* g = (meters::GonioDspInstance*)lilv_instance_get_handle(p.instance());
	// The handle is read as a struct from the shared header, so magic and version are asserted
	// before anything else in it is used.
	ASSERT_EQ(g->magic, meters::kGonioMagic);
	ASSERT_EQ(g->version, meters::kGonioVersion);
	meters::SampleRingBuffer* ring = g->ring;
	ASSERT_NE(ring, nullptr);
	// More than 1024 frames leave room for the whole 512-frame block whose contents are checked
	// below.
	ASSERT_GT(ring->length, 1024u);
	EXPECT_EQ(g->sample_rate, kRate);
	auto l = sine(440, kRate, 512, 0.5), r = sine(440, kRate, 512, 0.5);
	p.run({l.data(), r.data()}, 512);
	EXPECT_EQ(ring->write_index.load(), 0u) << "no GUI, no samples";
	g->ui_active = 1;
	l[7] = NAN; // a non-finite frame goes in as silence
	p.run({l.data(), r.data()}, 512);
	ASSERT_EQ(ring->write_index.load(), 512u);
	for (int i = 0; i < 512; ++i) {
		// A bad sample in one channel silences the frame in both, although r[7] itself is finite.
		ASSERT_EQ(ring->left[i], i == 7 ? 0.f : l[i]) << i;
		ASSERT_EQ(ring->right[i], i == 7 ? 0.f : r[i]) << i;
	}
	// Nobody reads: the ring fills up to one frame short and flags it.
	EXPECT_EQ(g->overflow, 0);
	// With nobody reading, this offers more frames than the ring can hold, whatever its length.
	const size_t blocks = ring->length / 512 + 2;
	for (size_t b = 0; b < blocks; ++b)
		p.run({l.data(), r.data()}, 512);
	EXPECT_EQ(g->overflow, 1);
	EXPECT_EQ(ring->write_index.load(), ring->length - 1);
	EXPECT_NEAR(p.get(5), 1, 0.02); // the correlation output of one signal
}

} // namespace

namespace {

// Ways a "switch on" message can arrive broken. Each is dropped whole: a
// meter that reports only while its GUI is on stays silent.
enum class Broken { ValueOverlong, BodyTooShort, NotAnObject, KeyOverlong };

std::vector<uint8_t> broken_on(LV2_URID otype, Broken how)
{
	// The message is built well formed and then damaged in one place. It takes 64 bytes: 16 for
	// the object and 24 for each of the two properties, so 128 leave room.
	std::vector<uint8_t> buf(128);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, World::get().urids().map_data());
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 1, otype);
	lv2_atom_forge_key(&forge, urid("controlkey"));
	lv2_atom_forge_int(&forge, 0);
	lv2_atom_forge_key(&forge, urid("controlval"));
	lv2_atom_forge_float(&forge, 0);
	lv2_atom_forge_pop(&forge, &f);
	LV2_Atom_Object* obj = (LV2_Atom_Object*)buf.data();
	LV2_Atom *k = nullptr, *v = nullptr;
	// Both values are located while the message is still intact, because the lookup walks by the
	// very sizes that the switch overwrites.
	lv2_atom_object_get(obj, urid("controlkey"), &k, urid("controlval"), &v, 0);
	switch (how) {
	case Broken::ValueOverlong: v->size = 4000; break;
	case Broken::KeyOverlong: k->size = 1u << 30; break;
	// Four bytes are less than the 8-byte object body, so the id and otype no longer lie within
	// the claimed size.
	case Broken::BodyTooShort: obj->atom.size = 4; break;
	case Broken::NotAnObject: obj->atom.type = std_urid(LV2_ATOM__Int); break;
	}
	return buf;
}

struct OnCase {
	bool tuner;         // in the tuner's URI space, else the meters'
	const char* plugin; // fragment
	const char* on;     // the switch-on message's object type (fragment)
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const OnCase& c, std::ostream* os) { *os << c.plugin; }


class BrokenSwitchOn : public ::testing::TestWithParam<OnCase> {};

TEST_P(BrokenSwitchOn, IsDroppedAndAWellFormedOneStillWorks)
{
	const OnCase& c = GetParam();
	Processor p(c.tuner ? tuner_uri(c.plugin) : meter_uri(c.plugin), kRate);
	ASSERT_TRUE(p.ok()) << c.plugin;
	// The type must come from the same URID map the host gives the plug-in; a number from another
	// map would not match even for the same URI.
	const LV2_URID on = World::get().urids().map((c.tuner ? tuner_uri(c.on) : meter_uri(c.on)).c_str());
	const auto tone = sine(440, kRate, 480, 0.5);
	// One instance receives all four broken messages in turn, each followed by 20 blocks (0.2 s),
	// which gives a wrongly started meter time to report.
	for (Broken how : {Broken::ValueOverlong, Broken::BodyTooShort, Broken::NotAnObject, Broken::KeyOverlong}) {
		send(p, broken_on(on, how));
		for (int b = 0; b < 20; ++b)
			p.run({tone.data(), tone.data()}, 480);
	}
	EXPECT_TRUE(p.all_notified.empty()) << c.plugin << ": nothing until a well-formed switch-on";
	for (uint32_t port = 0; port < p.port_count(); ++port)
		if (p.is_control_output(port)) {
			EXPECT_TRUE(std::isfinite(p.get(port))) << c.plugin << " port " << port;
		}
	// The good message is a bare object of the right type without any properties, so the type
	// alone has to switch the meter on.
	std::vector<uint8_t> good(64);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, World::get().urids().map_data());
	lv2_atom_forge_set_buffer(&forge, good.data(), good.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 1, on);
	lv2_atom_forge_pop(&forge, &f);
	send(p, good);
	// As many blocks as after each broken message, so the silence required above covers a span in
	// which a running meter does report.
	for (int b = 0; b < 20; ++b)
		p.run({tone.data(), tone.data()}, 480);
	EXPECT_FALSE(p.all_notified.empty()) << c.plugin;
}

INSTANTIATE_TEST_SUITE_P(Meters, BrokenSwitchOn,
                         ::testing::Values(OnCase{false, "EBUr128stereo", "meteron"}, OnCase{false, "EBUr128mono", "meteron"},
                                           OnCase{false, "SigDistHist", "meteron"}, OnCase{false, "BitMeter", "meteron"},
                                           OnCase{false, "phasewheel", "ui_on"}, OnCase{false, "stereoscope", "ui_on"},
                                           OnCase{true, "two", "#_ui_on"}));

} // namespace
