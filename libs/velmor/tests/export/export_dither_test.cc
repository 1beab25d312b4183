/* The integer files' dither and quantising made many samples at a time give
 * the very samples the plain per-sample arithmetic gives: the same noise,
 * number after number, whatever the block sizes, and the same rounding,
 * clamping and alignment, overs and samples that are not numbers included.
 * The samples put in a file's bytes by the same pass make the very file
 * libsndfile makes of them, in every container that stores them as they
 * are and in either byte order. */

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include "velmor/export/export_dither.h"

#include "test_util.h"

using namespace VELMOR;

namespace {

/* the generator and the sample, one at a time */
struct PlainDither {
	uint32_t xs;
	float next ()
	{
		xs ^= xs << 13;
		xs ^= xs >> 17;
		xs ^= xs << 5;
		return (float) (xs >> 8) * (1.f / 16777216.f) - 0.5f;
	}
};

int32_t
plain_sample (float x, float scale, int bits)
{
	x = std::max (-scale, std::min (scale - 1.f, rintf (x)));
	return (int32_t) (x * (float) (1u << (32 - bits)));
}

/* material with the edges of quantising among it: full scale, overs, ties,
 * zeros of either sign, samples that are not numbers */
std::vector<float>
edgy_material (size_t n, unsigned seed)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<float> u (-1.2f, 1.2f);
	const float nan = std::numeric_limits<float>::quiet_NaN ();
	const float inf = std::numeric_limits<float>::infinity ();
	std::vector<float> src;
	for (float e : { 1.f, -1.f, 0.f, -0.f, nan, inf, -inf, 0.5f / 8388608.f, 1.5f / 8388608.f, -2.5f / 8388608.f,
	                 1.f - 1.f / 8388608.f, -1.f + 0.5f / 8388608.f, 0.999999f, 1.0001f, 0.25f / 32768.f, 2.5f / 32768.f }) {
		src.push_back (e);
	}
	while (src.size () < n) {
		src.push_back (u (rng));
	}
	return src;
}

std::string
file_bytes (std::string const& path)
{
	std::string out;
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		return out;
	}
	char buf[65536];
	size_t k;
	while ((k = fread (buf, 1, sizeof (buf), f)) > 0) {
		out.append (buf, k);
	}
	fclose (f);
	return out;
}

} // namespace

TEST (ExportDither, BlocksGiveTheSequenceNumberAfterNumber)
{
	for (bool tri : { false, true }) {
		ExportDither d (0x5eed1234u);
		PlainDither p { 0x5eed1234u };
		/* sizes below, at and across a round of the side-by-side stretches */
		for (size_t n : { 1u, 7u, 2048u, 2049u, 4096u, 5000u, 333u, 16384u, 2047u }) {
			std::vector<float> got (n);
			d.fill (got.data (), n, tri);
			for (size_t i = 0; i < n; ++i) {
				const float a = p.next ();
				const float want = tri ? a + p.next () : a;
				ASSERT_EQ (want, got[i]) << (tri ? "triangular" : "rectangular") << ", block of " << n << ", sample " << i;
			}
			ASSERT_EQ (p.xs, d.state ());
		}
		/* and one at a time after them */
		for (int i = 0; i < 100; ++i) {
			ASSERT_EQ (p.next (), d.next ());
		}
	}
}

TEST (ExportDither, QuantisedSamplesMatchThePlainArithmetic)
{
	std::mt19937 rng (7);
	std::uniform_real_distribution<float> u (-1.2f, 1.2f);
	const float nan = std::numeric_limits<float>::quiet_NaN ();
	const float inf = std::numeric_limits<float>::infinity ();
	std::vector<float> src;
	/* edges: full scale, a step either side of it, ties to even, overs, zeros */
	for (float e : { 1.f, -1.f, 0.f, -0.f, nan, inf, -inf, 0.5f / 8388608.f, 1.5f / 8388608.f, -2.5f / 8388608.f,
	                 1.f - 1.f / 8388608.f, -1.f + 0.5f / 8388608.f, 0.999999f, 1.0001f, 0.25f / 32768.f, 2.5f / 32768.f }) {
		src.push_back (e);
	}
	while (src.size () < 3001) {
		src.push_back (u (rng));
	}
	for (int bits : { 8, 16, 24 }) {
		const float scale = (float) (1 << (bits - 1));
		for (bool dithered : { false, true }) {
			std::vector<float> noise (src.size ());
			ExportDither d (99);
			d.fill (noise.data (), noise.size (), true);
			std::vector<int32_t> got (src.size ());
			quantise_samples (src.data (), dithered ? noise.data () : nullptr, src.size (), scale, bits, got.data ());
			for (size_t i = 0; i < src.size (); ++i) {
				const float x = dithered ? src[i] * scale + noise[i] : src[i] * scale;
				ASSERT_EQ (plain_sample (x, scale, bits), got[i]) << bits << " bits, " << (dithered ? "dithered" : "plain") << ", sample " << i << " = " << src[i];
			}
		}
	}
}

