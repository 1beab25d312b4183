/*
 * Integer division with explicit rounding, correct for negative values too; b must not be zero.
 * Plain division truncates: -7 / 2 is -3, but floor_div gives -4.
 */
#pragma once

#include <cstdint>

namespace Temporal {
namespace detail {

/* Division rounding toward minus infinity. */
inline int64_t floor_div (int64_t a, int64_t b)
{
	int64_t q = a / b;
	if ((a % b != 0) && ((a < 0) != (b < 0))) {
		--q;
	}
	return q;
}

inline int64_t ceil_div (int64_t a, int64_t b)
{
	return -floor_div (-a, b);
}

inline __int128 floor_div128 (__int128 a, __int128 b)
{
	__int128 q = a / b;
	if ((a % b != 0) && ((a < 0) != (b < 0))) {
		--q;
	}
	return q;
}

inline __int128 round_div128 (__int128 a, __int128 b)
{
	// Halves go away from zero: 5 / 2 gives 3, -5 / 2 gives -3.
	if (b < 0) {
		a = -a;
		b = -b;
	}
	if (a >= 0) {
		return (a + b / 2) / b;
	}
	return -((-a + b / 2) / b);
}

} // namespace detail
} // namespace Temporal
