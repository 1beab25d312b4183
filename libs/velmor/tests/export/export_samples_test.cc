/* A float file holds the master's samples as they are, and an integer
 * file those samples dithered with the export's noise and rounded: sample
 * for sample, in either byte order, over a span longer than the capture's
 * rings so that reading them goes round their ends. */

#include <cstring>
#include <string>
#include <vector>

#include <sndfile.h>

#include "velmor/export/export_dither.h"
#include "velmor/export/export_handler.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {

const int rate = 48000;
/* (the capture's rings hold some five seconds) */
const samplecnt_t span = 7 * rate;

/* a file's frames as the 32-bit integers libsndfile gives back (the
 * file's samples left-aligned), interleaved */
std::vector<int32_t>
read_ints (std::string const& path, int& channels, sf_count_t& frames)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return {};
	}
	channels = info.channels;
	frames = info.frames;
	std::vector<int32_t> d ((size_t) (info.frames * info.channels));
	frames = sf_readf_int (sf, d.data (), info.frames);
	sf_close (sf);
	return d;
}

class ExportSamplesTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("samples");
		std::vector<std::vector<float>> data = { MediaTest::test_signal (span, rate, 3, 0.7f), MediaTest::test_signal (span, rate, 8, 0.7f) };
		/* overs, which the files hold at their top and bottom */
		for (samplecnt_t i = rate; i < rate + 480; ++i) {
			data[0][i] = 1.4f;
			data[1][i] = -1.3f;
		}
		track_playing (data, "take");
		_data = data;
	}

	ExportFormatSpecPtr format (EFB::FormatId id, EFB::SampleFormat sf, EFB::DitherType dither)
	{
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (id);
		f->set_sample_format (sf);
		f->set_dither_type (dither);
		return f;
	}

	std::vector<std::vector<float>> _data;
};

} // namespace

TEST_F (ExportSamplesTest, IntegerFilesHoldTheMasterDitheredAndRounded)
{
	/* the master as it is */
	const std::string ref = master_export_file (span, format (EFB::F_WAV, EFB::SF_Float, EFB::D_None), "float", "float");
	ASSERT_FALSE (ref.empty ());
	std::vector<std::vector<float>> master = MediaTest::read_sound_file (ref);
	ASSERT_EQ (2u, master.size ());
	ASSERT_EQ ((size_t) span, master[0].size ());
	/* the track's material as it is, each side where it belongs, across
	 * the rings' ends */
	for (size_t c = 0; c < 2; ++c) {
		size_t wrong = 0, first = 0;
		for (size_t i = 0; i < (size_t) span; ++i) {
			if (master[c][i] != _data[c][i]) {
				first = wrong++ ? first : i;
			}
		}
		ASSERT_EQ (0u, wrong) << "channel " << c << ", first at frame " << first << ": " << master[c][first] << " for " << _data[c][first];
	}
	std::vector<float> inter ((size_t) span * 2);
	for (size_t i = 0; i < (size_t) span; ++i) {
		inter[2 * i] = master[0][i];
		inter[2 * i + 1] = master[1][i];
	}

	struct Case {
		char const* name;
		EFB::FormatId id;
		EFB::SampleFormat sf;
		int bits;
		EFB::DitherType dither;
	};
	const Case cases[] = {
		{ "wav24tri", EFB::F_WAV, EFB::SF_24, 24, EFB::D_Tri },
		{ "wav16rect", EFB::F_WAV, EFB::SF_16, 16, EFB::D_Rect },
		{ "aiff24none", EFB::F_AIFF, EFB::SF_24, 24, EFB::D_None },
		{ "aiff16tri", EFB::F_AIFF, EFB::SF_16, 16, EFB::D_Tri },
		{ "caf24tri", EFB::F_CAF, EFB::SF_24, 24, EFB::D_Tri },
		{ "w64_24tri", EFB::F_W64, EFB::SF_24, 24, EFB::D_Tri },
	};
	for (Case const& c : cases) {
		const std::string path = master_export_file (span, format (c.id, c.sf, c.dither), c.name, c.name);
		ASSERT_FALSE (path.empty ()) << c.name;
		int channels = 0;
		sf_count_t frames = 0;
		const std::vector<int32_t> got = read_ints (path, channels, frames);
		ASSERT_EQ (2, channels) << c.name;
		ASSERT_EQ (span, (samplecnt_t) frames) << c.name;

		/* the export's own noise, from its seed, one number a sample in turn */
		std::vector<float> noise (inter.size (), 0.f);
		if (c.dither != EFB::D_None) {
			ExportDither d (0x5eed1234u);
			d.fill (noise.data (), noise.size (), c.dither == EFB::D_Tri);
		}
		std::vector<int32_t> want (inter.size ());
		quantise_samples (inter.data (), c.dither == EFB::D_None ? nullptr : noise.data (), inter.size (), (float) (1 << (c.bits - 1)), c.bits, want.data ());
		size_t wrong = 0, first = 0;
		for (size_t i = 0; i < want.size (); ++i) {
			if (want[i] != got[i]) {
				first = wrong++ ? first : i;
			}
		}
		EXPECT_EQ (0u, wrong) << c.name << ": first at frame " << first / 2 << " channel " << first % 2 << ", " << got[first] << " for " << want[first];
	}
}
