#pragma once

#include <cstddef>
#include <cstdint>

namespace Noktal {

/* Status bytes of the MIDI wire protocol (channel messages with channel 0). */
enum MidiStatus : uint8_t {
	MIDI_CMD_NOTE_OFF = 0x80,
	MIDI_CMD_NOTE_ON = 0x90,
	MIDI_CMD_NOTE_PRESSURE = 0xA0,
	MIDI_CMD_CONTROL = 0xB0,
	MIDI_CMD_PGM_CHANGE = 0xC0,
	MIDI_CMD_CHANNEL_PRESSURE = 0xD0,
	MIDI_CMD_BENDER = 0xE0,
	MIDI_CMD_COMMON_SYSEX = 0xF0,
	MIDI_CMD_COMMON_MTC_QUARTER = 0xF1,
	MIDI_CMD_COMMON_SONG_POS = 0xF2,
	MIDI_CMD_COMMON_SONG_SELECT = 0xF3,
	MIDI_CMD_COMMON_TUNE_REQUEST = 0xF6,
	MIDI_CMD_COMMON_SYSEX_END = 0xF7,
	MIDI_CMD_COMMON_CLOCK = 0xF8,
	MIDI_CMD_COMMON_TICK = 0xF9,
	MIDI_CMD_COMMON_START = 0xFA,
	MIDI_CMD_COMMON_CONTINUE = 0xFB,
	MIDI_CMD_COMMON_STOP = 0xFC,
	MIDI_CMD_COMMON_SENSING = 0xFE,
	MIDI_CMD_COMMON_RESET = 0xFF
};

/* Controller numbers with a meaning of their own. */
enum MidiController : uint8_t {
	MIDI_CTL_MSB_BANK = 0x00,
	MIDI_CTL_MSB_MODWHEEL = 0x01,
	MIDI_CTL_MSB_MAIN_VOLUME = 0x07,
	MIDI_CTL_MSB_PAN = 0x0A,
	MIDI_CTL_LSB_BANK = 0x20,
	MIDI_CTL_SUSTAIN = 0x40,
	MIDI_CTL_ALL_SOUNDS_OFF = 0x78,
	MIDI_CTL_RESET_CONTROLLERS = 0x79,
	MIDI_CTL_ALL_NOTES_OFF = 0x7B
};

/** Total size in bytes (status included) of a message that starts with
 *  @p status, or -1 when the size is not fixed (system exclusive) and 0 when
 *  @p status is not a status byte. */
inline int
midi_event_size(uint8_t status)
{
	if (status < 0x80) {
		return 0;
	}
	if (status < 0xF0) {
		switch (status & 0xF0) {
		case MIDI_CMD_PGM_CHANGE:
		case MIDI_CMD_CHANNEL_PRESSURE:
			return 2;
		default:
			return 3;
		}
	}
	switch (status) {
	case MIDI_CMD_COMMON_SYSEX:
		return -1;
	case MIDI_CMD_COMMON_MTC_QUARTER:
	case MIDI_CMD_COMMON_SONG_SELECT:
		return 2;
	case MIDI_CMD_COMMON_SONG_POS:
		return 3;
	default:
		return 1;
	}
}

/** True when @p buf (of @p len bytes) is one complete, well-formed MIDI message:
 *  a status byte followed by the right number of data bytes (below 0x80), or a
 *  system-exclusive message framed by 0xF0 ... 0xF7. */
inline bool
midi_event_is_valid(const uint8_t* buf, size_t len)
{
	if (!buf || len == 0) {
		return false;
	}
	const int size = midi_event_size(buf[0]);
	if (size == 0) {
		return false;
	}
	if (size < 0) {
		if (len < 2 || buf[len - 1] != MIDI_CMD_COMMON_SYSEX_END) {
			return false;
		}
		for (size_t i = 1; i + 1 < len; ++i) {
			if (buf[i] & 0x80) {
				return false;
			}
		}
		return true;
	}
	if ((size_t)size != len) {
		return false;
	}
	for (size_t i = 1; i < len; ++i) {
		if (buf[i] & 0x80) {
			return false;
		}
	}
	return true;
}

} // namespace Noktal
