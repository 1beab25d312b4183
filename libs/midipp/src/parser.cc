/*
 * Splits a raw MIDI byte stream into messages and emits a signal for each. feed() passes every
 * byte to scanner(), which gathers messages in _buffer and hands complete ones to deliver();
 * real-time bytes go straight to deliver_realtime(). The state carries over between calls, so a
 * message may be split across buffers. An _expected of 0 means that no fixed-length message is
 * open.
 */
#include "midipp/parser.h"

namespace MIDI {

namespace {

// The length includes the status byte. System statuses not listed count as one byte; sysex never
// comes through here, as its length is open.
size_t
message_size(byte status)
{
	if (status < 0xF0) {
		const byte kind = status & 0xF0;
		return (kind == program || kind == chanpress) ? 2 : 3;
	}
	switch (status) {
	case mtc_quarter:
	case song:
		return 2;
	case position:
		return 3;
	default:
		return 1;
	}
}

} // namespace

// The minimum of 16 leaves ample room for the fixed-length messages, which are at most 3 bytes, so
// scanner() stores those without a bounds check.
Parser::Parser(size_t max_message_size)
    : _buffer(max_message_size < 16 ? 16 : max_message_size)
{
}

Parser::~Parser() {}

// Forgets a partial message and the running status; the counters and the timestamp are kept.
void
Parser::reset_state()
{
	_len = 0;
	_expected = 0;
	_in_sysex = false;
	_sysex_overflow = false;
	_running_status = 0;
}

void
Parser::feed(const byte* data, size_t len)
{
	for (size_t i = 0; i < len; ++i) {
		scanner(data[i]);
	}
}

void
Parser::start_message(byte status)
{
	_buffer[0] = status;
	_len = 1;
	_expected = message_size(status);
}

void
Parser::scanner(byte b)
{
	// Real-time bytes may fall between the bytes of another message. They leave the buffer and
	// running status alone, so 90 3C F8 64 gives a clock and then an intact note on.
	if (b >= 0xF8) {
		deliver_realtime(b);
		return;
	}

	if (b & 0x80) {
		if (_in_sysex) {
			if (b == MIDI::eox) {
				end_sysex(true);
				return;
			}
			/* any other status byte ends the dump */
			end_sysex(false);
		}

		// A status byte that cut a dump short continues here and begins its own message.
		switch (b) {
		case MIDI::eox:
			/* end of a dump that never started */
			_len = 0;
			_expected = 0;
			return;
		case MIDI::sysex:
			_running_status = 0;
			_in_sysex = true;
			_sysex_overflow = false;
			_buffer[0] = b;
			_len = 1;
			_expected = 0;
			return;
		default:
			break;
		}

		if (b >= 0xF0) {
			/* system common: cancels running status */
			_running_status = 0;
			start_message(b);
			// A one-byte message has no data byte to complete it, so it is delivered now.
			if (_expected == 1) {
				deliver(_buffer.data(), 1);
				_len = 0;
				_expected = 0;
			}
			return;
		}

		_running_status = b;
		start_message(b);
		return;
	}

	/* a data byte */
	if (_in_sysex) {
		// One place is held back for the closing eox, which end_sysex() adds without a check.
		if (_len < _buffer.size() - 1) {
			_buffer[_len++] = b;
		} else {
			_sysex_overflow = true;
		}
		return;
	}

	if (_expected == 0) {
		if (!_running_status) {
			/* no status in force: nothing to attach the byte to */
			return;
		}
		// Under running status the data comes without a status byte: after 90 3C 64, the bytes 3E
		// 64 become 90 3E 64.
		start_message(_running_status);
	}

	_buffer[_len++] = b;

	if (_len == _expected) {
		deliver(_buffer.data(), _len);
		_len = 0;
		_expected = 0;
	}
}

void
Parser::end_sysex(bool with_eox)
{
	_in_sysex = false;
	// A dump that did not fit is dropped whole and counted, not delivered cut off.
	if (_sysex_overflow) {
		++_dropped;
		_sysex_overflow = false;
		_len = 0;
		return;
	}
	if (with_eox) {
		_buffer[_len++] = MIDI::eox;
	}
	deliver(_buffer.data(), _len);
	_len = 0;
	_expected = 0;
}

void
Parser::deliver_realtime(byte b)
{
	byte msg[1] = {b};
	++_message_count;
	any(*this, msg, 1, _timestamp);
	switch (b) {
	case MIDI::timing:
		timing(*this, _timestamp);
		break;
	case MIDI::tick:
		tick(*this, _timestamp);
		break;
	case MIDI::start:
		start(*this, _timestamp);
		break;
	case MIDI::contineu:
		contineu(*this, _timestamp);
		break;
	case MIDI::stop:
		stop(*this, _timestamp);
		break;
	case MIDI::active:
		active_sense(*this);
		break;
	case MIDI::reset:
		reset(*this);
		break;
	default:
		break;
	}
}

void
Parser::deliver(byte* msg, size_t len)
{
	++_message_count;
	any(*this, msg, len, _timestamp);

	const byte status = msg[0];
	if (status < 0xF0) {
		const channel_t chn = status & 0x0F;
		// The event lives on the stack, so handlers must copy what they want to keep after the
		// signal returns.
		EventTwoBytes tb;
		tb.note_number = len > 1 ? msg[1] : 0;
		tb.velocity = len > 2 ? msg[2] : 0;
		switch (status & 0xF0) {
		case MIDI::on:
			// By MIDI convention a note on with velocity 0 is a note off.
			if (tb.velocity == 0) {
				note_off(*this, chn, &tb);
			} else {
				note_on(*this, chn, &tb);
			}
			break;
		case MIDI::off:
			note_off(*this, chn, &tb);
			break;
		case MIDI::polypress:
			poly_pressure(*this, chn, &tb);
			break;
		case MIDI::controller:
			controller(*this, chn, &tb);
			break;
		case MIDI::program:
			program_change(*this, chn, msg[1]);
			break;
		case MIDI::chanpress:
			channel_pressure(*this, chn, msg[1]);
			break;
		case MIDI::pitchbend:
			// The low seven bits come first: data 00 40 gives 0x40 << 7 = 8192, the centre.
			pitchbend(*this, chn, (pitchbend_t)((msg[2] << 7) | msg[1]));
			break;
		default:
			break;
		}
		return;
	}

	switch (status) {
	case MIDI::sysex:
		// The length is tested before the indexes, since a dump may be short. Both special forms
		// are also sent out as plain sysex below.
		if (len == 10 && msg[1] == 0x7F && msg[3] == 0x01 && msg[4] == 0x01 && msg[9] == MIDI::eox) {
			mtc_full_frame(*this, msg, len);
		} else if (len >= 5 && msg[1] == 0x7F && msg[3] == 0x06) {
			mmc(*this, msg, len);
		}
		sysex(*this, msg, len);
		break;
	case MIDI::mtc_quarter:
		mtc_quarter_frame(*this, msg[1]);
		break;
	case MIDI::position:
		position(*this, msg[1] | (msg[2] << 7));
		break;
	case MIDI::song:
		song_select(*this, msg[1]);
		break;
	case MIDI::tune:
		tune_request(*this);
		break;
	default:
		break;
	}
}

const char*
Parser::midi_event_type_name(eventType t)
{
	switch (t) {
	case MIDI::none:
		return "no midi messages";
	case MIDI::off:
		return "NoteOff";
	case MIDI::on:
		return "NoteOn";
	case MIDI::polypress:
		return "PolyPressure";
	case MIDI::controller:
		return "Controller";
	case MIDI::program:
		return "Program Change";
	case MIDI::chanpress:
		return "Channel Pressure";
	case MIDI::pitchbend:
		return "Pitch Bend";
	case MIDI::sysex:
		return "SysEx";
	case MIDI::mtc_quarter:
		return "MTC Quarter Frame";
	case MIDI::position:
		return "Song Position";
	case MIDI::song:
		return "Song Select";
	case MIDI::tune:
		return "Tune Request";
	case MIDI::eox:
		return "End of SysEx";
	case MIDI::timing:
		return "Clock";
	case MIDI::tick:
		return "Tick";
	case MIDI::start:
		return "Start";
	case MIDI::contineu:
		return "Continue";
	case MIDI::stop:
		return "Stop";
	case MIDI::active:
		return "Active Sense";
	case MIDI::reset:
		return "Reset";
	}
	// Reached for values without a case, such as undefined statuses.
	return "unknown MIDI event type";
}

} // namespace MIDI
