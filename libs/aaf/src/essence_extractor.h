#pragma once

/* Writes the audio of an embedded essence file out as a WAVE file: its
 * layout found from the essence stream itself (a WAVE or AIFF file), from the
 * descriptor's header copy, or from the descriptor's figures (raw PCM); the
 * samples copied in pieces, byte-swapped where the source is big-endian. The
 * new file is made in the given folder only, under a legal name that no file
 * there has yet (never following a link or replacing a file); one that cannot
 * be finished is removed. */

#include <cstdint>
#include <string>

#include "aaf/aaf_iface.h"

typedef struct _GsfInput GsfInput;

namespace AAF {

class EssenceFormat;

class EssenceExtractor
{
public:
	explicit EssenceExtractor (AAF_Iface& aafi) : _aafi (aafi) {}

	/* 0 with the new file's path in `path`; -1 with the reason logged */
	int extract (aafiAudioEssenceFile& file, std::string const& folder, uint64_t frame_offset, uint64_t frames, std::string const& name,
	             std::string& path);

private:
	bool find_layout (aafiAudioEssenceFile const& file, GsfInput* in, EssenceFormat& fmt, std::string& why);
	int create_file (std::string const& folder, std::string const& base, std::string& path, std::string& why);

	AAF_Iface& _aafi;
};

} // namespace AAF
