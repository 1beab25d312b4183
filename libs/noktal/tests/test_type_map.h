/*
 * Maps MIDI messages to automation parameters and back for the sequence tests. A message's status
 * byte gives type and channel; for controllers and key pressure the first data byte gives the id.
 */
#pragma once

#include "noktal/midi_events.h"
#include "noktal/type_map.h"

/* The engine's parameter types for MIDI messages, as the tests need them:
 * 13 controller (id = controller number), 15 pitch bender, 16 channel
 * pressure, 17 key pressure (id = note). */
class TestTypeMap : public Noktal::TypeMap
{
public:
	enum { Controller = 13, PitchBender = 15, ChannelPressure = 16, KeyPressure = 17 };

	bool type_is_midi(uint32_t type) const override { return type >= Controller && type <= KeyPressure; }

	uint8_t parameter_midi_type(const Noktal::Parameter& p) const override
	{
		switch (p.type()) {
		case Controller:
			return Noktal::MIDI_CMD_CONTROL;
		case PitchBender:
			return Noktal::MIDI_CMD_BENDER;
		case ChannelPressure:
			return Noktal::MIDI_CMD_CHANNEL_PRESSURE;
		case KeyPressure:
			return Noktal::MIDI_CMD_NOTE_PRESSURE;
		default:
			return 0;
		}
	}

	Noktal::Parameter from_midi_event(const uint8_t* buf, uint32_t len) const override
	{
		/* The status and first data byte are both looked at below, so shorter input yields a
		   default Parameter. */
		if (len < 2) {
			return Noktal::Parameter();
		}
		const uint8_t ch = buf[0] & 0x0F;
		switch (buf[0] & 0xF0) {
		case Noktal::MIDI_CMD_CONTROL:
			return Noktal::Parameter(Controller, ch, buf[1]);
		case Noktal::MIDI_CMD_BENDER:
			/* A bender message has no number to tell one from another, so the id is 0; the same
			   goes for channel pressure. */
			return Noktal::Parameter(PitchBender, ch, 0);
		case Noktal::MIDI_CMD_CHANNEL_PRESSURE:
			return Noktal::Parameter(ChannelPressure, ch, 0);
		case Noktal::MIDI_CMD_NOTE_PRESSURE:
			return Noktal::Parameter(KeyPressure, ch, buf[1]);
		/* Notes and program changes end here, as they are not parameters. */
		default:
			return Noktal::Parameter();
		}
	}

	Noktal::ParameterDescriptor descriptor(const Noktal::Parameter& p) const override
	{
		/* The bender is a 14-bit value, 0 to 16383, resting at its centre 8192; the others have
		   seven bits and rest at 0. */
		Noktal::ParameterDescriptor d(0.0f, p.type() == PitchBender ? 16383.0f : 127.0f, p.type() == PitchBender ? 8192.0f : 0.0f);
		d.integer_step = true;
		return d;
	}

	std::string to_symbol(const Noktal::Parameter& p) const override
	{
		/* Controller 74 on channel 0 gives "midi-13-0-74". */
		return "midi-" + std::to_string(p.type()) + "-" + std::to_string(p.channel()) + "-" + std::to_string(p.id());
	}
};
