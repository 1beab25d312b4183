#pragma once

/* Follows MIDI clock from a MIDI input: 24 clocks a quarter note, start,
 * continue, stop and song position. The position counts the clocks at the
 * session's tempo map; the speed is the clock's tempo against the map's. */

#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_via_midi.h"

namespace VELMOR {

/* Follows MIDI beat clock (24 a quarter by default) with Start, Stop, Continue and
 * song position on a MIDI input of its own, placing the clocks through the tempo
 * map; read in the process thread. Its resolution is one clock. */
class MIDIClock_TransportMaster : public TransportMaster, public TransportMasterViaMIDI
{
public:
	explicit MIDIClock_TransportMaster (std::string const& name, int ppqn = 24);
	~MIDIClock_TransportMaster ();

	/* the MIDI input it listens on; 0 when registered */
	int create_port () override;
	void pre_process (pframes_t nframes, samplepos_t now) override;
	bool speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now) override;

	bool locked () const override;
	bool ok () const override { return locked (); }
	samplecnt_t resolution () const override;
	void reset (bool with_position) override;

	/* The clock's tempo in quarter notes a minute, as measured (0 before two clocks). */
	double bpm () const { return _bpm; }
	/* a measured tempo to the resolution of "midi-clock-resolution" */
	static double quantized_bpm (double bpm);
	bool starting () const { return _starting; }
	bool rolling () const { return _rolling; }

protected:
	void on_midi (uint8_t const* msg, size_t size, samplepos_t when) override;

private:
	const int _ppqn;
	int64_t _clock_count;      ///< clocks from the song's start at the last clock
	samplepos_t _last_clock_time;
	double _clock_interval;    ///< measured, smoothed
	std::atomic<double> _bpm;
	std::atomic<bool> _rolling;
	std::atomic<bool> _starting; ///< start or continue seen, first clock not yet
	std::atomic<bool> _have_position;

	samplepos_t position_of (int64_t clocks) const;
	double map_interval_at (int64_t clocks) const;
	void clock (samplepos_t when);
};

} // namespace VELMOR
