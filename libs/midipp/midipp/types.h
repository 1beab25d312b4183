#pragma once

#include <cstddef>
#include <cstdint>

namespace MIDI {

typedef unsigned char byte;
typedef uint8_t channel_t;
typedef uint16_t pitchbend_t;
/** A time stamp in samples. */
typedef int64_t samplecnt_t;

/** Message kinds, by status byte (channel messages with channel 0). */
enum eventType {
	none = 0x00,
	off = 0x80,
	on = 0x90,
	polypress = 0xA0,
	controller = 0xB0,
	program = 0xC0,
	chanpress = 0xD0,
	pitchbend = 0xE0,
	sysex = 0xF0,
	mtc_quarter = 0xF1,
	position = 0xF2,
	song = 0xF3,
	tune = 0xF6,
	eox = 0xF7,
	timing = 0xF8,
	tick = 0xF9,
	start = 0xFA,
	contineu = 0xFB,
	stop = 0xFC,
	active = 0xFE,
	reset = 0xFF
};

/** The two data bytes of a note, key-pressure or controller message. */
struct EventTwoBytes {
	union {
		byte note_number;
		byte controller_number;
	};
	union {
		byte velocity;
		byte value;
	};
};

} // namespace MIDI
