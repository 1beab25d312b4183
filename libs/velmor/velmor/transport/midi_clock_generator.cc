#include "velmor/transport/midi_clock_generator.h"

#include <algorithm>
#include <cmath>

#include "temporal/tempo_map.h"

#include "velmor/process/buffer.h"

using namespace VELMOR;

namespace {

/* ticks of the tempo map between two clocks */
const int64_t ticks_per_clock = Temporal::ticks_per_beat / 24;

void
put (MidiBuffer& out, uint32_t at, uint8_t status)
{
	out.push_back (at, 1, &status);
}

} // namespace

uint16_t
MidiClockGenerator::song_position (Temporal::Beats const& b)
{
	const int64_t sixteenths = std::max<int64_t> (0, b.to_ticks ()) / (Temporal::ticks_per_beat / 4);
	return (uint16_t) std::min<int64_t> (sixteenths, 0x3fff);
}

void
MidiClockGenerator::send_position (MidiBuffer& out, samplepos_t where)
{
	Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::use ();
	const uint16_t spp = song_position (tmap->quarters_at_sample (std::max<samplepos_t> (0, where)));
	const uint8_t m[3] = { song_position_pointer, (uint8_t) (spp & 0x7f), (uint8_t) ((spp >> 7) & 0x7f) };
	out.push_back (0, 3, m);
}

void
MidiClockGenerator::process (MidiBuffer& out, pframes_t nframes, samplepos_t start, double speed, bool on)
{
	if (!on) {
		/* turned off while rolling: the followers stop with it */
		if (_rolling) {
			put (out, 0, stop);
		}
		_rolling = false;
		_next = -1;
		return;
	}

	if (speed <= 0) {
		/* (backwards has no clock: the followers stand) */
		if (_rolling) {
			put (out, 0, stop);
			_rolling = false;
		}
		if (start != _next) {
			/* moved while stopped: where to continue from */
			send_position (out, start);
			_next = start;
		}
		return;
	}

	Temporal::TempoMap::SharedPtr tmap = Temporal::TempoMap::use ();
	const Temporal::Beats here = tmap->quarters_at_sample (std::max<samplepos_t> (0, start));

	bool jumped = false;
	if (!_rolling) {
		if (here.to_ticks () <= 0) {
			put (out, 0, MidiClockGenerator::start);
		} else {
			send_position (out, start);
			put (out, 0, continue_);
		}
		_rolling = true;
		jumped = true;
	} else if (start != _next) {
		/* a jump while rolling */
		put (out, 0, stop);
		send_position (out, start);
		put (out, 0, continue_);
		jumped = true;
	}
	if (jumped) {
		/* the first clock at or after the place */
		_next_clock = (std::max<int64_t> (0, here.to_ticks ()) + ticks_per_clock - 1) / ticks_per_clock;
	}

	const samplepos_t end = start + (samplecnt_t) llrint (nframes * speed);
	for (;; ++_next_clock) {
		const samplepos_t s = tmap->sample_at (Temporal::Beats::ticks (_next_clock * ticks_per_clock));
		if (s >= end) {
			break;
		}
		/* (a clock that rounding puts just before the cycle goes at its start) */
		const uint32_t at = s <= start ? 0 : std::min<uint32_t> (nframes - 1, (uint32_t) ((double) (s - start) / speed));
		put (out, at, clock);
	}
	_next = end;
}
