/*
 * Translates between MIDI message bytes, automation parameters and text symbols, and gives the
 * value range of a parameter. A parameter is a type, a channel and an id, and Parameter (0) is the
 * answer when the input matches nothing. No method keeps state, so the shared instance is only a
 * set of lookups. to_symbol and from_symbol must change together, since one parses what the other
 * prints.
 */
#include <cstdio>

#include "velmor/control/automation_types.h"
#include "velmor/control/event_type_map.h"

using namespace VELMOR;

EventTypeMap&
EventTypeMap::instance ()
{
	// Built on the first call; the language makes that first construction happen once even with
	// several threads.
	static EventTypeMap m;
	return m;
}

bool
EventTypeMap::type_is_midi (uint32_t t) const
{
	// A range test: it holds only while MidiCCAutomation stays the lowest and
	// MidiNotePressureAutomation the highest of the MIDI types in the enum.
	return t >= MidiCCAutomation && t <= MidiNotePressureAutomation;
}

uint8_t
EventTypeMap::parameter_midi_type (Noktal::Parameter const& p) const
{
	// Gives the status byte with a zero channel nibble; 0 means the type has no MIDI message here.
	switch (p.type ()) {
	case MidiCCAutomation: return 0xB0;
	case MidiPgmChangeAutomation: return 0xC0;
	case MidiPitchBenderAutomation: return 0xE0;
	case MidiChannelPressureAutomation: return 0xD0;
	case MidiNotePressureAutomation: return 0xA0;
	default: return 0;
	}
}

Noktal::Parameter
EventTypeMap::from_midi_event (uint8_t const* buf, uint32_t len) const
{
	if (len < 1) {
		return Noktal::Parameter (0);
	}
	// The low nibble is the channel, the high one the message: B3 07 64 is controller 7 on channel
	// 3.
	const uint8_t ch = buf[0] & 0x0f;
	switch (buf[0] & 0xf0) {
	// The controller number is part of the parameter's identity, so the second byte must be there.
	// Program, bender and channel pressure are known by channel alone and need one byte.
	case 0xB0: return len >= 2 ? Noktal::Parameter (MidiCCAutomation, ch, buf[1]) : Noktal::Parameter (0);
	case 0xC0: return Noktal::Parameter (MidiPgmChangeAutomation, ch);
	case 0xE0: return Noktal::Parameter (MidiPitchBenderAutomation, ch);
	case 0xD0: return Noktal::Parameter (MidiChannelPressureAutomation, ch);
	case 0xA0: return len >= 2 ? Noktal::Parameter (MidiNotePressureAutomation, ch, buf[1]) : Noktal::Parameter (0);
	default: return Noktal::Parameter (0);
	}
}

Noktal::ParameterDescriptor
EventTypeMap::descriptor (Noktal::Parameter const& p) const
{
	Noktal::ParameterDescriptor d;
	d.lower = 0;
	d.upper = 127;
	d.normal = 0;
	d.integer_step = true;
	if (p.type () == MidiPitchBenderAutomation) {
		// Bender values have 14 bits, 0 to 16383, with no bend at 8192.
		d.upper = 16383;
		d.normal = 8192;
	} else if (p.type () == MidiCCAutomation && p.id () == 7) {
		// Controller 7 is channel volume; 8 and 10 are balance and pan, which rest at their
		// centre, 64.
		d.normal = 100;
	} else if (p.type () == MidiCCAutomation && (p.id () == 8 || p.id () == 10)) {
		d.normal = 64;
	}
	return d;
}

std::string
EventTypeMap::to_symbol (Noktal::Parameter const& p) const
{
	char buf[64];
	switch (p.type ()) {
	case MidiCCAutomation: snprintf (buf, sizeof (buf), "midicc-%d-%u", p.channel (), p.id ()); break;
	case MidiPgmChangeAutomation: snprintf (buf, sizeof (buf), "midi-pgm-change-%d", p.channel ()); break;
	case MidiPitchBenderAutomation: snprintf (buf, sizeof (buf), "midi-pitch-bender-%d", p.channel ()); break;
	case MidiChannelPressureAutomation: snprintf (buf, sizeof (buf), "midi-channel-pressure-%d", p.channel ()); break;
	case MidiNotePressureAutomation: snprintf (buf, sizeof (buf), "midi-note-pressure-%d-%u", p.channel (), p.id ()); break;
	default: snprintf (buf, sizeof (buf), "parameter-%u-%d-%u", p.type (), p.channel (), p.id ()); break;
	}
	return buf;
}

Noktal::Parameter
EventTypeMap::from_symbol (std::string const& s) const
{
	int ch = 0;
	unsigned id = 0;
	unsigned t = 0;
	// The count sscanf returns shows that both numbers were read: "midicc-3-7" gives 2, "midicc-3"
	// only 1 and falls through.
	if (sscanf (s.c_str (), "midicc-%d-%u", &ch, &id) == 2) {
		return Noktal::Parameter (MidiCCAutomation, (uint8_t) ch, id);
	}
	if (sscanf (s.c_str (), "midi-pgm-change-%d", &ch) == 1) {
		return Noktal::Parameter (MidiPgmChangeAutomation, (uint8_t) ch);
	}
	if (sscanf (s.c_str (), "midi-pitch-bender-%d", &ch) == 1) {
		return Noktal::Parameter (MidiPitchBenderAutomation, (uint8_t) ch);
	}
	if (sscanf (s.c_str (), "midi-channel-pressure-%d", &ch) == 1) {
		return Noktal::Parameter (MidiChannelPressureAutomation, (uint8_t) ch);
	}
	if (sscanf (s.c_str (), "midi-note-pressure-%d-%u", &ch, &id) == 2) {
		return Noktal::Parameter (MidiNotePressureAutomation, (uint8_t) ch, id);
	}
	// The generic form carries the type as a number, so types without a name of their own survive
	// the round trip.
	if (sscanf (s.c_str (), "parameter-%u-%d-%u", &t, &ch, &id) == 3) {
		return Noktal::Parameter (t, (uint8_t) ch, id);
	}
	return Noktal::Parameter (0);
}
