// The host transport as the modulation effects follow it: time:Position
// objects read from the control sequence, the GUI's enable/disable
// messages, the notify sequence primed every cycle, and the LFO clock
// (a time in beats and a tempo) derived from the sync-mode port.
#pragma once

#include "dsp/lv2_frame.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>
#include <string>

namespace line_dsp {

// What the phaser and tremolo know of the host's transport, kept in their
// processor records across runs (plain data; zero-filled means stopped at
// frame 0, tempo 0). init runs on the host's setup thread; everything else
// on its audio thread, where it allocates nothing and takes no lock. The
// owner points control and notify at its atom ports and calls
// process_control_events at the start of each run; a host that sends no
// time:Position leaves the values where the last one (or LfoClock::finish)
// put them, so the LFO keeps running from its own clock.
struct TimeInfo {
	int64_t frame;           // transport frame at the start of the next run
	float host_tempo;        // beats per minute, last one the host sent
	float speed;             // 0 stopped, 1 playing (other values: varispeed)
	int32_t beat_unit;
	double beat_position;    // beats from the start of bar 0, times beat_unit / 4
	const LV2_Atom_Sequence* control;   // set by the owner each run; null: none
	LV2_Atom_Sequence* notify;          // set by the owner each run; null: none
	LV2_Atom_Forge forge;
	struct {
		LV2_URID atom_Float, atom_Int, atom_Long, time_Position, atom_Blank, atom_Object, atom_Sequence;
		LV2_URID bar, bar_beat, beat_unit, beats_per_bar, beats_per_minute, speed, frame;
		LV2_URID enable_ui, disable_ui;
	} uris;
	bool ui_enabled;         // between the GUI's enable_ui and disable_ui messages
	LV2_Atom_Forge_Frame saved;

	// Maps the URIDs; false when the host offers no urid:map.
	bool init(const LV2_Feature* const* features)
	{
		LV2_URID_Map* map = find_urid_map(features);
		if (!map)
			return false;
		lv2_atom_forge_init(&forge, map);
		auto m = [map](const char* u) { return map->map(map->handle, u); };
		uris.atom_Float = m(LV2_ATOM__Float);
		uris.atom_Int = m(LV2_ATOM__Int);
		uris.atom_Long = m(LV2_ATOM__Long);
		uris.time_Position = m(LV2_TIME__Position);
		uris.atom_Blank = m(LV2_ATOM__Blank);
		uris.atom_Object = m(LV2_ATOM__Object);
		uris.atom_Sequence = m(LV2_ATOM__Sequence);
		uris.bar = m(LV2_TIME__bar);
		uris.bar_beat = m(LV2_TIME__barBeat);
		uris.beat_unit = m(LV2_TIME__beatUnit);
		uris.beats_per_bar = m(LV2_TIME__beatsPerBar);
		uris.beats_per_minute = m(LV2_TIME__beatsPerMinute);
		uris.speed = m(LV2_TIME__speed);
		uris.frame = m(LV2_TIME__frame);
		uris.enable_ui = m(LINE_URI_BASE "/lv2/modulate#enable_ui");
		uris.disable_ui = m(LINE_URI_BASE "/lv2/modulate#disable_ui");
		return true;
	}

	// Start of every run: an empty notify sequence, then the control
	// sequence. The control input is read whether or not the notify port
	// is connected, so transport and GUI messages are never lost.
	void process_control_events()
	{
		if (notify) {
			const uint32_t capacity = notify->atom.size;
			lv2_atom_forge_set_buffer(&forge, (uint8_t*)notify, capacity);
			if (capacity >= sizeof(LV2_Atom_Sequence)) {
				lv2_atom_forge_sequence_head(&forge, &saved, 0);
				lv2_atom_forge_pop(&forge, &saved);
			}
		}
		for_each_object(control, uris.atom_Blank, uris.atom_Object,
		                [this](const LV2_Atom_Object* obj) { read_object(obj); });
	}

