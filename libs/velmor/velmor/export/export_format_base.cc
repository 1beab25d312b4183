/*
 * Maps the export enums to display names, file suffixes and bit widths, and says which sample
 * formats a container can hold. These lookups are static switches that use no object state, with a
 * default for values they don't list. Only intersect_with works on an object, narrowing its sets
 * of allowed values.
 */
#include <cstring>
#include <sndfile.h>

#include "velmor/export/export_format_base.h"

#include "zelt/compose.h"

#include "velmor/session/session.h"

using namespace VELMOR;
using ZELT::string_compose;

std::string
ExportFormatBase::format_name (FormatId f)
{
	switch (f) {
	case F_WAV: return "WAV";
	case F_W64: return "W64";
	case F_CAF: return "CAF";
	case F_AIFF: return "AIFF";
	case F_AU: return "AU";
	case F_IRCAM: return "IRCAM";
	case F_RAW: return "RAW";
	case F_FLAC: return "FLAC";
	case F_Ogg: return "Ogg Vorbis";
	case F_RF64: return "RF64";
	case F_MPEG: return "MP3";
	case F_FFMPEG: return "FFMPEG";
	default: return "none";
	}
}

// Suffixes are not unique: RF64 shares "wav" with WAV, and both MP3 ids give "mp3", so a suffix
// can't be mapped back to one format id.
std::string
ExportFormatBase::extension (FormatId f)
{
	switch (f) {
	case F_WAV: return "wav";
	case F_W64: return "w64";
	case F_CAF: return "caf";
	case F_AIFF: return "aiff";
	case F_AU: return "au";
	case F_IRCAM: return "sf";
	case F_RAW: return "raw";
	case F_FLAC: return "flac";
	case F_Ogg: return "ogg";
	case F_RF64: return "wav";
	case F_MPEG: return "mp3";
	case F_FFMPEG: return "mp3";
	default: return "";
	}
}

// Eight-bit WAV is unsigned only, so F_WAV takes SF_U8 and refuses SF_8, while the containers
// sharing its case take both. F_None and F_FFMPEG fall to the default and support nothing here.
bool
ExportFormatBase::format_supports (FormatId f, SampleFormat s)
{
	switch (f) {
	case F_FLAC: return s == SF_8 || s == SF_16 || s == SF_24;
	case F_Ogg: return s == SF_Vorbis || s == SF_Opus;
	case F_MPEG: return s == SF_MPEG_LAYER_III;
	case F_AIFF: return s == SF_8 || s == SF_16 || s == SF_24 || s == SF_32 || s == SF_Float || s == SF_Double;
	case F_WAV: case F_W64: case F_CAF: case F_RF64: case F_AU: case F_IRCAM: case F_RAW:
		return s == SF_U8 || s == SF_16 || s == SF_24 || s == SF_32 || s == SF_Float || s == SF_Double || (s == SF_8 && f != F_WAV);
	default: return false;
	}
}

int
ExportFormatBase::bits (SampleFormat s)
{
	switch (s) {
	case SF_8: case SF_U8: return 8;
	case SF_16: return 16;
	case SF_24: return 24;
	case SF_32: return 32;
	default: return 0;
	}
}

std::string
ExportFormatBase::sample_format_name (SampleFormat s)
{
	switch (s) {
	case SF_8: return "8 bit";
	case SF_U8: return "8 bit unsigned";
	case SF_16: return "16 bit";
	case SF_24: return "24 bit";
	case SF_32: return "32 bit";
	case SF_Float: return "float";
	case SF_Double: return "double";
	case SF_Vorbis: return "Vorbis sample format";
	case SF_Opus: return "Opus sample format";
	case SF_MPEG_LAYER_III: return "MPEG-1 Audio Layer III";
	default: return "none";
	}
}

std::string
ExportFormatBase::dither_type_name (DitherType d)
{
	switch (d) {
	case D_Rect: return "Rectangular";
	case D_Tri: return "Triangular";
	case D_Shaped: return "Shaped Noise";
	default: return "None";
	}
}

std::string
ExportFormatBase::sample_rate_name (SampleRate r)
{
	switch (r) {
	case SR_None: return "None";
	case SR_Session: return "Session rate";
	case SR_22_05: return "22.05 kHz";
	case SR_44_1: return "44.1 kHz";
	case SR_88_2: return "88.2 kHz";
	case SR_176_4: return "176.4 kHz";
	// Integer division is exact for the whole-kHz rates that get here, such as 96000 giving 96;
	// the fractional rates need their own cases above.
	default: return string_compose ("%1 kHz", (int) r / 1000);
	}
}

ExportFormatBase::SampleRateSet
ExportFormatBase::all_fixed_rates ()
{
	// The set sorts by enum value, which is the rate in Hz, so the order written here doesn't
	// matter.
	return SampleRateSet { SR_8, SR_22_05, SR_24, SR_44_1, SR_48, SR_88_2, SR_96, SR_176_4, SR_192 };
}

// An empty set in either object leaves an empty result; it does not mean that anything is allowed.
// With 16 and 24 bit here and only 16 bit in the other, 24 is erased.
void
ExportFormatBase::intersect_with (ExportFormatBase const& o)
{
	auto cut = [] (auto& mine, auto const& theirs) {
		for (auto i = mine.begin (); i != mine.end ();) {
			if (!theirs.count (*i)) {
				// Erasing invalidates the iterator, so the loop goes on from the one erase returns
				// and steps forward itself only when a value is kept.
				i = mine.erase (i);
			} else {
				++i;
			}
		}
	};
	cut (_format_ids, o._format_ids);
	cut (_sample_formats, o._sample_formats);
	cut (_sample_rates, o._sample_rates);
	cut (_qualities, o._qualities);
	cut (_endiannesses, o._endiannesses);
}
