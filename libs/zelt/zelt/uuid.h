#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ZELT {

/** A random (version 4) UUID, written as "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx". */
class UUID
{
public:
	/** A new random UUID. */
	UUID();
	/** From text; an invalid text gives the nil UUID. */
	explicit UUID(const std::string& text);

	std::string to_s() const;
	bool is_nil() const;
	bool operator==(const UUID& o) const { return _bytes == o._bytes; }
	bool operator!=(const UUID& o) const { return _bytes != o._bytes; }
	bool operator<(const UUID& o) const { return _bytes < o._bytes; }

private:
	std::array<uint8_t, 16> _bytes;
};

} // namespace ZELT
