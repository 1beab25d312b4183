#include <cmath>
#include <algorithm>

#include "temporal/tempo_map.h"
#include "velmor/config/rc_configuration.h"

#include "velmor/backend/port.h"
#include "velmor/transport/midi_clock_transport_master.h"

using namespace VELMOR;

MIDIClock_TransportMaster::MIDIClock_TransportMaster (std::string const& name, int ppqn)
	: TransportMaster (MIDIClock, name)
	, TransportMasterViaMIDI (static_cast<TransportMaster&> (*this))
	, _ppqn (ppqn)
{
	reset (true);
}

MIDIClock_TransportMaster::~MIDIClock_TransportMaster ()
{
}

int
MIDIClock_TransportMaster::create_port ()
{
	return register_input (DataType::MIDI);
}

void
MIDIClock_TransportMaster::reset (bool with_position)
{
	_last_clock_time = 0;
	_clock_interval = 0;
	_bpm = 0;
	_rolling = false;
	_starting = false;
	if (with_position) {
		_clock_count = 0;
		_have_position = false;
		_current.reset ();
	}
}

bool
MIDIClock_TransportMaster::locked () const
{
	return _have_position;
}

samplecnt_t
MIDIClock_TransportMaster::resolution () const
{
	/* a clock */
	return (samplecnt_t) std::max (1.0, map_interval_at (_clock_count));
}

samplepos_t
MIDIClock_TransportMaster::position_of (int64_t clocks) const
{
	/* the tempo map's own position of that many clocks */
	const Temporal::Beats b = Temporal::Beats::ticks (clocks * Temporal::Beats::PPQN / _ppqn);
	return Temporal::TempoMap::use ()->sample_at (b);
}

double
MIDIClock_TransportMaster::map_interval_at (int64_t clocks) const
{
	/* in double precision: a clock at 120 bpm and 48 kHz is exactly 1000 samples,
	 * but not at most tempos */
	Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
	const Temporal::Beats a = Temporal::Beats::ticks (clocks * Temporal::Beats::PPQN / _ppqn);
	const Temporal::Beats b = Temporal::Beats::ticks ((clocks + _ppqn) * Temporal::Beats::PPQN / _ppqn);
	return (double) (tm->sample_at (b) - tm->sample_at (a)) / _ppqn;
}

void
MIDIClock_TransportMaster::pre_process (pframes_t nframes, samplepos_t now)
{
	if (!_collect) {
		return;
	}
	parse_midi (nframes, now);

	/* clocks stopped coming for longer than a few of them while rolling: the
	 * source is gone (a source that stops says so with a stop message) */
	if (_rolling && _clock_interval > 0) {
		const double timeout = std::max (4.0 * _clock_interval, 2.0 * nframes);
		if ((double) (now + nframes - _last_clock_time) > timeout) {
			_rolling = false;
			_have_position = false;
		}
	}
}

void
MIDIClock_TransportMaster::on_midi (uint8_t const* msg, size_t size, samplepos_t when)
{
	switch (msg[0]) {
	case 0xF8:
		clock (when);
		break;
	case 0xFA: /* start: from the top, rolling with the first clock */
		_clock_count = 0;
		_starting = true;
		_rolling = false;
		_have_position = true;
		_clock_interval = 0;
		_current.update (position_of (0), when, 0);
		break;
	case 0xFB: /* continue: from the song position, rolling with the first clock */
		_starting = true;
		_rolling = false;
		_have_position = true;
		_clock_interval = 0;
		_current.update (position_of (_clock_count), when, 0);
		break;
	case 0xFC: /* stop */
		_rolling = false;
		_starting = false;
		_current.update (position_of (_clock_count), when, 0);
		break;
	case 0xF2: /* song position, in sixteenths (six clocks) */
		if (size >= 3 && !_rolling) {
			_clock_count = (int64_t) ((msg[1] & 0x7F) | ((msg[2] & 0x7F) << 7)) * 6 * _ppqn / 24;
			_have_position = true;
			_current.update (position_of (_clock_count), when, 0);
		}
		break;
	default:
		break;
	}
}

/* The tempo measured from the clocks jitters with their timing: it is given to
 * the user's resolution (1: whole beats per minute; 0: as measured), as the
 * sending device most likely set it. */
double
MIDIClock_TransportMaster::quantized_bpm (double bpm)
{
	const double res = Config ? Config->get_midi_clock_resolution () : 1.0;
	if (!(res > 0) || !std::isfinite (bpm)) {
		return bpm;
	}
	return std::max (res, std::round (bpm / res) * res);
}

void
MIDIClock_TransportMaster::clock (samplepos_t when)
{
	if (!_starting && !_rolling) {
		/* clocks while stopped set the tempo only */
		if (_last_clock_time > 0 && when > _last_clock_time) {
			const double iv = (double) (when - _last_clock_time);
			_clock_interval = _clock_interval > 0 ? 0.9 * _clock_interval + 0.1 * iv : iv;
			_bpm = quantized_bpm (60.0 * engine_rate () / (_clock_interval * _ppqn));
		}
		_last_clock_time = when;
		return;
	}
	if (_starting) {
		/* the first clock after start or continue is the song position itself */
		_starting = false;
		_rolling = true;
		_last_clock_time = when;
		_current.update (position_of (_clock_count), when, _clock_interval > 0 ? map_interval_at (_clock_count) / _clock_interval : 1.0);
		return;
	}
	const double iv = (double) (when - _last_clock_time);
	if (iv <= 0) {
		return;
	}
	/* a running mean over about a beat: message times jitter by a cycle on some
	 * interfaces, the tempo itself changes slowly */
	_clock_interval = _clock_interval > 0 ? _clock_interval + (iv - _clock_interval) / std::min<double> (_ppqn, (double) _clock_count + 2) : iv;
	_bpm = quantized_bpm (60.0 * engine_rate () / (_clock_interval * _ppqn));
	++_clock_count;
	_last_clock_time = when;
	const double speed = map_interval_at (_clock_count) / _clock_interval;
	_current.update (position_of (_clock_count), when, speed);
}

bool
MIDIClock_TransportMaster::speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now)
{
	if (!locked ()) {
		return false;
	}
	double spd;
	_current.read (last_position, when, spd);
	speed = _rolling ? spd : 0.0;
	position = last_position + (samplepos_t) llrint ((double) (now - when) * speed);
	return true;
}
