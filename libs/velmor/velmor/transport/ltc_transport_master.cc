#include <cmath>

#include "temporal/timecode.h"

#include "velmor/backend/port.h"
#include "velmor/process/buffer.h"
#include "velmor/transport/ltc_transport_master.h"

using namespace VELMOR;

LTC_TransportMaster::LTC_TransportMaster (std::string const& name)
	: TimecodeTransportMaster (LTC, name)
	, _decoder (engine_rate ())
	, _decoder_rate (engine_rate ())
{
	reset (true);
}

LTC_TransportMaster::~LTC_TransportMaster ()
{
}

int
LTC_TransportMaster::create_port ()
{
	return register_input (DataType::AUDIO);
}

void
LTC_TransportMaster::reset (bool with_position)
{
	_decoder.reset ();
	_locked = false;
	_good_frames = 0;
	_max_frame_seen = -1;
	_nominal_fps = 0;
	_drop = false;
	_have_last = false;
	_speed = 0;
	if (with_position) {
		_current.reset ();
		_last_pos = 0;
	}
}

samplecnt_t
LTC_TransportMaster::resolution () const
{
	/* a frame */
	const double fps = Timecode::timecode_to_frames_per_second (apparent_timecode_format ());
	return (samplecnt_t) std::max (1.0, engine_rate () / fps);
}

void
LTC_TransportMaster::pre_process (pframes_t nframes, samplepos_t now)
{
	Port* p = input ();
	if (!_collect || !p || p->type () != DataType::AUDIO) {
		return;
	}
	if (_decoder_rate != engine_rate ()) {
		/* the rate changed: the bit clock estimate starts again from it */
		_decoder_rate = engine_rate ();
		_decoder = LTCDecoder (_decoder_rate);
		reset (false);
	}
	AudioBuffer& buf = static_cast<AudioPort*> (p)->get_audio_buffer (nframes);
	_decoder.decode (buf.data (), nframes, now - input_latency ());
	LTCDecoder::Frame f;
	while (_decoder.pop (f)) {
		frame_decoded (f);
	}

	/* no frame for more than two frames' time (and two cycles): the signal is gone */
	if (_have_last) {
		const double frame_len = engine_rate () / (_nominal_fps ? _nominal_fps : 25);
		const double timeout = std::max (2.5 * frame_len / std::max (_speed, 0.25), 2.0 * nframes);
		if ((double) (now + nframes - _last.end) > timeout) {
			/* the next signal may be another: its rate is found again */
			_locked = false;
			_good_frames = 0;
			_have_last = false;
			_nominal_fps = 0;
			_max_frame_seen = -1;
		}
	}
}

bool
LTC_TransportMaster::follows (LTCDecoder::Frame const& prev, LTCDecoder::Frame const& f, int nominal) const
{
	Timecode::Time t (nominal);
	t.hours = prev.hours;
	t.minutes = prev.minutes;
	t.seconds = prev.seconds;
	t.frames = prev.frames;
	t.drop = prev.drop_frame;
	Timecode::increment (t, 0);
	return (int) t.hours == f.hours && (int) t.minutes == f.minutes && (int) t.seconds == f.seconds && (int) t.frames == f.frames;
}

void
LTC_TransportMaster::frame_decoded (LTCDecoder::Frame const& f)
{
	/* the frame rate shows in the frame numbers: the highest before they wrap */
	if (_have_last && f.frames == 0 && _last.frames > 0) {
		const int n = _last.frames + 1;
		if (n == 24 || n == 25 || n == 30) {
			_nominal_fps = n;
		}
	}
	_max_frame_seen = std::max (_max_frame_seen, f.frames);
	_drop = f.drop_frame;
	int nominal = _nominal_fps;
	if (!nominal) {
		/* before the first wrap: the frame length says it, at the speed the
		 * bit clock shows (good enough to tell 24, 25 and 30 apart at speed 1) */
		const double len = (double) (f.end - f.start);
		const double fps = len > 0 ? engine_rate () / len : 25;
		nominal = fps < 24.5 ? 24 : (fps < 27.5 ? 25 : 30);
		nominal = std::max (nominal, std::min (30, _max_frame_seen + 1));
		if (f.drop_frame) {
			nominal = 30;
		}
	}
	const Timecode::TimecodeFormat fmt = format_for (nominal, f.drop_frame);
	_apparent_format = fmt;
	const double fps = Timecode::timecode_to_frames_per_second (fmt);

	if (_have_last && follows (_last, f, nominal)) {
		++_good_frames;
	} else {
		_good_frames = 0;
	}

	/* the speed from how long the frame took against its nominal length */
	const double nominal_len = engine_rate () / fps;
	const double len = (double) (f.end - f.start);
	double speed = len > 0 ? nominal_len / len : 0;
	if (_good_frames > 1 && _speed > 0) {
		speed = 0.75 * _speed + 0.25 * speed;
	}
	_speed = speed;

	/* the timecode names the frame's start; it is complete at its end */
	const samplepos_t pos = timecode_samples (f.hours, f.minutes, f.seconds, f.frames, fps, f.drop_frame);
	_current.update (pos + timecode_offset () + (samplepos_t) llrint ((double) (f.end - f.start) * speed), f.end, speed);
	_last = f;
	_have_last = true;
	_last_pos = pos;
	_locked = _good_frames >= 2;
}
