// Control messages: settings, channel description and metadata, with their
// checks, through the built plug-in.
#include "master_reader.h"
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

using namespace zephal_test;

namespace {

const double RATE = 48000.0;
const size_t LENGTH = 6144;

double level(const std::vector<float>& x)
{
	return rms(x, 2048, LENGTH);
}

// Runs a 1 kHz tone on input 10 with the given messages sent in the first
// cycle; returns the 20 outputs.
std::vector<std::vector<float>> tone_run(ZephalHost& h, const std::function<void()>& first, int input = 10)
{
	h.activate();
	return h.render(LENGTH, 1024, {{input, sine(1000.0, RATE, LENGTH)}}, [&](uint64_t at, uint32_t) {
		if (at == 0)
			first();
	});
}

TEST(SettingsMessage, OutputFormatTakesIntsAndFloatsByValue)
{
	struct Case {
		Value format;
		bool five_one;
	};
	const Case cases[] = {{Value::Int(3), true}, {Value::Float(3.0f), true}, {Value::Long(3), true},
	                      {Value::Int(5), false}, {Value::Float(5.0f), false}, {Value::Int(8), false}};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		// Ltf on 7.1.4, L on 5.1.
		auto out = tone_run(h, [&] {
			h.settings({{"OutputFormat", c.format}});
			h.metadata(0, 10, 0, 0, 1);
		});
		if (c.five_one) {
			EXPECT_GT(level(out[0]), 0.3);
			for (int k = 6; k < 12; ++k)
				EXPECT_EQ(level(out[k]), 0.0);
		} else {
			EXPECT_GT(level(out[8]), 0.3);
			EXPECT_EQ(level(out[0]), 0.0);
		}
	}
}

TEST(SettingsMessage, DownmixModeRangeAndSplit)
{
	struct Case {
		int mode;
		double aux_ls;   // a Lss object on aux Ls
	};
	// 20 = 4 + 16: a 4 (-6 dB) and b 1; 21 (low bits 5) and 48 are refused.
	const Case cases[] = {{20, 0.5}, {21, 0.70710678}, {48, 0.70710678}, {1, 1.0}};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		auto out = tone_run(h, [&] {
			h.settings({{"DownmixMode", Value::Int(c.mode)}});
			h.metadata(0, 10, 0, 0.5f, 0);
		});
		EXPECT_NEAR(level(out[18]) / level(out[4]), c.aux_ls, 1e-5) << "mode " << c.mode;
	}
}

TEST(SettingsMessage, BinauralModeNeedsAValidChannel)
{
	auto itd = [](const Properties& settings) {
		ZephalHost h;
		EXPECT_TRUE(h.ok());
		h.activate();
		auto out = h.render(LENGTH, 1024, {{10, noise(LENGTH, 4)}}, [&](uint64_t at, uint32_t) {
			if (at == 0) {
				h.settings(settings);
				h.metadata(0, 10, 0.25f, 0.5f, 0);
			}
		});
		return best_lag(out[12], out[13], 2048, LENGTH - 64, 48);
	};
	EXPECT_EQ(itd({{"Channel", Value::Int(130)}, {"BinauralRenderMode", Value::Int(2)}}), 0);
	EXPECT_EQ(itd({{"BinauralRenderMode", Value::Int(2)}}), 0);
	EXPECT_EQ(itd({{"Channel", Value::Int(10)}, {"BinauralRenderMode", Value::Int(4)}}), 0);
	EXPECT_NE(itd({{"Channel", Value::Int(10)}, {"BinauralRenderMode", Value::Int(2)}}), 0);
}

