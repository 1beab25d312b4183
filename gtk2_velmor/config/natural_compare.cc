#include <climits>

#include "config/natural_compare.h"

namespace {

bool
is_digit (signed char c)
{
	return c >= '0' && c <= '9';
}

/* the value of the digit run starting at s, saturating at the largest int */
int
run_value (char const* s)
{
	long long v = 0;
	for (; is_digit ((signed char) *s); ++s) {
		v = v * 10 + (*s - '0');
		if (v > INT_MAX) {
			return INT_MAX;
		}
	}
	return (int) v;
}

} // namespace

int
natural_compare (char const* first, char const* second)
{
	if (!*first) {
		return *second ? -1 : 0;
	}
	long run = -1; /* where a digit run opened in both strings */
	/* compares the open runs by value: -1 or 1 when they differ, 0 when
	 * that decides nothing */
	auto runs = [&] () -> int {
		if (run < 0) {
			return 0;
		}
		const int va = run_value (first + run);
		const int vb = run_value (second + run);
		if (va == vb) {
			return 0;
		}
		return va < vb ? -1 : 1;
	};
	for (long k = 0;;) {
		const signed char a = (signed char) first[k];
		const signed char b = (signed char) second[k];
		if (!b) {
			const int r = runs ();
			return r ? r : 1;
		}
		if (run < 0 && is_digit (a) && is_digit (b)) {
			run = k;
		} else {
			if (const int r = runs ()) {
				return r;
			}
			if (a == b || (a == '_' && b == ' ')) {
				run = -1;
			} else if (b == '_') {
				if (a == ' ') {
					run = -1;
				} else {
					return a > ' ' ? 1 : -1;
				}
			} else if (a == '_') {
				return b < ' ' ? 1 : -1;
			} else {
				return a > b ? 1 : -1;
			}
		}
		++k;
		if (!first[k]) {
			const int r = runs ();
			if (r) {
				return r;
			}
			return second[k] ? -1 : 0;
		}
	}
}
