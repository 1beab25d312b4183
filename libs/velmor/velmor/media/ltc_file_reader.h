#pragma once

/* Reads linear timecode (LTC) recorded in an audio file: the biphase-mark
 * coded 80-bit frames with their sync word, decoded from one channel. */

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "velmor/util/types.h"

namespace VELMOR {

class LTCFileReader
{
public:
	/* The television standard the timecode was made for. The decoder finds
	 * the bit clock and the drop-frame rule from the frame rate and the
	 * frames themselves, so the standard is kept for reference only. */
	enum Standard {
		TV_525_60 = 0,
		TV_625_50 = 1,
		TV_1125_60 = 2,
		TV_FILM_24 = 3,
	};

	/* (position in the file, timecode), both in seconds; the position is
	 * where the frame's first bit starts. */
	typedef std::pair<double, double> Mark;

	/* Throws ZELT::failed_constructor when the file cannot be read as audio.
	 * @p expected_fps is the frame rate of the timecode. */
	LTCFileReader (std::string const& path, double expected_fps, Standard standard = TV_FILM_24);
	~LTCFileReader ();

	LTCFileReader (LTCFileReader const&) = delete;
	LTCFileReader& operator= (LTCFileReader const&) = delete;

	std::string const& path () const { return _path; }
	uint32_t channels () const { return _channels; }
	samplecnt_t length () const { return _length; }
	int sample_rate () const { return _sample_rate; }
	Standard standard () const { return _standard; }

	/* Decodes the file from its start on @p channel (0-based) and returns up
	 * to @p max_frames marks (0: all), in file order. A channel the file does
	 * not have gives no marks. */
	std::vector<Mark> read_ltc (uint32_t channel, uint32_t max_frames = 0);

	/* One decoded frame. */
	struct Frame {
		int hours;
		int minutes;
		int seconds;
		int frames;
		bool drop_frame;
		samplepos_t start; ///< first sample of the frame's first bit
	};

	/* Decodes @p n samples of one channel at @p rate with frames of
	 * @p fps; exposed for tests. */
	static std::vector<Frame> decode (float const* data, samplecnt_t n, int rate, double fps, uint32_t max_frames = 0);
	/* The time of a timecode in seconds at @p fps. */
	static double timecode_seconds (Frame const& f, double fps);

private:
	std::string _path;
	double _fps;
	Standard _standard;
	void* _sndfile;
	uint32_t _channels;
	samplecnt_t _length;
	int _sample_rate;
};

} // namespace VELMOR
