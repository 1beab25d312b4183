#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

namespace Noktal {

/** The identity of a controllable parameter: a type (the session engine's
 *  automation type codes), a MIDI channel (0..15, 0 for everything that is not
 *  per channel) and an id (the controller number for MIDI controllers, the
 *  parameter index for plug-in parameters, 0 otherwise).
 *
 *  Parameters order by type, then channel, then id. Type 0 is the null
 *  parameter ("none").
 */
class Parameter
{
public:
	Parameter(uint32_t type = 0, uint8_t channel = 0, uint32_t id = 0)
	    : _type(type), _id(id), _channel(channel)
	{
	}

	uint32_t type() const { return _type; }
	uint32_t id() const { return _id; }
	uint8_t channel() const { return _channel; }

	bool is_null() const { return _type == 0; }
	explicit operator bool() const { return _type != 0; }

	bool operator==(const Parameter& o) const { return _type == o._type && _channel == o._channel && _id == o._id; }
	bool operator!=(const Parameter& o) const { return !(*this == o); }
	bool operator<(const Parameter& o) const
	{
		if (_type != o._type) {
			return _type < o._type;
		}
		if (_channel != o._channel) {
			return _channel < o._channel;
		}
		return _id < o._id;
	}

private:
	uint32_t _type;
	uint32_t _id;
	uint8_t _channel;
};

inline std::ostream&
operator<<(std::ostream& o, const Parameter& p)
{
	return o << "Parameter(type " << p.type() << ", channel " << (int)p.channel() << ", id " << p.id() << ")";
}

} // namespace Noktal

namespace std {
template <>
struct hash<Noktal::Parameter> {
	size_t operator()(const Noktal::Parameter& p) const noexcept
	{
		return std::hash<uint64_t>()(((uint64_t)p.type() << 40) ^ ((uint64_t)p.channel() << 32) ^ p.id());
	}
};
} // namespace std
