#include <cstddef>

#include "text/natural_compare.h"

namespace {

bool
is_digit (signed char c)
{
	return c >= '0' && c <= '9';
}

/* compares the digit runs starting at a and at b by their value, exactly,
 * however many digits they have: leading zeros are skipped, a longer run is
 * the larger number, runs of one length compare digit by digit */
int
compare_runs (char const* a, char const* b)
{
	while (*a == '0') {
		++a;
	}
	while (*b == '0') {
		++b;
	}
	size_t la = 0, lb = 0;
	while (is_digit ((signed char) a[la])) {
		++la;
	}
	while (is_digit ((signed char) b[lb])) {
		++lb;
	}
	if (la != lb) {
		return la < lb ? -1 : 1;
	}
	for (size_t i = 0; i < la; ++i) {
		if (a[i] != b[i]) {
			return a[i] < b[i] ? -1 : 1;
		}
	}
	return 0;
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
		return compare_runs (first + run, second + run);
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
