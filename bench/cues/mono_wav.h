/* The clips the cue benches play: mono 32-bit float WAV files at 48 kHz. */

#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace cue_bench {

/* Writes `frames` samples, `sample (i)` the i-th, to the WAV file `path`;
 * false when the file cannot be made. */
inline bool
write_mono_wav (std::string const& path, uint32_t frames, std::function<float (uint32_t)> const& sample)
{
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	auto u32 = [&] (uint32_t v) { fwrite (&v, 4, 1, f); };
	auto u16 = [&] (uint16_t v) { fwrite (&v, 2, 1, f); };
	fwrite ("RIFF", 1, 4, f);
	u32 (36 + frames * 4);
	fwrite ("WAVEfmt ", 1, 8, f);
	u32 (16);
	u16 (3);
	u16 (1);
	u32 (48000);
	u32 (48000 * 4);
	u16 (4);
	u16 (32);
	fwrite ("data", 1, 4, f);
	u32 (frames * 4);
	for (uint32_t i = 0; i < frames; ++i) {
		const float v = sample (i);
		fwrite (&v, 4, 1, f);
	}
	fclose (f);
	return true;
}

} // namespace cue_bench
