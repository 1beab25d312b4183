#pragma once

/* Follows MIDI time code from a MIDI input: quarter-frame messages while the
 * source rolls (eight of them carry one position, two frames apart) and
 * full-frame messages when it locates. */

#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master_via_midi.h"

namespace VELMOR {

/* Follows MIDI time code on a MIDI input of its own: quarter frames give the
 * position every two frames and the speed, full frames a locate. The MIDI is read
 * in the process thread (pre_process); its resolution is a quarter frame. */
class MTC_TransportMaster : public TimecodeTransportMaster, public TransportMasterViaMIDI
{
public:
	explicit MTC_TransportMaster (std::string const& name);
	~MTC_TransportMaster ();

	int create_port () override;
	void pre_process (pframes_t nframes, samplepos_t now) override;
	/* where the source is now, worked out from the last complete position and the
	 * measured speed; false while there is none */
	bool speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now) override;

	/* locked: quarter frames arrive in order; ok: locked or stopped at a known position */
	bool locked () const override;
	bool ok () const override;
	samplecnt_t resolution () const override;
	void reset (bool with_position) override;

protected:
	void on_midi (uint8_t const* msg, size_t size, samplepos_t when) override;

private:
	/* the eight pieces of the position being received */
	uint8_t _pieces[8];
	int _next_piece;        ///< the piece expected next (-1: wait for piece 0)
	samplepos_t _piece0_time;
	samplepos_t _last_qf_time;
	int _quarter_frames;    ///< quarter frames since the last position was complete
	double _qf_samples;     ///< nominal samples of a quarter frame
	double _speed;          ///< measured over the last eight quarter frames
	std::atomic<bool> _locked;
	std::atomic<bool> _stopped; ///< the source stopped (or located): speed 0 at the last position
	std::atomic<bool> _have_position;
	samplepos_t _last_cycle_end;

	void quarter_frame (uint8_t data, samplepos_t when);
	void full_frame (uint8_t const* msg, samplepos_t when);
	void set_position (int h, int m, int s, int f, int rate_code, samplepos_t when, double speed);
};

} // namespace VELMOR
