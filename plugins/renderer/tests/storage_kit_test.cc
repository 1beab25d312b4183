// The storage kit on its own: the 64-bit file form, the ADM text and its
// reading, the checks of master creation and masters of other tools.
#include "admstore/admstore.h"
#include "admstore/adm_document.h"
#include "admstore/bw64_reader.h"
#include "admstore/bw64_writer.h"
#include "master_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>

using namespace zephal_test;
using admstore::AdmBlock;
using admstore::AdmDocument;
using admstore::AdmObject;

namespace {

// Packs each sample as three bytes, lowest first, dropping the top byte: 4194304 (0x400000)
// becomes 00 00 40 and -1 becomes FF FF FF. Values must fit 24 signed bits to survive.
std::vector<uint8_t> pcm24(const std::vector<int32_t>& samples)
{
	std::vector<uint8_t> b;
	for (int32_t s : samples) {
		b.push_back((uint8_t)s);
		b.push_back((uint8_t)(s >> 8));
		b.push_back((uint8_t)(s >> 16));
	}
	return b;
}

TEST(Bw64File, SixtyFourBitFormReadsBack)
{
	const std::string path = temp_path("ds64.wav");
	admstore::Bw64Writer w;
	ASSERT_TRUE(w.open(path, 48000, 2));
	// Eight samples over two channels make the four frames expected below. They include both ends
	// of the 24-bit range and the sign change around zero.
	const std::vector<int32_t> samples = {1, -1, 4194304, -4194304, 8388607, -8388608, 0, 123};
	ASSERT_TRUE(w.append(pcm24(samples).data(), samples.size() * 3));
	admstore::TrailingChunk extra;
	std::memcpy(extra.id, "axml", 4);
	// Five bytes, an odd length: RIFF pads such a chunk to an even size, and the pad byte must not
	// appear in the data read back.
	extra.data = {'<', 'a', '/', '>', '\n'};
	// The last argument asks for the 64-bit form, which 24 bytes of audio would not need for their
	// size.
	ASSERT_TRUE(w.finish(admstore::BextInfo(), {extra}, true));

	admstore::Bw64Reader r;
	ASSERT_TRUE(r.open(path)) << r.error();
	EXPECT_TRUE(r.is_64bit());
	EXPECT_EQ(r.frames(), 4u);
	EXPECT_EQ(r.chunk("axml"), extra.data);
	std::vector<float> f(8);
	ASSERT_EQ(r.read(f.data(), 4), 4u);
	// Exact equality holds because a 24-bit integer fits a float's mantissa and 8388608 is a power
	// of two: -8388608 gives -1.0, 4194304 gives 0.5.
	for (size_t i = 0; i < samples.size(); ++i)
		EXPECT_EQ(f[i], (float)samples[i] / 8388608.0f);

	// libsndfile serves as a second, independent reader. It wants the info struct zeroed before a
	// file is opened for reading.
	SF_INFO info;
	std::memset(&info, 0, sizeof info);
	SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
	ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
	EXPECT_EQ(info.frames, 4);
	EXPECT_EQ(info.channels, 2);
	std::vector<int> ints(8);
	EXPECT_EQ(sf_readf_int(sf, ints.data(), 4), 4);
	// libsndfile scales 24-bit samples to the full int range, a shift of 8 bits, hence the 256.
	// Index 4 is the left sample of the third frame.
	EXPECT_EQ(ints[4], 8388607 * 256);
	sf_close(sf);
}

TEST(AdmText, ObjectBlocksRoundTrip)
{
	AdmDocument doc;
	// The angle brackets, ampersand and quotes have to be escaped in the XML and restored by the
	// parser.
	doc.programme_name = "Mix <1> & \"final\"";
	doc.rate = 96000;
	doc.length = 96000 * 3;
	doc.start = 10.0;
	doc.track_count = 4;
	AdmObject bed;
	bed.kind = AdmObject::BED;
	bed.name = "Bed 0";
	bed.tracks = {0, 1, 2};
	bed.codes = {KIT_BED_L, KIT_BED_LFE, KIT_BED_RTR};
	doc.objects.push_back(bed);
	AdmObject o;
	o.kind = AdmObject::OBJECT;
	o.id = 42;
	o.name = "Object 42";
	o.tracks = {3};
	// The zone value doubles as the step number, so each block differs from its neighbours and a
	// mixed-up block shows.
	for (uint8_t zones = 0; zones < 6; ++zones) {
		AdmBlock b;
		// Times rise through 0, 33334, 66667, 100000 and so on, and stay inside the 288000-sample
		// programme. Most are no round decimal fraction of a second at 96000 Hz, so the parser
		// must round back to the right sample.
		b.time = zones * 33333u + (zones ? 1 : 0);
		b.x = 0.125f * zones;
		b.y = 1.0f - 0.1f * zones;
		b.z = 0.2f * zones;
		b.size_x = 0.05f * zones;
		b.size_y = 0.1f;
		b.size_z = 0.3f;
		b.gain = zones == 3 ? 0.5f : 1.0f;
		b.ramp = 500u * zones;
		b.snap = zones % 2;
		b.zones = zones;
		o.blocks.push_back(b);
	}
	doc.objects.push_back(o);

	const std::string xml = doc.axml();
	const std::vector<uint8_t> chna = doc.chna();
	AdmDocument back;
	std::string error;
	// The parser needs the rate to turn time text back into samples, so it gets the rate the
	// document was written with.
	ASSERT_TRUE(back.parse(std::vector<uint8_t>(xml.begin(), xml.end()), chna, 96000, &error)) << error;
	EXPECT_EQ(back.programme_name, doc.programme_name);
	EXPECT_NEAR(back.start, 10.0, 1e-6);
	ASSERT_EQ(back.objects.size(), 2u);
	EXPECT_EQ(back.objects[0].kind, AdmObject::BED);
	EXPECT_EQ(back.objects[0].tracks, bed.tracks);
	EXPECT_EQ(back.objects[0].codes, bed.codes);
	const AdmObject& r = back.objects[1];
	EXPECT_EQ(r.id, 42u);
	EXPECT_EQ(r.tracks, o.tracks);
	ASSERT_EQ(r.blocks.size(), o.blocks.size());
	// Times, ramps, snap and zones must match exactly; positions, sizes and gain pass through
	// decimal text and get a tolerance.
	for (size_t i = 0; i < o.blocks.size(); ++i) {
		const AdmBlock &a = o.blocks[i], &b = r.blocks[i];
		EXPECT_EQ(b.time, a.time) << i;
		EXPECT_NEAR(b.x, a.x, 1e-6) << i;
		EXPECT_NEAR(b.y, a.y, 1e-6) << i;
		EXPECT_NEAR(b.z, a.z, 1e-6) << i;
		EXPECT_NEAR(b.size_x, a.size_x, 1e-6) << i;
		EXPECT_NEAR(b.size_y, a.size_y, 1e-6) << i;
		EXPECT_NEAR(b.size_z, a.size_z, 1e-6) << i;
		EXPECT_NEAR(b.gain, a.gain, 1e-6) << i;
		EXPECT_EQ(b.ramp, a.ramp) << i;
		EXPECT_EQ(b.snap, a.snap) << i;
		EXPECT_EQ(b.zones, a.zones) << i;
	}
}

TEST(AdmText, TimesToTheSample)
{
	// Five decimals just suffice at 96000 Hz: a rounding error of up to 0.000005 s is 0.48 of a
	// sample, so the nearest sample is still the right one. The step of 37 shares no factor with
	// either rate, which varies the fractions tried.
	for (uint32_t rate : {48000u, 96000u})
		for (uint64_t n = 0; n < 3ull * rate; n += 37) {
			uint64_t back = 0;
			ASSERT_TRUE(AdmDocument::parse_time(AdmDocument::time_text(n, rate), rate, &back));
			ASSERT_EQ(back, n) << AdmDocument::time_text(n, rate);
		}
	// 3723 seconds are 1 h 2 min 3 s, and 24000 samples add half a second.
	EXPECT_EQ(AdmDocument::time_text(48000 * 3723 + 24000, 48000), "01:02:03.50000");
	uint64_t s = 0;
	// In this form the fraction is a sample count over a rate: 24000 / 48000 is 0.5 s, so 1.5 s
	// gives 72000 samples.
	ASSERT_TRUE(AdmDocument::parse_time("00:00:01.24000S48000", 48000, &s));
	EXPECT_EQ(s, 72000u);
	EXPECT_FALSE(AdmDocument::parse_time("1.5", 48000, &s));
}

TEST(AdmText, MalformedDocumentsAreRefused)
{
	AdmDocument doc;
	std::string error;
	const std::string broken = "<ebuCoreMain><audioObject";
	EXPECT_FALSE(doc.parse(std::vector<uint8_t>(broken.begin(), broken.end()), {}, 48000, &error));
	// This text is well-formed XML, but it refers to a pack that is defined nowhere in it, so the
	// refusal has to come from resolving references, and the error must say so.
	const std::string dangling =
		"<audioFormatExtended><audioObject audioObjectID=\"AO_1001\" audioObjectName=\"x\">"
		"<audioPackFormatIDRef>AP_00031009</audioPackFormatIDRef></audioObject></audioFormatExtended>";
	EXPECT_FALSE(doc.parse(std::vector<uint8_t>(dangling.begin(), dangling.end()), {}, 48000, &error));
	EXPECT_NE(error.find("pack"), std::string::npos);
}

// Owns a storage system for one scope. With registered false the ADM master type stays unknown to
// it, which creation must then report.
struct Kit {
	sk_system* sys = nullptr;
	Kit(bool registered = true)
	{
		sk_system_create(&sys);
		if (registered)
			sk_register_admbwf(sys);
	}
	~Kit() { sk_system_destroy(sys); }
};

TEST(MasterCreation, RefusesWhatItCannotWrite)
{
	std::vector<kit_channel_desc> table(12);
	for (uint16_t i = 0; i < 12; ++i)
		table[i] = kit_channel_desc{i, KIT_CHANNEL_OBJECT, 0, i};
	struct Case {
		const char* what;
		std::function<void(sk_master_desc&, std::vector<kit_channel_desc>&)> change;
		bool registered;
		kit_status status;
	};
	// Each case makes one change to a valid setup, so the status can only come from that change.
	// Index 128 is the first past the 128 channels, and "index twice" gives entry 3 the index
	// entry 4 already has.
	const Case cases[] = {
		{"good", [](sk_master_desc&, std::vector<kit_channel_desc>&) {}, true, SK_SUCCESS},
		{"not registered", [](sk_master_desc&, std::vector<kit_channel_desc>&) {}, false, SK_UNSUPPORTED_MASTER_TYPE},
		{"type 2", [](sk_master_desc& d, std::vector<kit_channel_desc>&) { d.type = 2; }, true, SK_UNSUPPORTED_MASTER_TYPE},
		{"format 1", [](sk_master_desc& d, std::vector<kit_channel_desc>&) { d.format = 1; }, true, SK_UNSUPPORTED_SAMPLE_FORMAT},
		{"44.1 kHz", [](sk_master_desc& d, std::vector<kit_channel_desc>&) { d.sample_rate = 44100; }, true, SK_UNSUPPORTED_SAMPLE_RATE},
		{"index 128", [](sk_master_desc&, std::vector<kit_channel_desc>& t) { t[3].channel_index = 128; }, true, SK_CHANNEL_OUT_OF_RANGE},
		{"type 40", [](sk_master_desc&, std::vector<kit_channel_desc>& t) { t[3].type = 40; }, true, SK_UNSUPPORTED_CHANNEL_TYPE},
		{"index twice", [](sk_master_desc&, std::vector<kit_channel_desc>& t) { t[3].channel_index = 4; }, true, SK_INVALID_CHANNEL_DESC},
		{"no channels", [](sk_master_desc& d, std::vector<kit_channel_desc>&) { d.channel_count = 0; }, true, SK_INVALID_ARGUMENT},
	};
	for (const Case& c : cases) {
		Kit kit(c.registered);
		// A fresh copy for each case keeps one case's edit out of the next.
		std::vector<kit_channel_desc> t = table;
		sk_master_desc d{};
		d.type = SK_MASTER_ADMBWF;
		d.sample_rate = 48000;
		d.format = SK_FORMAT_PCM24;
		d.channel_count = 12;
		c.change(d, t);
		// Set after the change, so the pointer stays right even if a change resizes the vector.
		d.channels = t.data();
		const std::string path = temp_path(std::string("create-") + c.what + ".wav");
		sk_master* m = nullptr;
		EXPECT_EQ(sk_master_create(kit.sys, path.c_str(), SK_MODE_CREATE, &d, &m), c.status) << c.what;
		if (m)
			sk_close(m);
		// A refused creation must leave no file behind. The case name in the path keeps one case's
		// file from being taken for another's.
		EXPECT_EQ(file_exists(path), c.status == SK_SUCCESS) << c.what;
	}
	EXPECT_STREQ(sk_status_text(0), "Success");
	EXPECT_STREQ(sk_status_text(18), "Invalid composition");
	EXPECT_STREQ(sk_status_text(19), "Unknown");
}

TEST(MasterOpening, LayoutOfAnotherToolsMasterComesFromItsAdm)
{
	// A master with only the standard chunks: a 2-channel bed (L, LFE) and one object.
	AdmDocument doc;
	doc.rate = 48000;
	doc.length = 2;
	doc.track_count = 3;
	AdmObject bed;
	bed.kind = AdmObject::BED;
	bed.tracks = {0, 1};
	bed.codes = {KIT_BED_L, KIT_BED_LFE};
	AdmObject obj;
	// No id is set here; the 9 expected on opening appears only in this name.
	obj.name = "Object 9";
	obj.tracks = {2};
	obj.blocks = {AdmBlock()};
	doc.objects = {bed, obj};
	const std::string path = temp_path("foreign.wav");
	admstore::Bw64Writer w;
	ASSERT_TRUE(w.open(path, 48000, 3));
	// Two frames of three channels at three bytes each, all silent.
	const std::vector<uint8_t> audio(2 * 3 * 3, 0);
	ASSERT_TRUE(w.append(audio.data(), audio.size()));
	// With no pxmd chunk there are no kept settings, so the layout must come from chna and axml,
	// and the trim and setting lookups below return null.
	std::vector<admstore::TrailingChunk> chunks(2);
	std::memcpy(chunks[0].id, "chna", 4);
	chunks[0].data = doc.chna();
	std::memcpy(chunks[1].id, "axml", 4);
	const std::string xml = doc.axml();
	chunks[1].data.assign(xml.begin(), xml.end());
	ASSERT_TRUE(w.finish(admstore::BextInfo(), chunks));

	Kit kit;
	sk_master* m = nullptr;
	const sk_master_desc* d = nullptr;
	ASSERT_EQ(sk_master_open(kit.sys, path.c_str(), SK_MODE_READ, nullptr, &m, &d), SK_SUCCESS);
	ASSERT_EQ(d->channel_count, 3u);
	EXPECT_EQ(d->type, SK_MASTER_ADMBWF);
	EXPECT_EQ(d->channels[0].type, KIT_BED_L);
	EXPECT_EQ(d->channels[1].type, KIT_BED_LFE);
	EXPECT_EQ(d->channels[2].type, KIT_CHANNEL_OBJECT);
	EXPECT_EQ(d->channels[2].id, 9u);
	EXPECT_EQ(sk_channel_trim(m, 0), nullptr);
	EXPECT_EQ(sk_indexed_setting(m, 0), nullptr);
	EXPECT_EQ(sk_close(m), SK_SUCCESS);

	// Not a wave file at all.
	const std::string text = temp_path("not-a-master.wav");
	FILE* f = std::fopen(text.c_str(), "w");
	std::fputs("hello", f);
	std::fclose(f);
	EXPECT_EQ(sk_master_open(kit.sys, text.c_str(), SK_MODE_READ, nullptr, &m, &d), SK_FORMAT_INVALID);
}

} // namespace
