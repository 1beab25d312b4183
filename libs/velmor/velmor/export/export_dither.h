/* The dither and the 24-, 16- or 8-bit samples of an integer export file. */
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct sf_private_tag SNDFILE;

namespace VELMOR {

/* The dither's noise: a 32-bit xorshift, each number uniform in [-0.5, 0.5)
 * of a step. `fill` gives what `next` would give, number after number, many
 * at a time: eight stretches of the sequence run side by side, each started
 * where the one before ends by a jump ahead (the generator is linear over
 * the bits, so a jump is a fixed matrix). */
class ExportDither
{
public:
	explicit ExportDither (uint32_t seed) : _xs (seed) {}

	float next ()
	{
		_xs ^= _xs << 13;
		_xs ^= _xs >> 17;
		_xs ^= _xs << 5;
		return (float) (_xs >> 8) * (1.f / 16777216.f) - 0.5f;
	}

	/* `n` samples' dither: one number each (rectangular), or the sum of two
	 * taken in turn (triangular), as that many calls of `next` make it */
	void fill (float* d, size_t n, bool triangular);

	uint32_t state () const { return _xs; }

private:
	uint32_t _xs;
};

/* `n` samples times `scale` (a step of the file's resolution at 1) plus
 * `dither` (none: undithered), rounded to the nearest step (ties to even),
 * held within the file's range and left-aligned in 32 bits for a file of
 * `bits` bits, as libsndfile takes integers; a sample that is not a number
 * comes out as the top of the range */
void quantise_samples (float const* src, float const* dither, size_t n, float scale, int bits, int32_t* out);

/* As quantise_samples, the samples written as a 16- or 24-bit file holds
 * them (`bits` 16 or 24; `n` times 2 or 3 bytes, little- or big-endian):
 * the sample's top bytes, those libsndfile keeps of the 32-bit sample */
void quantise_packed (float const* src, float const* dither, size_t n, float scale, int bits, bool big_endian, uint8_t* out);

/* The bytes a sample of `sf` (opened for writing with `format`) takes
 * where its samples are stored as they are, 16 or 24 bits, so that
 * quantise_packed's bytes can go to it raw (`big_endian` set to its
 * order); 0 for other sample formats and for containers that encode the
 * samples */
int packed_sample_bytes (SNDFILE* sf, int format, bool& big_endian);

} // namespace VELMOR
