#pragma once

#include <string>

namespace VELMOR {

/* The vocabulary of export formats. */
class ExportFormatBase
{
public:
	enum Type { T_None = 0, T_Sndfile, T_FFMPEG };
	enum FormatId { F_None = 0, F_WAV, F_W64, F_CAF, F_AIFF, F_AU, F_IRCAM, F_RAW, F_FLAC, F_Ogg, F_MPEG, F_FFMPEG, F_RF64 };
	enum Endianness { E_FileDefault = 0, E_Little, E_Big, E_Cpu };
	enum SampleFormat { SF_None = 0, SF_8, SF_16, SF_24, SF_32, SF_U8, SF_Float, SF_Double, SF_Vorbis, SF_Opus, SF_MPEG_LAYER_III };
	enum DitherType { D_None = 0, D_Rect, D_Tri, D_Shaped };
	enum Quality { Q_None = 0, Q_Any, Q_LosslessLinear, Q_LosslessCompression, Q_LossyCompression };
	enum SampleRate { SR_None = 0, SR_Session = 1, SR_8 = 8000, SR_22_05 = 22050, SR_24 = 24000, SR_44_1 = 44100, SR_48 = 48000, SR_88_2 = 88200, SR_96 = 96000, SR_176_4 = 176400, SR_192 = 192000 };
	enum SRCQuality { SRC_SincBest = 0, SRC_SincMedium, SRC_SincFast, SRC_ZeroOrderHold, SRC_Linear };

	/* can the element be chosen with the rest of the current choice */
	enum SelectableCompatible { SelectableCompatibleNo = 0, SelectableCompatibleYes };

	static std::string format_name (FormatId);
	static std::string extension (FormatId);
	static bool format_supports (FormatId, SampleFormat);
	/* bits per sample of an integer format (0 for float and lossy) */
	static int bits (SampleFormat);
};

} /* namespace VELMOR */