TEST(SettingsMessage, ChannelCountShapesTheMaster)
{
	struct Case {
		int count;
		uint16_t channels;
	};
	const Case cases[] = {{10, 128}, {11, 11}, {128, 128}, {129, 128}};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		h.activate();
		const std::string path = temp_path("count-" + std::to_string(c.count) + ".wav");
		h.settings({{"ChannelCount", Value::Int(c.count)}});
		h.run(256);
		ASSERT_EQ(h.export_start(path), 0);
		h.export_start_marker(0);
		h.run(256);
		h.export_stop_marker(100);
		h.run(256);
		ASSERT_EQ(h.export_stop(), 0);
		const Master m = read_master(path);
		ASSERT_TRUE(m.ok) << m.error;
		EXPECT_EQ(m.channels, c.channels) << "ChannelCount " << c.count;
		EXPECT_EQ(m.frames, 356u);
	}
}

TEST(ChannelDescriptionMessage, RetypesChannels)
{
	// Object 20 with metadata at back right overhead (Rtr), a tone on it.
	auto levels_after = [](const Properties& description) {
		ZephalHost h;
		EXPECT_TRUE(h.ok());
		auto out = tone_run(
			h,
			[&] {
				h.send("ChannelDescription", description);
				h.metadata(0, 20, 1, 1, 1);
			},
			20);
		return std::make_pair(level(out[0]), level(out[11]));
	};
	// 200 types, all bed L: only the first 128 exist; object 20 becomes a bed
	// channel and plays from L whatever its metadata says.
	auto l_rtr = levels_after({{"ChannelTypes", Value::Ints(std::vector<int32_t>(200, 0))},
	                           {"ChannelBedIds", Value::Ints(std::vector<int32_t>(200, 1))}});
	EXPECT_GT(l_rtr.first, 0.3);
	EXPECT_EQ(l_rtr.second, 0.0);
	// Float elements leave the types as they were: object 20 follows its metadata.
	l_rtr = levels_after({{"ChannelTypes", Value::Floats(std::vector<float>(128, 0.0f))},
	                      {"ChannelBedIds", Value::Ints({})}});
	EXPECT_EQ(l_rtr.first, 0.0);
	EXPECT_GT(l_rtr.second, 0.3);
	// Without both vectors the message is ignored.
	l_rtr = levels_after({{"ChannelTypes", Value::Ints(std::vector<int32_t>(128, 0))}});
	EXPECT_EQ(l_rtr.first, 0.0);
	EXPECT_GT(l_rtr.second, 0.3);
}

TEST(MetaDataMessage, RequiredPropertiesAndTypes)
{
	struct Case {
		const char* what;
		Properties props;
		bool taken;
	};
	const Properties good = {{"frame", Value::Int(0)},      {"Channel", Value::Int(10)}, {"PosX", Value::Float(0)},
	                         {"PosY", Value::Float(0)},     {"PosZ", Value::Float(0)},   {"Size", Value::Float(0)},
	                         {"Snap", Value::Bool(false)}};
	auto without = [&](const std::string& key) {
		Properties p;
		for (const auto& kv : good)
			if (kv.first != key)
				p.push_back(kv);
		return p;
	};
	auto with = [&](const std::string& key, Value v) {
		Properties p = good;
		for (auto& kv : p)
			if (kv.first == key)
				kv.second = v;
		return p;
	};
	const Case cases[] = {{"complete", good, true},
	                      {"no Snap", without("Snap"), false},
	                      {"no frame", without("frame"), false},
	                      {"float Channel", with("Channel", Value::Float(10)), false},
	                      {"int PosX", with("PosX", Value::Int(0)), false}};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		auto out = tone_run(h, [&] { h.send("MetaData", c.props); });
		// Taken: hard front left. Ignored: the object stays at the room centre.
		if (c.taken)
			EXPECT_GT(level(out[0]), 0.3) << c.what;
		else
			EXPECT_EQ(level(out[0]), 0.0) << c.what;
		EXPECT_EQ(level(out[4]) > 0.1, !c.taken) << c.what;
	}
}

