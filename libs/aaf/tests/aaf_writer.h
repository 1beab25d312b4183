#pragma once

/* AAF files made to order for tests and benchmarks: a top-level composition
 * of audio tracks whose sequences hold clips, fillers and transitions, with
 * gains, gain automation, muted clips (selectors), multichannel clips
 * (operation groups of one source clip per channel) and the clips' own fades;
 * a timecode slot and an event slot of markers; essence embedded as WAVE or
 * AIFC files, as raw PCM or as WAVE samples whose header the descriptor
 * keeps, or external WAVE files named by a locator. Written over libgsf's
 * compound-file writer in the stored-object layout the reader reads.
 *
 * Test code only: what it writes is valid by construction, except where a
 * case asks for damage (a master clip that refers to itself). */

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "aaf/aaf_iface.h"
#include "aaf/auid.h"

namespace AAFTest {

using AAF::aafRational_t;
using AAF::Auid;

struct Essence {
	enum Kind { EmbeddedWave, EmbeddedWaveSamples, EmbeddedPcm, EmbeddedAifc, External };
	Kind kind = EmbeddedWave;
	/* the master mob's name (the clip name the composition shows) */
	std::string name = "take";
	int channels = 1;
	int bits = 24;
	uint32_t rate = 48000;
	/* false: the descriptor states no sample rate (the embedded WAVE or
	 * external file still has its own) */
	bool state_rate = true;
	int64_t frames = 0;
	/* the sample of a frame and channel, in the range of `bits` */
	std::function<int32_t (int64_t frame, int channel)> sample;
	/* External: where the WAVE file is written, and the locator's URL (the
	 * file's URL when empty) */
	std::string external_path;
	std::string url;
	/* a slot per channel in the file's source mob (and the master's) */
	bool slot_per_channel = false;
	/* damage: the master's slot refers back to the master itself */
	bool loop_back = false;
};

struct Gain {
	bool constant = false;
	aafRational_t value = { 1, 1 };
	/* automation points: (time as a fraction of the clip, value) */
	std::vector<std::pair<aafRational_t, aafRational_t>> points;
};

struct Item {
	enum Kind { Clip, Filler, Transition };
	Kind kind = Clip;
	int64_t length = 0;
	/* clip */
	std::vector<int> essences; /* one: that essence; several: a channel each */
	std::vector<int> channels; /* with slot_per_channel essences: the master slot (from 1) of each */
	int64_t start = 0;         /* offset into the essence */
	Gain gain;
	bool muted = false;
	int64_t own_fade_in = 0;
	int64_t own_fade_out = 0;
	int own_fade_type = 1; /* 1 linear amplitude, 2 linear power */
	/* a class of the file's own, derived from SourceClip (named in the meta dictionary) */
	bool private_class = false;
	/* transition */
	Auid interpolation = Auid ();

	static Item clip (int essence, int64_t length, int64_t start = 0)
	{
		Item i;
		i.essences = { essence };
		i.length = length;
		i.start = start;
		return i;
	}
	static Item filler (int64_t length)
	{
		Item i;
		i.kind = Filler;
		i.length = length;
		return i;
	}
	static Item transition (int64_t length, Auid const& interpolation)
	{
		Item i;
		i.kind = Transition;
		i.length = length;
		i.interpolation = interpolation;
		return i;
	}
};

struct Track {
	std::string name;
	uint32_t number = 0; /* 0: no physical track number written */
	aafRational_t rate = { 48000, 1 };
	std::vector<Item> items;
};

struct Marker {
	int64_t position = 0;
	int64_t length = 0;
	std::string name;
	aafRational_t rate = { 48000, 1 };
};

struct Timecode {
	int64_t start = 0;
	uint16_t fps = 25;
	bool drop = false;
	aafRational_t rate = { 25, 1 };
	int64_t length = 0;
	/* the bytes the start (Int64), the rate (UInt16) and the drop flag
	 * (Boolean) are stored in: other writers store integers narrower or
	 * wider than their type */
	unsigned start_bytes = 8, fps_bytes = 2, drop_bytes = 1;
	/* stored in place of `fps` when not 0 (a value its type cannot hold) */
	uint64_t fps_stored = 0;
};

struct Composition {
	std::string name = "Composition";
	bool top_level_usage = true;
	std::vector<Essence> essences;
	std::vector<Track> tracks;
	std::vector<Marker> markers;
	bool has_timecode = false;
	Timecode timecode;
	/* the bytes an enumeration (the clips' fade types) is stored in: 4 as
	 * some writers do, 1 as others store the model's UInt8 enumerations */
	unsigned enum_bytes = 4;
	/* 512 (version 3) or 4096 (version 4) */
	unsigned sector_size = 512;
};

/* Writes the composition; false with `error` set when it cannot. */
bool write_aaf (Composition const& c, std::string const& path, std::string* error = nullptr);

/* A WAVE file of integer samples (interleaved through `sample`). */
bool write_wave (std::string const& path, int channels, int bits, uint32_t rate, int64_t frames,
                 std::function<int32_t (int64_t, int)> const& sample);

/* A deterministic signal in the range of `bits`: sines and a little noise. */
std::function<int32_t (int64_t, int)> test_signal (int bits, unsigned seed);

} // namespace AAFTest
