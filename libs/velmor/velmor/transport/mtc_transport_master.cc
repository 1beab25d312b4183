#include <cmath>

#include "temporal/timecode.h"

#include "velmor/backend/port.h"
#include "velmor/transport/mtc_transport_master.h"

using namespace VELMOR;

namespace {

/* the rate bits of the hours byte: 24, 25, 29.97 drop-frame, 30 */
int
nominal_fps (int code)
{
	switch (code & 3) {
	case 0: return 24;
	case 1: return 25;
	default: return 30;
	}
}

} // namespace

MTC_TransportMaster::MTC_TransportMaster (std::string const& name)
	: TimecodeTransportMaster (MTC, name)
	, TransportMasterViaMIDI (static_cast<TransportMaster&> (*this))
{
	reset (true);
}

MTC_TransportMaster::~MTC_TransportMaster ()
{
}

int
MTC_TransportMaster::create_port ()
{
	return register_input (DataType::MIDI);
}

void
MTC_TransportMaster::reset (bool with_position)
{
	_next_piece = -1;
	_piece0_time = 0;
	_last_qf_time = 0;
	_quarter_frames = 0;
	_qf_samples = engine_rate () / (25.0 * 4.0);
	_speed = 0;
	_locked = false;
	_stopped = false;
	_last_cycle_end = 0;
	if (with_position) {
		_have_position = false;
		_current.reset ();
	}
}

bool
MTC_TransportMaster::locked () const
{
	return _have_position && (_locked || _stopped);
}

bool
MTC_TransportMaster::ok () const
{
	return locked ();
}

samplecnt_t
MTC_TransportMaster::resolution () const
{
	/* a quarter frame */
	return (samplecnt_t) std::max (1.0, _qf_samples);
}

void
MTC_TransportMaster::pre_process (pframes_t nframes, samplepos_t now)
{
	if (!_collect) {
		return;
	}
	parse_midi (nframes, now);
	_last_cycle_end = now + nframes;

	/* no quarter frame for more than two frames (and at least two cycles): the
	 * source has stopped where it was */
	if (_locked && !_stopped) {
		const double timeout = std::max (8.0 * _qf_samples, 2.0 * nframes);
		if ((double) (now + nframes - _last_qf_time) > timeout) {
			samplepos_t pos, when;
			double spd;
			_current.read (pos, when, spd);
			/* where it stood at the last quarter frame */
			_current.update (pos + (samplepos_t) llrint ((double) (_last_qf_time - when) * spd), _last_qf_time, 0);
			_stopped = true;
			_locked = false;
			_next_piece = -1;
		}
	}
}

void
MTC_TransportMaster::on_midi (uint8_t const* msg, size_t size, samplepos_t when)
{
	if (size == 2 && msg[0] == 0xF1) {
		quarter_frame (msg[1], when);
	} else if (size == 10 && msg[0] == 0xF0 && msg[1] == 0x7F && msg[3] == 0x01 && msg[4] == 0x01 && msg[9] == 0xF7) {
		full_frame (msg, when);
	}
}

void
MTC_TransportMaster::quarter_frame (uint8_t data, samplepos_t when)
{
	const int piece = (data >> 4) & 7;
	_last_qf_time = when;

	if (piece == 0) {
		_next_piece = 0;
		_piece0_time = when;
	}
	if (_next_piece != piece) {
		/* out of order (or running backwards): wait for the next piece 0 */
		_next_piece = -1;
		return;
	}
	_pieces[piece] = data & 0x0F;
	if (piece < 7) {
		++_next_piece;
		/* between complete positions the known position moves on by a quarter frame */
		if (_locked && !_stopped) {
			samplepos_t pos, w;
			double spd;
			_current.read (pos, w, spd);
			_current.update (pos + (samplepos_t) llrint ((double) (when - w) * spd), when, spd);
		}
		return;
	}
	_next_piece = -1;

	const int frames = _pieces[0] | (_pieces[1] << 4);
	const int seconds = _pieces[2] | (_pieces[3] << 4);
	const int minutes = _pieces[4] | (_pieces[5] << 4);
	const int hours = _pieces[6] | ((_pieces[7] & 1) << 4);
	const int rate_code = (_pieces[7] >> 1) & 3;

	const int nominal = nominal_fps (rate_code);
	const Timecode::TimecodeFormat fmt = format_for (nominal, rate_code == 2);
	_qf_samples = engine_rate () / (Timecode::timecode_to_frames_per_second (fmt) * 4.0);

	/* seven quarter frames passed since piece 0 */
	double speed = 0;
	if (when > _piece0_time) {
		speed = 7.0 * _qf_samples / (double) (when - _piece0_time);
	}
	if (_locked && _speed > 0) {
		/* smooth the jitter of message times over a few positions */
		speed = 0.5 * _speed + 0.5 * speed;
	}
	_speed = speed;

	/* the position was that of piece 0; with the frame count after the
	 * message's eight pieces it is two frames on when the next piece 0 arrives */
	set_position (hours, minutes, seconds, frames, rate_code, _piece0_time, speed);
	_current.update (_current.position.load () + (samplepos_t) llrint ((double) (when - _piece0_time) * speed), when, speed);
	_locked = true;
	_stopped = false;
}

void
MTC_TransportMaster::full_frame (uint8_t const* msg, samplepos_t when)
{
	/* F0 7F <device> 01 01 hr mn sc fr F7: a locate; the source stands still there */
	const int rate_code = (msg[5] >> 5) & 3;
	set_position (msg[5] & 0x1F, msg[6], msg[7], msg[8], rate_code, when, 0);
	_locked = false;
	_stopped = true;
	_next_piece = -1;
	_speed = 0;
}

void
MTC_TransportMaster::set_position (int h, int m, int s, int f, int rate_code, samplepos_t when, double speed)
{
	const int nominal = nominal_fps (rate_code);
	const bool drop = rate_code == 2;
	const Timecode::TimecodeFormat fmt = format_for (nominal, drop);
	_apparent_format = fmt;
	const samplepos_t pos = timecode_samples (h, m, s, f, Timecode::timecode_to_frames_per_second (fmt), drop) + timecode_offset ();
	_current.update (pos, when, speed);
	_have_position = true;
}

bool
MTC_TransportMaster::speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now)
{
	if (!locked ()) {
		return false;
	}
	double spd;
	_current.read (last_position, when, spd);
	speed = _stopped ? 0.0 : spd;
	position = last_position + (samplepos_t) llrint ((double) (now - when) * speed);
	return true;
}
