#pragma once

/* Follows linear timecode (LTC) decoded from an audio input. */

#include "velmor/transport/ltc_decoder.h"
#include "velmor/transport/timecode_transport_master.h"

namespace VELMOR {

/* Follows linear timecode heard on an audio input of its own. pre_process decodes
 * the cycle's audio in the process thread; locked once enough frames in a row
 * followed one another. Its resolution is one frame. */
class LTC_TransportMaster : public TimecodeTransportMaster
{
public:
	explicit LTC_TransportMaster (std::string const& name);
	~LTC_TransportMaster ();

	/* the audio input it listens on; 0 when registered */
	int create_port () override;
	void pre_process (pframes_t nframes, samplepos_t now) override;

	bool locked () const override { return _locked; }
	bool ok () const override { return _locked; }
	samplecnt_t resolution () const override;
	/* forgets the lock (and the last position, when asked) */
	void reset (bool with_position) override;

private:
	LTCDecoder _decoder;
	double _decoder_rate;
	std::atomic<bool> _locked;
	int _good_frames;        ///< frames in a row that followed one another
	int _max_frame_seen;     ///< the highest frame number since the last wrap
	int _nominal_fps;        ///< frame count per second as found from the wraps (0: not yet)
	bool _drop;
	bool _have_last;
	LTCDecoder::Frame _last;
	samplepos_t _last_pos;
	double _speed;

	void frame_decoded (LTCDecoder::Frame const&);
	bool follows (LTCDecoder::Frame const& prev, LTCDecoder::Frame const& f, int nominal) const;
};

} // namespace VELMOR
