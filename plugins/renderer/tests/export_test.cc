// The ADM master export through the built plug-in: a whole session read
// back with our reader and libsndfile, the state machine of the markers and
// the export interface, and the faults it must not have.
#include "master_reader.h"
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>

using namespace zephal_test;

namespace {

const uint32_t RATE = 48000;
const float QUANTUM = 1.0f / 8388608.0f;   // one step of 24 bits

TEST(Export, TenSecondSessionWithThreeObjects)
{
	const uint64_t length = 10 * RATE;
	const uint32_t cycle = 1024;
	std::map<int, std::vector<float>> in;
	in[0] = noise(length + cycle, 1, 0.25f);
	in[10] = sine(220.0, RATE, length + cycle, 0.5);
	in[11] = sine(330.0, RATE, length + cycle, 0.4);
	in[12] = noise(length + cycle, 2, 0.3f);
	struct Place {
		int channel;
		float x, y, z;
	};
	const Place places[] = {{10, 0.0f, 0.0f, 0.0f}, {11, 1.0f, 0.25f, 0.5f}, {12, 0.5f, 1.0f, 1.0f}};

	ZephalHost h;
	ASSERT_TRUE(h.ok());
	h.activate();
	const std::string path = temp_path("session.wav");
	// Bed (10 channels) and the three objects.
	h.settings({{"ChannelCount", Value::Int(13)}});
	h.run(cycle);
	const float start = 3600.0f, ffoa = 3601.5f, fps = 25.0f;
	ASSERT_EQ(h.export_start(path, "", &start, &ffoa, &fps), 0);
	// The session: the export starts at the cycle's start and stops after
	// exactly ten seconds; object 12 moves at five seconds.
	uint64_t exported = 0;
	h.render(length + cycle, cycle, in, [&](uint64_t at, uint32_t n) {
		if (at == 0)
			h.export_start_marker(0);
		for (const Place& p : places)
			h.metadata(0, p.channel, p.x, p.channel == 12 && at > 5 * RATE ? 0.25f : p.y, p.z, 0.0f, false, {1, 0, 0});
		if (at <= 5 * RATE && 5 * RATE < at + n)
			h.metadata((int32_t)(5 * RATE - at), 12, 0.5f, 0.25f, 1.0f, 0.0f, false, {1, 0, 0});
		if (exported < length && exported + n >= length)
			h.export_stop_marker((int32_t)(length - exported));
		exported += n;
	});
	ASSERT_EQ(h.export_stop(), 0);
	ASSERT_TRUE(file_exists(path));

	const Master m = read_master(path);
	ASSERT_TRUE(m.ok) << m.error;
	EXPECT_EQ(m.rate, RATE);
	EXPECT_EQ(m.channels, 13u);
	ASSERT_EQ(m.frames, length);
	EXPECT_FALSE(m.is_64bit);
	const std::vector<std::string> chunks = {"JUNK", "fmt ", "bext", "data", "chna", "axml", "pxmd"};
	EXPECT_EQ(m.chunk_ids, chunks);
	// The master holds the inputs themselves, to 24 bits.
	for (int c : {0, 10, 11, 12})
		for (uint64_t i = 0; i < length; ++i)
			ASSERT_NEAR(m.audio[c][i], in[c][i], QUANTUM) << "channel " << c << " frame " << i;
	for (uint64_t i = 0; i < length; ++i)
		ASSERT_EQ(m.audio[5][i], 0.0f);

	// ADM: the bed and the three objects with their places.
	ASSERT_EQ(m.adm.objects.size(), 4u);
	EXPECT_EQ(m.adm.objects[0].kind, admstore::AdmObject::BED);
	EXPECT_EQ(m.adm.objects[0].tracks.size(), 10u);
	const std::vector<uint8_t> codes = {0, 1, 2, 3, 6, 7, 8, 9, 12, 13};
	EXPECT_EQ(m.adm.objects[0].codes, codes);
	for (const Place& p : places) {
		const admstore::AdmObject* o = m.object((uint16_t)p.channel);
		ASSERT_NE(o, nullptr) << p.channel;
		EXPECT_EQ(o->name, "Object " + std::to_string(p.channel));
		ASSERT_EQ(o->tracks, std::vector<uint16_t>{(uint16_t)p.channel});
		ASSERT_EQ(o->blocks.size(), p.channel == 12 ? 2u : 1u) << p.channel;
		EXPECT_EQ(o->blocks[0].time, 0u);
		EXPECT_NEAR(o->blocks[0].x, p.x, 1e-6);
		EXPECT_NEAR(o->blocks[0].y, p.y, 1e-6);
		EXPECT_NEAR(o->blocks[0].z, p.z, 1e-6);
	}
	const admstore::AdmObject* moving = m.object(12);
	EXPECT_EQ(moving->blocks[1].time, 5u * RATE);
	EXPECT_NEAR(moving->blocks[1].y, 0.25f, 1e-6);
	EXPECT_EQ(m.adm.length, length);
	EXPECT_NEAR(m.adm.start, 3600.0, 1e-5);

	// Content information and bext.
	EXPECT_STREQ(m.settings.content.tool_name, "Oskerl Praxel");
	EXPECT_EQ(m.settings.content.tool_version[0], 10);
	EXPECT_EQ(m.settings.content.tool_version[1], 1);
	EXPECT_EQ(m.settings.content.frame_rate, 3);
	EXPECT_EQ(m.settings.content.first_frame_of_action, 3601.5);
	ASSERT_EQ(m.bext.size(), 602u);
	EXPECT_EQ(std::string((const char*)&m.bext[256], 13), "Oskerl Praxel");
	uint32_t time_ref;
	std::memcpy(&time_ref, &m.bext[338], 4);
	EXPECT_EQ(time_ref, 3600u * RATE);

	// libsndfile reads the same file.
	SF_INFO info;
	std::memset(&info, 0, sizeof info);
	SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
	ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
	EXPECT_EQ(info.channels, 13);
	EXPECT_EQ(info.samplerate, (int)RATE);
	EXPECT_EQ(info.frames, (sf_count_t)length);
	EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
	std::vector<float> frames(4096 * 13);
	ASSERT_EQ(sf_readf_float(sf, frames.data(), 4096), 4096);
	for (int i = 0; i < 4096; ++i)
		ASSERT_NEAR(frames[i * 13 + 10], in[10][i], QUANTUM);
	sf_close(sf);
}

// A master of n frames from cycles of `cycle` samples: ExportStart in the
// first cycle, ExportStop in the last.
struct Scripted {
	ZephalHost host;
	std::string path;

