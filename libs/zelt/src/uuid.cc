/*
 * Makes random version 4 identifiers, parses them from text and prints them in lower case; text
 * that does not parse gives the nil value.
 */
#include "zelt/uuid.h"

#include <cstdio>
#include <random>

namespace ZELT {

UUID::UUID()
{
	std::random_device rd;
	for (size_t i = 0; i < _bytes.size(); i += 4) {
		uint32_t r = rd();
		for (size_t j = 0; j < 4; ++j) {
			// Lowest byte first: 0x11223344 is stored as 44 33 22 11.
			_bytes[i + j] = static_cast<uint8_t>(r >> (8 * j));
		}
	}
	// Only the high nibble is replaced: 0xab becomes 0x4b.
	_bytes[6] = static_cast<uint8_t>((_bytes[6] & 0x0f) | 0x40); /* version 4 */
	_bytes[8] = static_cast<uint8_t>((_bytes[8] & 0x3f) | 0x80); /* variant 1 */
}

UUID::UUID(const std::string& text)
{
	_bytes.fill(0);
	std::array<uint8_t, 16> b;
	size_t n = 0;
	int hi = -1;
	for (char c : text) {
		if (c == '-') {
			continue;
		}
		int v;
		if (c >= '0' && c <= '9') {
			v = c - '0';
		} else if (c >= 'a' && c <= 'f') {
			v = c - 'a' + 10;
		} else if (c >= 'A' && c <= 'F') {
			v = c - 'A' + 10;
		} else {
			return;
		}
		if (hi < 0) {
			hi = v;
		} else {
			if (n >= b.size()) {
				return;
			}
			// Two digits make a byte: "7f" gives 7 * 16 + 15 = 127.
			b[n++] = static_cast<uint8_t>(hi * 16 + v);
			hi = -1;
		}
	}
	// Exactly 32 digits are needed, dashes being skipped wherever they stand; until then _bytes
	// stays all zero, so a partial parse never shows.
	if (n == b.size() && hi < 0) {
		_bytes = b;
	}
}

std::string
UUID::to_s() const
{
	char buf[37];
	snprintf(buf, sizeof(buf), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", _bytes[0], _bytes[1],
	         _bytes[2], _bytes[3], _bytes[4], _bytes[5], _bytes[6], _bytes[7], _bytes[8], _bytes[9], _bytes[10], _bytes[11],
	         _bytes[12], _bytes[13], _bytes[14], _bytes[15]);
	return buf;
}

bool
UUID::is_nil() const
{
	for (auto b : _bytes) {
		if (b) {
			return false;
		}
	}
	return true;
}

} // namespace ZELT
