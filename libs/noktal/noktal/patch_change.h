#pragma once

#include <cstdint>
#include <ostream>

#include "noktal/event.h"
#include "noktal/midi_events.h"
#include "noktal/types.h"

namespace Noktal {

/** A patch change: bank select MSB (controller 0), bank select LSB
 *  (controller 32) and program change, all at one time on one channel.
 *  The bank is MSB x 128 + LSB (0 ... 16383); a patch change made with a
 *  negative bank selects only the program (bank() is then -1 and
 *  messages() 1).
 */
template <typename Time>
class PatchChange
{
public:
	PatchChange(Time t = Time(), uint8_t channel = 0, uint8_t program = 0, int bank = 0) : _id(next_event_id())
	{
		const uint8_t c = channel & 0x0F;
		const uint8_t msb[3] = {(uint8_t)(MIDI_CMD_CONTROL | c), MIDI_CTL_MSB_BANK, 0};
		const uint8_t lsb[3] = {(uint8_t)(MIDI_CMD_CONTROL | c), MIDI_CTL_LSB_BANK, 0};
		const uint8_t pgm[2] = {(uint8_t)(MIDI_CMD_PGM_CHANGE | c), (uint8_t)(program & 0x7F)};
		_bank_change_msb = Event<Time>(MIDI_EVENT, t, 3, msb);
		_bank_change_lsb = Event<Time>(MIDI_EVENT, t, 3, lsb);
		_program_change = Event<Time>(MIDI_EVENT, t, 2, pgm);
		set_bank(bank);
	}

	PatchChange(const PatchChange&) = default;
	PatchChange& operator=(const PatchChange&) = default;

	event_id_t id() const { return _id; }
	void set_id(event_id_t id) { _id = id; }

	Time time() const { return _program_change.time(); }
	uint8_t channel() const { return _program_change.channel(); }
	uint8_t program() const { return _program_change.pgm_number(); }
	/** MSB x 128 + LSB, or -1 when no bank is selected. */
	int bank() const { return _has_bank ? (bank_msb() << 7) | bank_lsb() : -1; }
	uint8_t bank_msb() const { return _bank_change_msb.cc_value(); }
	uint8_t bank_lsb() const { return _bank_change_lsb.cc_value(); }

	void set_time(Time t)
	{
		_bank_change_msb.set_time(t);
		_bank_change_lsb.set_time(t);
		_program_change.set_time(t);
	}
	void set_channel(uint8_t c)
	{
		_bank_change_msb.set_channel(c);
		_bank_change_lsb.set_channel(c);
		_program_change.set_channel(c);
	}
	void set_program(uint8_t p) { _program_change.set_pgm_number(p); }
	/** Limited to 0 ... 16383; a negative bank removes the bank select. */
	void set_bank(int b)
	{
		_has_bank = b >= 0;
		if (b > 16383) {
			b = 16383;
		}
		if (b < 0) {
			b = 0;
		}
		_bank_change_msb.set_cc_value((uint8_t)((b >> 7) & 0x7F));
		_bank_change_lsb.set_cc_value((uint8_t)(b & 0x7F));
	}

	/** Number of messages: 3, or 1 without a bank. */
	int messages() const { return _has_bank ? 3 : 1; }
	/** Message @p i in sending order: bank MSB, bank LSB, program (just the
	 *  program when there is no bank). */
	const Event<Time>& message(int i) const
	{
		if (!_has_bank) {
			return _program_change;
		}
		switch (i) {
		case 0:
			return _bank_change_msb;
		case 1:
			return _bank_change_lsb;
		default:
			return _program_change;
		}
	}
	const Event<Time>& bank_msb_message() const { return _bank_change_msb; }
	const Event<Time>& bank_lsb_message() const { return _bank_change_lsb; }
	const Event<Time>& program_message() const { return _program_change; }

	/** Same time, channel, program and bank. */
	bool operator==(const PatchChange& o) const
	{
		return time() == o.time() && channel() == o.channel() && program() == o.program() && bank() == o.bank();
	}
	bool operator!=(const PatchChange& o) const { return !(*this == o); }
	/** Earlier first; at the same time by channel, then id. */
	bool operator<(const PatchChange& o) const
	{
		if (time() != o.time()) {
			return time() < o.time();
		}
		if (channel() != o.channel()) {
			return channel() < o.channel();
		}
		return id() < o.id();
	}

private:
	event_id_t _id;
	bool _has_bank = true;
	Event<Time> _bank_change_msb;
	Event<Time> _bank_change_lsb;
	Event<Time> _program_change;
};

template <typename Time>
std::ostream&
operator<<(std::ostream& o, const PatchChange<Time>& p)
{
	return o << "Patch change #" << p.id() << " @ " << p.time() << " chn " << (int)p.channel() << " bank " << p.bank()
	         << " program " << (int)p.program();
}

} // namespace Noktal