	explicit Scripted(const std::string& name) : path(temp_path(name))
	{
		EXPECT_TRUE(host.ok());
		host.activate();
		host.settings({{"ChannelCount", Value::Int(11)}});
		host.run(256);
	}
	void cycles(int count, uint32_t n = 256)
	{
		for (int i = 0; i < count; ++i)
			host.run(n, {{10, std::vector<float>(n, 0.25f)}});
	}
	// A whole export: start, `count` cycles from the start marker, a cycle
	// with the stop marker at `stop_at`, stop; gives stop's result.
	int whole_export(int count, int32_t stop_at, const float* fps = nullptr)
	{
		EXPECT_EQ(host.export_start(path, "", nullptr, nullptr, fps), 0);
		host.export_start_marker(0);
		cycles(count);
		host.export_stop_marker(stop_at);
		cycles(1);
		return host.export_stop();
	}
};

TEST(ExportInterface, SecondStartIsRefused)
{
	Scripted s("twice.wav");
	ASSERT_EQ(s.host.export_start(s.path), 0);
	EXPECT_EQ(s.host.export_start(temp_path("twice-2.wav")), -1);
	EXPECT_FALSE(file_exists(temp_path("twice-2.wav")));
}

TEST(ExportInterface, StopWithoutStart)
{
	Scripted s("never.wav");
	s.host.clear_log();
	EXPECT_EQ(s.host.export_stop(), -1);
	EXPECT_TRUE(s.host.log().empty());
}

TEST(ExportInterface, FiveCyclesAndAHundredSamples)
{
	Scripted s("five.wav");
	EXPECT_EQ(s.whole_export(5, 100), 0);
	const Master m = read_master(s.path);
	ASSERT_TRUE(m.ok) << m.error;
	EXPECT_EQ(m.frames, 5u * 256 + 100);
	EXPECT_EQ(m.audio[10][0], 0.25f);
}

TEST(ExportInterface, NothingWrittenDeletesTheFile)
{
	Scripted s("empty.wav");
	ASSERT_EQ(s.host.export_start(s.path), 0);
	s.cycles(3);
	EXPECT_EQ(s.host.export_stop(), -1);
	EXPECT_TRUE(s.host.logged("zephal.lv2 - No data was written to ADM/BWF file.\n"));
	EXPECT_FALSE(file_exists(s.path));

	// The same after a whole export: its samples do not count for the next.
	ASSERT_EQ(s.whole_export(2, 10), 0);
	s.host.clear_log();
	ASSERT_EQ(s.host.export_start(s.path), 0);
	s.cycles(3);
	EXPECT_EQ(s.host.export_stop(), -1);
	EXPECT_TRUE(s.host.logged("zephal.lv2 - No data was written to ADM/BWF file.\n"));
	EXPECT_FALSE(file_exists(s.path));
}

TEST(ExportInterface, AbortedExportIsDeletedAndReportedAsFailure)
{
	Scripted s("aborted.wav");
	ASSERT_EQ(s.host.export_start(s.path), 0);
	s.host.export_start_marker(0);
	s.cycles(4);
	EXPECT_EQ(s.host.export_stop(), -1) << "a deleted master is a failed export";
	EXPECT_TRUE(s.host.logged("zephal.lv2 - ADM/BWF export was aborted mid export.\n"));
	EXPECT_FALSE(file_exists(s.path));
	// The next export starts from a clean state.
	EXPECT_EQ(s.whole_export(1, 10), 0);
	EXPECT_EQ(read_master(s.path).frames, 266u);
}

TEST(ExportInterface, MarkerChecks)
{
	{
		// A start at the cycle's length is refused.
		Scripted s("late-start.wav");
		ASSERT_EQ(s.host.export_start(s.path), 0);
		s.host.export_start_marker(256);
		s.cycles(2);
		EXPECT_TRUE(s.host.logged("zephal.lv2 - invalid export start position"));
		EXPECT_EQ(s.host.export_stop(), -1);
		EXPECT_TRUE(s.host.logged("zephal.lv2 - No data was written to ADM/BWF file.\n"));
	}
	{
		// A second start while running is ignored; negative frames clamp.
		Scripted s("markers.wav");
		ASSERT_EQ(s.host.export_start(s.path), 0);
		s.host.export_start_marker(-40);
		s.cycles(2);
		s.host.export_start_marker(100);
		s.cycles(1);
		s.host.export_stop_marker(5000);   // beyond the cycle: the cycle's samples
		s.cycles(1);
		EXPECT_EQ(s.host.export_stop(), 0);
		EXPECT_EQ(read_master(s.path).frames, 4u * 256);
	}
	{
		// A start and a stop marker in one cycle; a stop at 0 ends at once.
		Scripted s("one-cycle.wav");
		ASSERT_EQ(s.host.export_start(s.path), 0);
		s.host.export_start_marker(56);
		s.host.export_stop_marker(100);
		s.cycles(1);
		EXPECT_EQ(s.host.export_stop(), 0);
		EXPECT_EQ(read_master(s.path).frames, 100u);

		EXPECT_EQ(s.whole_export(1, -3), 0);
		EXPECT_EQ(read_master(s.path).frames, 256u);
	}
}

TEST(ExportInterface, MetadataTimesCountFromTheExportStart)
{
	Scripted s("times.wav");
	ASSERT_EQ(s.host.export_start(s.path), 0);
	// Pending records from before the start marker within the cycle are
	// dropped, those after it kept with times from the start.
	s.host.metadata(10, 10, 0.9f, 0, 0);
	s.host.export_start_marker(50);
	s.host.metadata(80, 10, 0.1f, 0, 0);
	s.cycles(1);
	s.host.metadata(20, 10, 0.3f, 0, 0);
	s.cycles(1);
	s.host.export_stop_marker(30);
	s.cycles(1);
	ASSERT_EQ(s.host.export_stop(), 0);
	const Master m = read_master(s.path);
	ASSERT_TRUE(m.ok) << m.error;
	const admstore::AdmObject* o = m.object(10);
	ASSERT_NE(o, nullptr);
	ASSERT_EQ(o->blocks.size(), 2u);
	EXPECT_NEAR(o->blocks[0].x, 0.1f, 1e-6);
	EXPECT_EQ(o->blocks[1].time, 206u + 20u);
	EXPECT_NEAR(o->blocks[1].x, 0.3f, 1e-6);
}

TEST(ExportInterface, FrameRateCodes)
{
	struct Case {
		float fps;
		uint8_t code;
	};
	const Case cases[] = {{25.0f, 3}, {23.976f, 1}, {29.97f, 4}, {24.0f, 2}, {30.0f, 6}};
	Scripted s("fps.wav");
	auto export_with = [&](const float* fps) {
		EXPECT_EQ(s.whole_export(1, 10, fps), 0);
		return read_master(s.path).settings.content.frame_rate;
	};
	for (const Case& c : cases)
		EXPECT_EQ(export_with(&c.fps), c.code) << c.fps;
	const float pal = 25.0f;
	export_with(&pal);
	EXPECT_EQ(export_with(nullptr), 3) << "without the option the previous code stays";
}

TEST(ExportInterface, ReferenceMasterGivesLayoutAndSettings)
{
	// A 64-channel reference written by the kit with settings of its own.
	const std::string ref = temp_path("reference.wav");
	{
		sk_system* sys = nullptr;
		ASSERT_EQ(sk_system_create(&sys), 0);
		ASSERT_EQ(sk_register_admbwf(sys), 0);
		std::vector<kit_channel_desc> table(64);
		for (uint16_t i = 0; i < 64; ++i)
			table[i] = kit_channel_desc{(uint16_t)(63 - i), (uint8_t)(i < 6 ? i : (int)KIT_CHANNEL_OBJECT), 0,
			                            (uint16_t)(i < 6 ? 3 : 500 + i)};
		sk_master_desc d{};
		d.type = SK_MASTER_ADMBWF;
		d.sample_rate = RATE;
		d.format = SK_FORMAT_PCM24;
		d.channel_count = 64;
		d.channels = table.data();
		sk_master* m = nullptr;
		ASSERT_EQ(sk_master_create(sys, ref.c_str(), SK_MODE_CREATE, &d, &m), 0);
		sk_content_info info = *sk_content_info_of(m);
		info.frame_rate = 2;
		info.content_start = 12.5;
		ASSERT_EQ(sk_set_content_info(m, &info), 0);
		ASSERT_EQ(sk_set_channel_trim(m, 7, -4.5f), 0);
		ASSERT_EQ(sk_set_channel_group(m, 9, 77), 0);
		ASSERT_EQ(sk_set_indexed_setting(m, 8, 1234), 0);
		std::vector<float> silence(16, 0.0f);
		std::vector<const float*> ptrs(128, silence.data());
		ASSERT_EQ(sk_write(m, ptrs.data(), 0, 16, nullptr, 0), 0);
		ASSERT_EQ(sk_close(m), 0);
		sk_system_destroy(sys);
	}
	Scripted s("from-reference.wav");
	s.host.settings({{"ChannelCount", Value::Int(128)}});
	s.cycles(1);
	testing::internal::CaptureStdout();
	ASSERT_EQ(s.host.export_start(s.path, ref), 0);
	std::fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), " ! Atmos Export Reference Channel Count Mismatch\n");
	s.host.export_start_marker(0);
	s.cycles(1);
	s.host.export_stop_marker(10);
	s.cycles(1);
	ASSERT_EQ(s.host.export_stop(), 0);
	const Master m = read_master(s.path);
	ASSERT_TRUE(m.ok) << m.error;
	ASSERT_EQ(m.channels, 64u);
	EXPECT_EQ(m.settings.channels[0].channel_index, 63u);
	EXPECT_EQ(m.settings.channels[2].type, 2u);
	EXPECT_EQ(m.settings.channels[10].id, 510u);
	EXPECT_EQ(m.settings.content.frame_rate, 2) << "the reference's content information";
	EXPECT_EQ(m.settings.content.content_start, 12.5);
	EXPECT_STREQ(m.settings.content.tool_name, "Oskerl Praxel");
	EXPECT_TRUE(m.settings.has_trim[7]);
	EXPECT_EQ(m.settings.trim[7], -4.5f);
	EXPECT_TRUE(m.settings.has_group[9]);
	EXPECT_EQ(m.settings.group[9], 77u);
	EXPECT_FALSE(m.settings.has_trim[8]);
	EXPECT_TRUE(m.settings.has_indexed[8]);
	EXPECT_EQ(m.settings.indexed[8], 1234u);
	// Master channel k plays input channels[k].channel_index.
	EXPECT_EQ(m.audio[53][0], 0.25f) << "input 10 lands on master channel 53";
}

