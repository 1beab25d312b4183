/* Numbers of the stored byte orders, read from bytes the caller has checked
 * are there: little-endian for structured storage, property tables and WAVE,
 * big-endian for AIFF/AIFC. */
#pragma once

#include <cstdint>

namespace AAF {

inline uint16_t
le16 (uint8_t const* p)
{
	return (uint16_t) (p[0] | (p[1] << 8));
}

inline uint32_t
le32 (uint8_t const* p)
{
	return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

inline uint64_t
le64 (uint8_t const* p)
{
	return (uint64_t) le32 (p) | ((uint64_t) le32 (p + 4) << 32);
}

inline uint16_t
be16 (uint8_t const* p)
{
	return (uint16_t) ((p[0] << 8) | p[1]);
}

inline uint32_t
be32 (uint8_t const* p)
{
	return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

} // namespace AAF
