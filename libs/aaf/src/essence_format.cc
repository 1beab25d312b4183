/*
 * Finds the sample format and the data position in WAVE and AIFF bytes. Both readers check the
 * 12-byte file header, then step from chunk to chunk through the caller's callback, filling the
 * fields as they meet the format and sound chunks. They judge only whether the structure can be
 * read; unusable() judges the resulting figures and has to be asked before block_align() is used
 * as a divisor.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "byte_order.h"
#include "essence_format.h"

using namespace AAF;

namespace {

/* no audio file has more chunks before its data than this */
constexpr int max_chunks = 10000;

/* an 80-bit IEEE extended number (AIFF's sample rate) */
double
extended_to_double (uint8_t const* p)
{
	const int exponent = ((p[0] & 0x7f) << 8) | p[1];
	uint64_t mantissa = 0;
	for (int i = 0; i < 8; ++i) {
		mantissa = (mantissa << 8) | p[2 + i];
	}
	if (exponent == 0 && mantissa == 0) {
		return 0;
	}
	if (exponent == 0x7fff) {
		return 0;
	}
	// The mantissa holds its integer part in the top bit, hence the further 63. For 44100 the
	// exponent is 16398 and the mantissa 44100 * 2^48, and 16398 - 16383 - 63 = -48 brings it back
	// to 44100.
	const double v = std::ldexp ((double) mantissa, exponent - 16383 - 63);
	return (p[0] & 0x80) ? -v : v;
}

} // namespace

bool
EssenceFormat::looks_like_wave (uint8_t const* p)
{
	return !memcmp (p, "RIFF", 4) && !memcmp (p + 8, "WAVE", 4);
}

bool
EssenceFormat::looks_like_aiff (uint8_t const* p)
{
	return !memcmp (p, "FORM", 4) && (!memcmp (p + 8, "AIFF", 4) || !memcmp (p + 8, "AIFC", 4));
}

// An empty answer also guarantees a block of at least one byte and at most 1024 * 8 = 8192, which
// the extractor relies on when it divides by it.
std::string
EssenceFormat::unusable () const
{
	if (channels == 0 || channels > 1024) {
		return "it has no usable channel count";
	}
	if (rate == 0 || rate > 1536000) {
		return "it has no usable sample rate";
	}
	if (is_float ? (bits != 32 && bits != 64) : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
		return "its samples are of a size no sound file holds";
	}
	return std::string ();
}

bool
EssenceFormat::read_wave (Reader const& read, uint64_t size, std::string& why)
{
	uint8_t h[12];
	if (size < 12 || !read (0, 12, h) || !looks_like_wave (h)) {
		why = "it is not a WAVE file";
		return false;
	}
	bool have_format = false;
	uint64_t at = 12;
	for (int n = 0; n < max_chunks && at + 8 <= size; ++n) {
		uint8_t c[8];
		if (!read (at, 8, c)) {
			break;
		}
		const uint64_t len = le32 (c + 4);
		const uint64_t body = at + 8;
		if (!memcmp (c, "fmt ", 4)) {
			uint8_t f[40];
			memset (f, 0, sizeof (f));
			// The format chunk has 16 bytes at least; up to 40 are read, as far as the extensible
			// form's sub-format.
			if (len < 16 || body + 16 > size || !read (body, (size_t) std::min<uint64_t> (len, sizeof (f)), f)) {
				why = "its format chunk is cut short";
				return false;
			}
			uint16_t tag = le16 (f);
			channels = le16 (f + 2);
			rate = le32 (f + 4);
			bits = le16 (f + 14);
			if (tag == 0xfffe && len >= 40) {
				/* extensible: the sub-format's first two bytes are the tag */
				tag = le16 (f + 24);
			}
			if (tag == 1) {
				is_float = false;
			} else if (tag == 3) {
				is_float = true;
			} else {
				why = "its samples are compressed";
				return false;
			}
			/* the block is the container of a sample: 24 bits in 4 bytes say so here */
			const uint16_t align = le16 (f + 12);
			// Stereo with 24 bits stated and a block of 8 bytes gives 8 / 2 * 8 = 32, so bits
			// becomes 32 and frames are stepped over correctly. The test of channels must come
			// first, as it guards the divisions.
			if (channels && align / channels * 8 > bits && align % channels == 0) {
				bits = (uint16_t) (align / channels * 8);
			}
			big_endian = false;
			signed_8bit = false;
			have_format = true;
		} else if (!memcmp (c, "data", 4)) {
			data_offset = body;
			data_bytes = len;
			has_data_chunk = true;
			// The walk ends here, so a format chunk is only found ahead of the data.
			break;
		}
		// Chunks start at even offsets: an odd length is followed by a pad byte that the length
		// leaves out.
		at = body + len + (len & 1);
	}
	if (!have_format) {
		why = "it has no format chunk";
		return false;
	}
	return true;
}

bool
EssenceFormat::read_aiff (Reader const& read, uint64_t size, std::string& why)
{
	uint8_t h[12];
	if (size < 12 || !read (0, 12, h) || !looks_like_aiff (h)) {
		why = "it is not an AIFF file";
		return false;
	}
	const bool aifc = !memcmp (h + 8, "AIFC", 4);
	bool have_format = false;
	uint64_t at = 12;
	for (int n = 0; n < max_chunks && at + 8 <= size; ++n) {
		uint8_t c[8];
		if (!read (at, 8, c)) {
			break;
		}
		const uint64_t len = be32 (c + 4);
		const uint64_t body = at + 8;
		if (!memcmp (c, "COMM", 4)) {
			uint8_t f[22];
			memset (f, 0, sizeof (f));
			// AIFC adds a four-byte compression type to the 18 bytes of plain AIFF.
			const uint64_t want = aifc ? 22 : 18;
			if (len < want || body + want > size || !read (body, (size_t) want, f)) {
				why = "its common chunk is cut short";
				return false;
			}
			channels = be16 (f);
			bits = be16 (f + 6);
			const double r = extended_to_double (f + 8);
			// A rate out of range, infinite or not a number ends as 0, which unusable() refuses.
			rate = (r >= 1 && r <= 1536000) ? (uint32_t) std::lround (r) : 0;
			big_endian = true;
			is_float = false;
			signed_8bit = true;
			if (aifc) {
				if (!memcmp (f + 18, "sowt", 4)) {
					big_endian = false;
				} else if (!memcmp (f + 18, "fl32", 4) || !memcmp (f + 18, "FL32", 4)) {
					is_float = true;
				} else if (memcmp (f + 18, "NONE", 4) && memcmp (f + 18, "twos", 4)) {
					why = "its samples are compressed";
					return false;
				}
			}
			have_format = true;
		} else if (!memcmp (c, "SSND", 4)) {
			uint8_t s[8];
			if (len < 8 || body + 8 > size || !read (body, 8, s)) {
				why = "its sound chunk is cut short";
				return false;
			}
			const uint64_t skip = be32 (s);
			if (skip > len - 8) {
				why = "its sound chunk starts past its end";
				return false;
			}
			// The chunk starts with two 32-bit fields, the first a gap before the samples. A
			// length of 1008 with a gap of 16 leaves 984 bytes at body + 24. The walk goes on
			// afterwards, as the common chunk may come later.
			data_offset = body + 8 + skip;
			data_bytes = len - 8 - skip;
			has_data_chunk = true;
		}
		at = body + len + (len & 1);
	}
	if (!have_format) {
		why = "it has no common chunk";
		return false;
	}
	return true;
}
