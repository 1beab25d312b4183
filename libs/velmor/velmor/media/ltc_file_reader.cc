#include <cmath>
#include <cstring>

#include <sndfile.h>

#include "zelt/failed_constructor.h"

#include "velmor/media/ltc_file_reader.h"
#include "velmor/transport/ltc_decoder.h"

using namespace VELMOR;

namespace {

/* bits 64..79 of a frame, in the order they are sent */
const uint16_t sync_word_as_received = 0xBFFC; /* 0011 1111 1111 1101, first bit lowest */

} // namespace

LTCFileReader::LTCFileReader (std::string const& path, double expected_fps, Standard standard)
	: _path (path)
	, _fps (expected_fps)
	, _standard (standard)
	, _sndfile (0)
	, _channels (0)
	, _length (0)
	, _sample_rate (0)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		throw ZELT::failed_constructor ();
	}
	if (info.channels < 1 || info.samplerate < 1 || expected_fps <= 0) {
		sf_close (sf);
		throw ZELT::failed_constructor ();
	}
	_sndfile = sf;
	_channels = info.channels;
	_length = info.frames;
	_sample_rate = info.samplerate;
}

LTCFileReader::~LTCFileReader ()
{
	if (_sndfile) {
		sf_close ((SNDFILE*) _sndfile);
	}
}

double
LTCFileReader::timecode_seconds (Frame const& f, double fps)
{
	const int nominal = (int) lrint (fps);
	int64_t frames = ((int64_t) f.hours * 3600 + f.minutes * 60 + f.seconds) * nominal + f.frames;
	if (f.drop_frame && (nominal == 30 || nominal == 60)) {
		/* frame numbers are skipped at each minute but every tenth: two at
		 * 29.97, four at 59.94 */
		const int64_t total_minutes = (int64_t) f.hours * 60 + f.minutes;
		frames -= (nominal / 15) * (total_minutes - total_minutes / 10);
	}
	return frames / fps;
}

std::vector<LTCFileReader::Frame>
LTCFileReader::decode (float const* data, samplecnt_t n, int rate, double fps, uint32_t max_frames)
{
	std::vector<Frame> out;
	if (!data || n < 2 || rate < 1 || fps <= 0) {
		return out;
	}

	/* A bit lasts rate / (fps * 80) samples; a level change in its middle
	 * makes it a one. Intervals between level changes are sorted into whole
	 * and half bits against a running estimate of the bit length. */
	double bit_len = rate / (fps * 80.0);

	float peak = 0;
	for (samplecnt_t i = 0; i < n; ++i) {
		peak = std::max (peak, std::fabs (data[i]));
	}
	if (peak <= 0) {
		return out;
	}
	const float hyst = peak * 0.1f;

	int level = 0; /* -1, 0 (unknown), +1 */
	samplepos_t last_edge = -1;
	bool half_pending = false;
	samplepos_t half_start = 0;

	uint8_t bits[80];
	samplepos_t bit_start[80];
	int nbits = 0;
	uint16_t last16 = 0;

	auto push_bit = [&] (uint8_t b, samplepos_t start) {
		if (nbits == 80) {
			memmove (bits, bits + 1, 79);
			memmove (bit_start, bit_start + 1, 79 * sizeof (samplepos_t));
			nbits = 79;
		}
		bits[nbits] = b;
		bit_start[nbits] = start;
		++nbits;
		last16 = (uint16_t) ((last16 >> 1) | (b << 15));

		if (nbits == 80 && last16 == sync_word_as_received) {
			Frame f;
			LTCDecoder::read_fields (bits, f.hours, f.minutes, f.seconds, f.frames, f.drop_frame);
			f.start = bit_start[0];
			if (f.frames < 40 && f.seconds < 60 && f.minutes < 60 && f.hours < 24) {
				out.push_back (f);
			}
			nbits = 0;
		}
	};

	auto finish_last_bit = [&] () {
		if (half_pending && nbits == 79) {
			half_pending = false;
			push_bit (1, half_start);
		}
	};

	for (samplepos_t i = 0; i < n; ++i) {
		const float x = data[i];
		int nl = level;
		if (x > hyst) {
			nl = 1;
		} else if (x < -hyst) {
			nl = -1;
		}
		if (nl == level) {
			continue;
		}
		const int old = level;
		level = nl;
		if (old == 0) {
			last_edge = i;
			continue;
		}

		const double interval = (double) (i - last_edge);
		const samplepos_t edge = last_edge;
		last_edge = i;

		if (interval > bit_len * 1.5 || interval < bit_len * 0.25) {
			/* a gap or a glitch: start over. The last bit of a frame that
			 * ends the signal has no closing edge; a one completes it. */
			if (interval > bit_len * 1.5) {
				finish_last_bit ();
			}
			half_pending = false;
			nbits = 0;
			last16 = 0;
			continue;
		}

		if (interval > bit_len * 0.75) {
			if (half_pending) {
				/* a lone half bit: out of step; take this as a fresh zero */
				half_pending = false;
				nbits = 0;
				last16 = 0;
			}
			push_bit (0, edge);
			bit_len = bit_len * 0.9 + interval * 0.1;
		} else if (half_pending) {
			half_pending = false;
			push_bit (1, half_start);
			bit_len = bit_len * 0.9 + (i - half_start) * 0.1;
		} else {
			half_pending = true;
			half_start = edge;
		}

		if (max_frames > 0 && out.size () >= max_frames) {
			break;
		}
	}

	if (max_frames == 0 || out.size () < max_frames) {
		finish_last_bit ();
	}

	return out;
}

std::vector<LTCFileReader::Mark>
LTCFileReader::read_ltc (uint32_t channel, uint32_t max_frames)
{
	std::vector<Mark> marks;
	if (channel >= _channels || _length <= 0) {
		return marks;
	}

	SNDFILE* sf = (SNDFILE*) _sndfile;
	if (sf_seek (sf, 0, SEEK_SET) < 0) {
		return marks;
	}

	std::vector<float> mono;
	mono.reserve (_length);
	const sf_count_t chunk = 8192;
	std::vector<float> buf (chunk * _channels);
	for (;;) {
		const sf_count_t got = sf_readf_float (sf, buf.data (), chunk);
		if (got <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < got; ++i) {
			mono.push_back (buf[i * _channels + channel]);
		}
	}

	/* 29.97 and 59.94 are the NTSC rates, 30000 / 1001 and twice that */
	double fps = _fps;
	if (fabs (fps - 30000.0 / 1001.0) < 0.01) {
		fps = 30000.0 / 1001.0;
	} else if (fabs (fps - 60000.0 / 1001.0) < 0.01) {
		fps = 60000.0 / 1001.0;
	}

	for (Frame const& f : decode (mono.data (), mono.size (), _sample_rate, fps, max_frames)) {
		marks.push_back (Mark ((double) f.start / _sample_rate, timecode_seconds (f, fps)));
	}
	return marks;
}
