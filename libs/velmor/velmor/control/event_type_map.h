#pragma once

#include <string>

#include "noktal/type_map.h"

namespace VELMOR {

/* How the engine's automation types map onto MIDI messages. */
class EventTypeMap : public Noktal::TypeMap
{
public:
	/* the one map (a plain table: any thread) */
	static EventTypeMap& instance ();

	/* the MIDI automation types (controllers, program, bender, pressure, sysex) */
	bool type_is_midi (uint32_t type) const override;
	uint8_t parameter_midi_type (Noktal::Parameter const&) const override;
	/* the parameter a MIDI message sets (of its channel) */
	Noktal::Parameter from_midi_event (uint8_t const* buf, uint32_t len) const override;
	Noktal::ParameterDescriptor descriptor (Noktal::Parameter const&) const override;
	std::string to_symbol (Noktal::Parameter const&) const override;
	/* "midicc-<chan>-<num>" ... back to a parameter (null when unknown) */
	Noktal::Parameter from_symbol (std::string const&) const;
};

} /* namespace VELMOR */