TEST (ExportDither, PackedSamplesMakeTheFileLibsndfileMakes)
{
	const std::string dir = VelmorTest::make_temp_dir ("export-packed");
	const int channels = 2;
	/* frames in blocks of uneven sizes, the last of a block and a file alone */
	const std::vector<size_t> blocks = { 1, 7, 8, 9, 4096, 333, 1 };
	size_t frames = 0;
	for (size_t b : blocks) {
		frames += b;
	}
	const std::vector<float> src = edgy_material (frames * channels, 11);
	struct Container {
		int major;
		char const* name;
	};
	const Container containers[] = {
		{ SF_FORMAT_WAV, "wav" }, { SF_FORMAT_W64, "w64" }, { SF_FORMAT_RF64, "rf64" }, { SF_FORMAT_AIFF, "aiff" },
		{ SF_FORMAT_CAF, "caf" }, { SF_FORMAT_AU, "au" }, { SF_FORMAT_RAW, "raw" },
	};
	int compared = 0;
	for (Container const& ct : containers) {
		for (int bits : { 16, 24 }) {
			for (int endian : { SF_ENDIAN_FILE, SF_ENDIAN_LITTLE, SF_ENDIAN_BIG }) {
				SF_INFO info;
				memset (&info, 0, sizeof (info));
				info.channels = channels;
				info.samplerate = 48000;
				info.format = ct.major | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24) | endian;
				if (!sf_format_check (&info)) {
					continue;
				}
				const std::string what = std::string (ct.name) + ", " + std::to_string (bits) + " bits, endian " + std::to_string (endian);
				const std::string ref_path = dir + "/ref." + ct.name;
				const std::string got_path = dir + "/packed." + ct.name;
				SF_INFO ri = info, gi = info;
				SNDFILE* ref = sf_open (ref_path.c_str (), SFM_WRITE, &ri);
				SNDFILE* got = sf_open (got_path.c_str (), SFM_WRITE, &gi);
				ASSERT_TRUE (ref && got) << what;
				bool big = false;
				const int bytes = packed_sample_bytes (got, info.format, big);
				ASSERT_EQ (bits / 8, bytes) << what;
				const float scale = (float) (1 << (bits - 1));
				ExportDither dr (77), dg (77);
				size_t at = 0;
				for (size_t b : blocks) {
					const size_t n = b * channels;
					std::vector<float> noise (n);
					dr.fill (noise.data (), n, true);
					std::vector<int32_t> pcm (n);
					quantise_samples (src.data () + at, noise.data (), n, scale, bits, pcm.data ());
					ASSERT_EQ ((sf_count_t) b, sf_writef_int (ref, pcm.data (), (sf_count_t) b)) << what;
					dg.fill (noise.data (), n, true);
					std::vector<uint8_t> raw (n * (size_t) bytes, 0xa5);
					quantise_packed (src.data () + at, noise.data (), n, scale, bits, big, raw.data ());
					ASSERT_EQ ((sf_count_t) raw.size (), sf_write_raw (got, raw.data (), (sf_count_t) raw.size ())) << what;
					at += n;
				}
				ASSERT_EQ (0, sf_close (ref)) << what;
				ASSERT_EQ (0, sf_close (got)) << what;
				const std::string want = file_bytes (ref_path);
				/* (a raw file is its samples alone) */
				ASSERT_GE (want.size (), frames * channels * (size_t) bytes) << what;
				EXPECT_TRUE (want == file_bytes (got_path)) << what << ": the files differ";
				++compared;
			}
		}
	}
	/* (every container takes both sizes in its own order at least) */
	EXPECT_GE (compared, 14);
	/* containers that encode the samples take them through libsndfile */
	for (int major : { SF_FORMAT_FLAC, SF_FORMAT_WAV }) {
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		info.channels = channels;
		info.samplerate = 48000;
		info.format = major | (major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32);
		const std::string path = dir + "/other";
		SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
		ASSERT_TRUE (sf);
		bool big = false;
		EXPECT_EQ (0, packed_sample_bytes (sf, info.format, big)) << std::hex << info.format;
		sf_close (sf);
	}
	VelmorTest::remove_tree (dir);
}
