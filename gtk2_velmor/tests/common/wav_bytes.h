#pragma once

/* The bytes of small WAV files that tests write for the program to read
 * (header only): float samples, or silence in 16-bit integers. */

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

/* A WAV file around `data`, the samples already in the file's format:
 * `bits` bits a sample, IEEE floats or integers, interleaved `channels`. */
inline std::string
wav_bytes (std::string const& data, uint16_t channels, uint32_t rate, uint16_t bits, bool floating)
{
	std::string d;
	auto u32 = [&d] (uint32_t v) { for (int i = 0; i < 4; ++i) d += (char) ((v >> (8 * i)) & 0xff); };
	auto u16 = [&d] (uint16_t v) { d += (char) (v & 0xff); d += (char) (v >> 8); };
	uint16_t const block = (uint16_t) (channels * bits / 8);
	d += "RIFF";
	u32 (36 + (uint32_t) data.size ());
	d += "WAVEfmt ";
	u32 (16);
	u16 (floating ? 3 : 1);
	u16 (channels);
	u32 (rate);
	u32 (rate * block);
	u16 (block);
	u16 (bits);
	d += "data";
	u32 ((uint32_t) data.size ());
	return d + data;
}

/* A WAV file of 32-bit float samples, interleaved for `channels`. */
inline std::string
float_wav_bytes (std::vector<float> const& samples, uint16_t channels = 1, uint32_t rate = 48000)
{
	return wav_bytes (std::string (reinterpret_cast<char const*> (samples.data ()), samples.size () * sizeof (float)), channels, rate, 32, true);
}

/* A mono WAV file of `n` samples of silence, 16-bit. */
inline std::string
silent_wav_bytes (uint32_t n, uint32_t rate = 48000)
{
	return wav_bytes (std::string (2 * n, '\0'), 1, rate, 16, false);
}

} // namespace test_support