TEST(ExportInterface, FailedCreationLeavesTheExportFree)
{
	Scripted s("after-failure.wav");
	EXPECT_EQ(s.host.export_start(temp_path("no-such-folder/master.wav")), -1);
	EXPECT_TRUE(s.host.logged("zephal.lv2 - error creating print master: File error\n"));
	EXPECT_EQ(s.host.export_start(s.path), 0);
}

TEST(ExportInterface, StartMarkerWithoutMasterResetsAndIdles)
{
	Scripted s("no-master.wav");
	const std::vector<float> dc(256, 0.5f);
	s.host.run(256, {{0, dc}});
	s.host.run(256, {{0, dc}});
	s.host.clear_log();
	s.host.export_start_marker(0);
	s.host.run(256, {{0, dc}});
	// The reset cleared the block that was playing out.
	EXPECT_EQ(s.host.out(0)[0], 0.0f);
	EXPECT_TRUE(s.host.log().empty());
	s.host.export_stop_marker(10);   // not Running: ignored
	s.host.run(256, {{0, dc}});
	s.host.run(256, {{0, dc}});
	EXPECT_EQ(s.host.out(0)[0], 0.5f);
}

TEST(ExportInterface, CleanupDuringExportRemovesTheFile)
{
	auto s = std::make_unique<Scripted>("cleanup.wav");
	const std::string path = s->path;
	ASSERT_EQ(s->host.export_start(path), 0);
	s->host.export_start_marker(0);
	s->cycles(3);
	ASSERT_TRUE(file_exists(path));
	s->host.cleanup();
	EXPECT_FALSE(file_exists(path));
	s.reset();
	// The storage and renderer systems are free again. An export that its
	// markers completed is kept by a clean-up that comes before the stop
	// (and after the host's deactivation, which resets the cycle).
	Scripted next("after-cleanup.wav");
	ASSERT_EQ(next.host.export_start(next.path), 0);
	next.host.export_start_marker(0);
	next.cycles(2);
	next.host.export_stop_marker(20);
	next.cycles(1);
	next.host.cleanup();
	const Master m = read_master(next.path);
	ASSERT_TRUE(m.ok) << m.error;
	EXPECT_EQ(m.frames, 2u * 256 + 20);
}

} // namespace