	// One object of the control sequence. Tempo and frame are taken alone;
	// the beat position only when the position carries all of bar, beat,
	// beat unit, beats per bar, tempo and speed (some hosts send a partial
	// position while stopped). Objects of other types are ignored.
	void read_object(const LV2_Atom_Object* obj)
	{
		if (obj->body.otype == uris.enable_ui) {
			ui_enabled = true;
			return;
		}
		if (obj->body.otype == uris.disable_ui) {
			ui_enabled = false;
			return;
		}
		if (obj->body.otype != uris.time_Position)
			return;
		const LV2_Atom *bar = nullptr, *bar_beat = nullptr, *unit = nullptr, *per_bar = nullptr, *bpm = nullptr,
		               *spd = nullptr, *frm = nullptr;
		lv2_atom_object_get(obj, uris.bar, &bar, uris.bar_beat, &bar_beat, uris.beat_unit, &unit,
		                    uris.beats_per_bar, &per_bar, uris.beats_per_minute, &bpm, uris.speed, &spd,
		                    uris.frame, &frm, 0);
		// A float that is not finite counts as absent: it would stall the LFO clock.
		auto is = [this](const LV2_Atom* a, LV2_URID type, uint32_t size) {
			return a && a->type == type && a->size >= size &&
			       (type != uris.atom_Float || std::isfinite(((const LV2_Atom_Float*)a)->body));
		};
		if (is(bpm, uris.atom_Float, 4))
			host_tempo = ((const LV2_Atom_Float*)bpm)->body;
		if (is(frm, uris.atom_Long, 8))
			frame = ((const LV2_Atom_Long*)frm)->body;
		if (is(bpm, uris.atom_Float, 4) && is(per_bar, uris.atom_Float, 4) && is(bar_beat, uris.atom_Float, 4) &&
		    is(spd, uris.atom_Float, 4) && is(bar, uris.atom_Long, 8) && is(unit, uris.atom_Int, 4)) {
			beat_unit = ((const LV2_Atom_Int*)unit)->body;
			speed = ((const LV2_Atom_Float*)spd)->body;
			const float bb = ((const LV2_Atom_Float*)bar_beat)->body;
			const float bpb = ((const LV2_Atom_Float*)per_bar)->body;
			const float b = (float)((const LV2_Atom_Long*)bar)->body;
			beat_position = (double)((bb + bpb * b) * (float)beat_unit * 0.25f);
		}
	}
};

// The LFO clock of one run: start time in beats and tempo in beats per
// minute, from the sync-mode port (0 Free Run, 1 Host Sync, 2 Sync Play).
// Made on the stack of a run (audio thread). Free Run counts from the
// owner's accumulator at the port's tempo; Host Sync follows the host's
// beat position and tempo; Sync Play runs at the port's tempo from the
// host's transport frame, so the LFO's phase is tied to the song position.
struct LfoClock {
	double t;        // beats
	float tempo;     // beats per minute, speed included (0 when stopped under sync)
	double rate;     // samples per second

	// bpm is the tempo port's value; accumulator the owner's free-running
	// time carried from the last run. A time or tempo that comes out not
	// finite starts again from 0.
	void start(const TimeInfo& ti, float sync, float bpm, double accumulator, double sample_rate)
	{
		rate = sample_rate;
		if (sync == 2.0f) {
			t = (double)ti.frame / sample_rate / 60.0 * bpm;
			tempo = bpm * ti.speed;
		} else if (sync == 1.0f) {
			tempo = ti.speed * ti.host_tempo;
			t = ti.beat_position;
		} else {
			t = accumulator;
			tempo = bpm;
		}
		if (!std::isfinite(t))
			t = 0.0;
		if (!std::isfinite(tempo))
			tempo = 0.0f;
	}
	// One update block of `block` samples.
	void advance(uint32_t block) { t += (double)(float)(tempo / 60.0f) / rate * block; }
	// End of run: the transport frame moves on with the speed; the
	// accumulator and the beat position take the final time.
	void finish(TimeInfo& ti, double* accumulator, uint32_t n) const
	{
		ti.frame = ti.frame + (int64_t)(ti.speed * (float)n);
		*accumulator = t;
		ti.beat_position = t;
	}
};

} // namespace line_dsp
