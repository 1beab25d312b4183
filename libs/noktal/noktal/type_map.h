#pragma once

#include <cstdint>
#include <string>

#include "noktal/parameter.h"
#include "noktal/parameter_descriptor.h"

namespace Noktal {

/** The link between parameters and MIDI messages, supplied by the session
 *  engine (its event-type map). A note sequence uses it to store controller,
 *  pitch-bend and pressure messages as control lists and to turn the points of
 *  those lists back into messages.
 */
class TypeMap
{
public:
	virtual ~TypeMap() {}

	/** True when parameters of @p type are MIDI messages. */
	virtual bool type_is_midi(uint32_t type) const = 0;

	/** The status byte (without channel: 0xB0, 0xE0, 0xD0, 0xA0 ...) of the
	 *  messages of @p param, or 0 when it is not a MIDI parameter. */
	virtual uint8_t parameter_midi_type(const Parameter& param) const = 0;

	/** The parameter that the MIDI message @p buf (@p len bytes) sets, or the
	 *  null parameter when it sets none. */
	virtual Parameter from_midi_event(const uint8_t* buf, uint32_t len) const = 0;

	/** The range and law of @p param. */
	virtual ParameterDescriptor descriptor(const Parameter& param) const = 0;

	/** A name for @p param (stored in files). */
	virtual std::string to_symbol(const Parameter& param) const = 0;
};

} // namespace Noktal
