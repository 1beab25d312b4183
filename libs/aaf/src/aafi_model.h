#pragma once

/* What an AAF_Iface owns: every record of the composition, in containers
 * that keep their elements where they are while the model grows (the records
 * point at each other). */

#include <deque>

#include "aaf/aaf_iface.h"

namespace AAF {

struct aafiModel {
	aafiAudio audio;
	aafiTimecode timecode;
	std::deque<aafiAudioTrack> tracks;
	std::deque<aafiAudioClip> clips;
	std::deque<aafiTransition> transitions;
	std::deque<aafiTimelineItem> items;
	std::deque<aafiAudioEssencePointer> pointers;
	std::deque<aafiAudioEssenceFile> files;
	std::deque<aafiAudioGain> gains;
	std::deque<aafiMarker> markers;
};

} // namespace AAF