// The sample at which output 0 (L) of a DC input reaches zero after a move
// from L to R at output sample `at`, minus `at`: the ramp's length.
uint32_t ramp_length(double rate, MetaOptions opt)
{
	ZephalHost::Setup setup;
	setup.rate = rate;
	ZephalHost h(setup);
	EXPECT_TRUE(h.ok());
	h.activate();
	const size_t length = 8192;
	auto out = h.render(length, 1024, {{10, std::vector<float>(length, 0.5f)}}, [&](uint64_t at, uint32_t) {
		if (at == 0)
			h.metadata(0, 10, 0, 0, 0);
		if (at == 2048)
			h.metadata(0, 10, 1, 0, 0, 0.0f, false, opt);
	});
	const size_t change = 2048 + h.block();
	EXPECT_EQ(out[0][change - 1], 0.5f);
	size_t i = change;
	while (i < length && out[0][i] != 0.0f)
		++i;
	return (uint32_t)(i - change + 1);
}

TEST(MetaDataMessage, RampLengthFollowsTheRate)
{
	MetaOptions ramp;
	ramp.elevation = 1;
	ramp.ramp = 1;
	ramp.zones = 0;
	EXPECT_EQ(ramp_length(48000.0, ramp), 250u);
	EXPECT_EQ(ramp_length(96000.0, ramp), 500u);
	ramp.ramp = 0;
	EXPECT_EQ(ramp_length(48000.0, ramp), 1u);
}

TEST(MetaDataMessage, AbsentOptionalFieldsTakeInitialValues)
{
	// The first record (slot 0) disables elevation, ramps and excludes the
	// tops; the next record in the same slot carries none of the optional
	// fields and must not inherit them: it plays overhead at once.
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	const size_t length = 8192;
	MetaOptions first;
	first.elevation = 0;
	first.ramp = 1;
	first.zones = 4;
	auto out = h.render(length, 1024, {{10, std::vector<float>(length, 0.5f)}}, [&](uint64_t at, uint32_t) {
		if (at == 0)
			h.metadata(0, 10, 0, 0, 1, 0.0f, false, first);
		if (at == 4096)
			h.metadata(0, 10, 0, 0, 1);
	});
	EXPECT_EQ(out[0][4096 + 511], 0.5f) << "elevation off: heard from L";
	EXPECT_EQ(out[8][4096 + 511], 0.0f);
	EXPECT_EQ(out[0][4096 + 512], 0.0f) << "no ramp left over";
	EXPECT_EQ(out[8][4096 + 512], 0.5f) << "elevation and tops back";
}

TEST(MetaDataMessage, NegativeFrameDoesNotStallLaterRecords)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	const size_t length = 8192;
	auto out = h.render(length, 1024, {{10, std::vector<float>(length, 0.5f)}}, [&](uint64_t at, uint32_t) {
		if (at == 0)
			h.metadata(-100, 10, 0, 0, 0);
		if (at == 2048)
			h.metadata(0, 10, 1, 0, 0);
	});
	EXPECT_EQ(out[0][600], 0.5f);
	EXPECT_EQ(out[1][2048 + 512], 0.5f);
}

TEST(MetaDataMessage, AtMost511RecordsPerCycle)
{
	// 600 distinct records of one object in one exported cycle: 511 reach
	// the master, the rest are lost.
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	const std::string path = temp_path("records.wav");
	h.settings({{"ChannelCount", Value::Int(11)}});
	h.run(1024);
	ASSERT_EQ(h.export_start(path), 0);
	h.export_start_marker(0);
	h.run(1024);
	h.clear_log();
	for (int i = 0; i < 600; ++i)
		h.metadata(i, 10, (float)i / 600.0f, 0, 0);
	h.run(1024);
	h.export_stop_marker(10);
	h.run(1024);
	ASSERT_EQ(h.export_stop(), 0);
	const Master m = read_master(path);
	ASSERT_TRUE(m.ok) << m.error;
	const admstore::AdmObject* o = m.object(10);
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(o->blocks.size(), 511u);
}

} // namespace
