#pragma once

/* The 16-byte identifiers AAF names classes, types and definitions with (and
 * the 32-byte ids of mobs). Stored in files in the layout of a GUID: the
 * first three fields little-endian, the last eight bytes as they are. */

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace AAF {

struct Auid {
	uint32_t data1;
	uint16_t data2;
	uint16_t data3;
	uint8_t data4[8];

	static Auid from_bytes (uint8_t const* p)
	{
		Auid a;
		a.data1 = (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
		a.data2 = (uint16_t) (p[4] | (p[5] << 8));
		a.data3 = (uint16_t) (p[6] | (p[7] << 8));
		memcpy (a.data4, p + 8, 8);
		return a;
	}

	void to_bytes (uint8_t* p) const
	{
		p[0] = (uint8_t) data1;
		p[1] = (uint8_t) (data1 >> 8);
		p[2] = (uint8_t) (data1 >> 16);
		p[3] = (uint8_t) (data1 >> 24);
		p[4] = (uint8_t) data2;
		p[5] = (uint8_t) (data2 >> 8);
		p[6] = (uint8_t) data3;
		p[7] = (uint8_t) (data3 >> 8);
		memcpy (p + 8, data4, 8);
	}

	bool is_null () const { return data1 == 0 && data2 == 0 && data3 == 0 && !memcmp (data4, "\0\0\0\0\0\0\0\0", 8); }

	bool operator== (Auid const& o) const
	{
		return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && !memcmp (data4, o.data4, 8);
	}
	bool operator!= (Auid const& o) const { return !(*this == o); }
	bool operator< (Auid const& o) const
	{
		if (data1 != o.data1) {
			return data1 < o.data1;
		}
		if (data2 != o.data2) {
			return data2 < o.data2;
		}
		if (data3 != o.data3) {
			return data3 < o.data3;
		}
		return memcmp (data4, o.data4, 8) < 0;
	}

	std::string to_string () const
	{
		char buf[48];
		snprintf (buf, sizeof (buf), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", data1, data2, data3, data4[0], data4[1],
		          data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
		return buf;
	}
};

/* A mob's id (a SMPTE UMID). All zeros ends a chain of source references. */
struct MobID {
	uint8_t bytes[32];

	bool is_null () const
	{
		for (uint8_t b : bytes) {
			if (b) {
				return false;
			}
		}
		return true;
	}
	bool operator== (MobID const& o) const { return !memcmp (bytes, o.bytes, 32); }
	bool operator< (MobID const& o) const { return memcmp (bytes, o.bytes, 32) < 0; }
};

} // namespace AAF
