#pragma once

#include <vector>

#include "velmor/media/playlist.h"

namespace VELMOR {

class AudioRegion;

/* A playlist of audio regions: reads them mixed, layer over layer, with their fades. */
class AudioPlaylist : public Playlist
{
public:
	AudioPlaylist (Session&, std::string const& name, bool hidden = false);
	AudioPlaylist (Session&, XMLNode const&, bool hidden = false);
	AudioPlaylist (std::shared_ptr<const AudioPlaylist>, std::string const& name, bool hidden = false);
	AudioPlaylist (std::shared_ptr<const AudioPlaylist>, Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, std::string const& name, bool hidden = false);

	/* Mixes `cnt` samples of channel `chan` from `start` into `dst` (which is
	 * cleared first): regions from the bottom layer up, each opaque region
	 * covering what lies below it except inside its fades. `mixdown` and
	 * `gain` are scratch space of at least `cnt` samples. */
	Temporal::timecnt_t read (Sample* dst, Sample* mixdown, float* gain, Temporal::timepos_t const& start, Temporal::timecnt_t const& cnt, uint32_t chan);
	samplecnt_t read (Sample* dst, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt, uint32_t chan);
	/* As read, for channels 0 .. nchans-1 into dst[0 .. nchans-1] at once:
	 * the regions are looked up and layered once for all of them. */
	samplecnt_t read (Sample* const* dst, uint32_t nchans, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt);

	/* fades over ranges: regions starting inside fade in to the range end,
	 * regions ending inside fade out from the range start */
	void fade_range (std::list<TimelineRange>&) override;

	/* the largest channel count of its regions */
	uint32_t n_channels () const;

private:
	samplecnt_t read_layers (Sample* const* dst, uint32_t first_chan, uint32_t nchans, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt);
	/* the regions a read finds (kept to spare the butler an allocation per
	 * read; used under the region lock) */
	std::vector<AudioRegion const*> _hits;
};

} /* namespace VELMOR */
