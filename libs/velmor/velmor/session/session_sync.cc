/* The session following a transport master: the choice of master, and each
 * cycle's chase (locate, start, stop, and varispeed to stay on the master).
 * And the session's own sync ports: MMC commands and timecode it sends. */

#include <cmath>

#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/transport/sync_ports.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/timecode_transport_master.h"
#include "velmor/transport/transport_master_manager.h"

using namespace VELMOR;

void
Session::request_sync_source (SyncSource s)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	tmm.init ();
	request_sync_source (tmm.master_by_type (s));
}

void
Session::request_sync_source (std::shared_ptr<TransportMaster> tm)
{
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	if (!tm) {
		config.set_external_sync (false);
		return;
	}
	if (tmm.set_current (tm)) {
		return;
	}
	/* the master is heard from scratch: what it said before may be old (the
	 * process thread starts it over, before the chase reads it) */
	tm->request_reset (false);
	config.set_external_sync (true);
}

void
Session::follow_transport_master (pframes_t nframes, samplepos_t now)
{
	TransportMaster* tm = TransportMasterManager::instance ().current_in_process_context ();
	if (!tm) {
		return;
	}
	/* also when the masters' feed skipped this cycle */
	tm->reset_if_requested ();
	double mspeed = 0;
	samplepos_t mpos = 0, last_pos = 0, when = 0;
	const bool rolling = _motion_state == Rolling && _transport_speed != 0;

	if (!tm->speed_and_position (mspeed, mpos, last_pos, when, now)) {
		/* no usable signal: keep rolling if asked to, else stop where we are */
		if (rolling && _chase_rolling && !(Config && Config->get_transport_masters_just_roll_when_sync_lost ())) {
			realtime_stop (false, false);
			_chase_rolling = false;
		}
		return;
	}

	const sampleoffset_t delta = mpos - _transport_sample;
	tm->set_current_delta (delta);

	/* chasing timecode: the session's frame rate may follow the master's (set
	 * by the butler: a change of the session's configuration is announced) */
	if ((tm->type () == MTC || tm->type () == LTC) && Config && Config->get_timecode_sync_frame_rate ()) {
		const int fmt = (int) static_cast<TimecodeTransportMaster*> (tm)->apparent_timecode_format ();
		if (fmt != (int) config.get_timecode_format () && _pending_timecode_format.exchange (fmt) != fmt) {
			summon_butler ();
		}
	}

	if (mspeed == 0) {
		/* the master stands: so does the transport, at the master's position */
		if (rolling && tm->allows (TR_StartStop)) {
			realtime_stop (false, false);
			_chase_rolling = false;
		}
		if (!rolling || tm->allows (TR_StartStop)) {
			if (delta != 0 && tm->allows (TR_Locate) && _motion_state != Rolling) {
				do_locate (mpos, false, true, false, false);
			}
		}
		return;
	}

	/* the master rolls */
	const double resolution = (double) std::max<samplecnt_t> (1, tm->resolution ());
	/* more than a second, or half a second and ten resolutions off: jump instead of
	 * catching up by speed */
	const double jump = std::max (0.25 * _current_sample_rate, 10.0 * resolution);

	if (!rolling) {
		if (!tm->allows (TR_StartStop)) {
			return;
		}
		_requested_speed = mspeed;
		if (delta != 0 && tm->allows (TR_Locate)) {
			do_locate (mpos, true, true, false, false);
		} else {
			start_transport ();
		}
		_transport_speed = mspeed;
		_chase_rolling = true;
		return;
	}

	if (std::fabs ((double) delta) > jump && tm->allows (TR_Locate)) {
		/* locate keeps rolling; the master's position is that of this cycle's start */
		do_locate (mpos, true, true, false, false);
		_transport_speed = mspeed;
		return;
	}

	if (!tm->allows (TR_Speed)) {
		/* rolling at the engine's own speed; only large offsets are mended (by locate) */
		_transport_speed = 1.0;
		return;
	}

	double speed = mspeed;
	if (tm->sample_clock_synced () && std::fabs (mspeed - 1.0) < 0.002) {
		/* same clock as the interface: no drift to follow, only offsets */
		speed = 1.0;
	}
	/* close the distance over about eight cycles, at most five percent faster or slower */
	const double span = 8.0 * std::max<pframes_t> (nframes, 1);
	double correction = (double) delta / span;
	const double limit = 0.05 * std::fabs (speed);
	correction = std::max (-limit, std::min (limit, correction));
	_transport_speed = speed + correction;
}

/* ---- the session's own sync ports */

void
Session::setup_sync_ports ()
{
	if (_sync_ports) {
		return;
	}
	_sync_ports = new SyncPorts (*this);
	if (_pending_sync_ports_state) {
		_sync_ports->set_state (*_pending_sync_ports_state, ZELT::Stateful::loading_state_version);
		delete _pending_sync_ports_state;
		_pending_sync_ports_state = nullptr;
	}
}

void
Session::drop_sync_ports ()
{
	delete _sync_ports;
	_sync_ports = nullptr;
	delete _pending_sync_ports_state;
	_pending_sync_ports_state = nullptr;
}

std::shared_ptr<MidiPort>
Session::mtc_output_port () const
{
	return _sync_ports ? _sync_ports->mtc_output () : std::shared_ptr<MidiPort> ();
}

std::shared_ptr<MidiPort>
Session::midi_clock_output_port () const
{
	return _sync_ports ? _sync_ports->midi_clock_output () : std::shared_ptr<MidiPort> ();
}

std::shared_ptr<MidiPort>
Session::mmc_output_port () const
{
	return _sync_ports ? _sync_ports->mmc_output () : std::shared_ptr<MidiPort> ();
}

std::shared_ptr<MidiPort>
Session::mmc_input_port () const
{
	return _sync_ports ? _sync_ports->mmc_input () : std::shared_ptr<MidiPort> ();
}

std::shared_ptr<AudioPort>
Session::ltc_output_port () const
{
	return _sync_ports ? _sync_ports->ltc_output () : std::shared_ptr<AudioPort> ();
}

void
Session::send_mmc_locate (samplepos_t pos)
{
	if (!_sync_ports || !Config || !Config->get_send_mmc ()) {
		return;
	}
	Timecode::Time tc;
	sample_to_timecode (std::max<samplepos_t> (0, pos), tc, true, false);
	_sync_ports->send_mmc_locate (Config->get_mmc_send_device_id (), tc, config.get_timecode_format ());
}

void
Session::request_suspend_timecode_transmission ()
{
	if (_sync_ports) {
		_sync_ports->request_timecode_suspension (true);
	}
}

void
Session::request_resume_timecode_transmission ()
{
	if (_sync_ports) {
		_sync_ports->request_timecode_suspension (false);
	}
}

bool
Session::timecode_transmission_suspended () const
{
	return _sync_ports && _sync_ports->timecode_suspended ();
}
