/* The natural order of names: digit runs by value, underscores as spaces,
 * one of -1, 0 and 1. */

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/natural_compare.h"

// The table lists some pairs in both directions because it checks only the order written; the
// random test below checks the mirrored call for every pair.
TEST (NaturalCompare, DigitRunsByValueUnderscoresAsSpaces)
{
	struct Case {
		std::string a, b;
		int expected;
	};
	// Equal values need not mean equal names: "0012" and "012" are both 12, yet the one with more
	// leading zeros comes first. "Take_1" precedes "Take-1" because the underscore counts as a
	// space (32), below '-' (45), though its own code is 95. Byte 0x80 is expected before "a",
	// which comparing unsigned bytes (128 against 97) would not give.
	const Case cases[] = {
		{ "", "", 0 },
		{ "", "a", -1 },
		{ "a", "", 1 },
		{ "Take 2", "Take 10", -1 },
		{ "Take 10", "Take 2", 1 },
		{ "Take 9", "Take 10", -1 },
		{ "Take 10a", "Take 10b", -1 },
		{ "Take_1", "Take 1", 0 },
		{ "Take_1", "Take-1", -1 },
		{ "0012", "012", -1 },
		{ "123", "123", 0 },
		{ "12", "123", -1 },
		{ "\x80", "a", -1 },
		{ "B", "a", -1 },
		{ "Minor 7th", "Minor 7th", 0 },
		{ "abc", "abd", -1 },
		/* digit runs too long for any machine integer compare by value */
		{ "a3000000000b", "a2999999999b", 1 },
		{ "a2999999999b", "a3000000000b", -1 },
		{ "take 2147483648", "take 2147483647", 1 },
		{ "take 99999999999999999999", "take 100000000000000000000", -1 },
		{ "x123456789012345678901234567890", "x123456789012345678901234567891", -1 },
		{ "x123456789012345678901234567890y", "x123456789012345678901234567890y", 0 },
		{ "x0000000000000000000000000000001", "x2", -1 },
		{ "n18446744073709551616", "n18446744073709551615", 1 },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.expected, natural_compare (c.a.c_str (), c.b.c_str ())) << '"' << c.a << "\" against \"" << c.b << '"';
	}
}

/* Sorting and ordered containers need a strict weak order: over many random
 * names of digits, underscores, spaces and letters (digit runs up to 30 long)
 * the comparison is antisymmetric, reflexive and transitive. */
TEST (NaturalCompare, IsAnOrderOverRandomNames)
{
	// The fixed seed repeats the same names on every run with a given standard library, so a
	// failure can be reproduced.
	std::mt19937 rng (20261229);
	const std::string alphabet = "0123456789_ -aB\x80";
	auto make = [&] () {
		std::string s;
		// Zero parts gives the empty name, so it can take part too.
		const int parts = std::uniform_int_distribution<int> (0, 4) (rng);
		for (int p = 0; p < parts; ++p) {
			// About one part in three is a digit run, the others a single character; neighbouring
			// digit parts join into one longer run.
			if (std::uniform_int_distribution<int> (0, 2) (rng) == 0) {
				const int digits = std::uniform_int_distribution<int> (1, 30) (rng);
				for (int d = 0; d < digits; ++d) {
					s += (char) ('0' + std::uniform_int_distribution<int> (0, 9) (rng));
				}
			} else {
				s += alphabet[std::uniform_int_distribution<size_t> (0, alphabet.size () - 1) (rng)];
			}
		}
		return s;
	};
	std::vector<std::string> names;
	for (int i = 0; i < 160; ++i) {
		names.push_back (make ());
	}
	int failures = 0;
	for (std::string const& a : names) {
		EXPECT_EQ (0, natural_compare (a.c_str (), a.c_str ())) << a;
		for (std::string const& b : names) {
			const int ab = natural_compare (a.c_str (), b.c_str ());
			ASSERT_TRUE (ab == -1 || ab == 0 || ab == 1);
			// The count rises only when the check before it fails, so all violations are counted
			// but only the first nine, across the three checks, are printed.
			if (ab != -natural_compare (b.c_str (), a.c_str ()) && ++failures < 10) {
				ADD_FAILURE () << "not antisymmetric: \"" << a << "\" against \"" << b << '"';
			}
			// 160 names make 4,096,000 triples.
			for (std::string const& c : names) {
				const int bc = natural_compare (b.c_str (), c.c_str ());
				const int ac = natural_compare (a.c_str (), c.c_str ());
				if (ab <= 0 && bc <= 0 && !(ac <= 0) && ++failures < 10) {
					ADD_FAILURE () << "not transitive: \"" << a << "\" <= \"" << b << "\" <= \"" << c << '"';
				}
				if (ab == 0 && bc == 0 && ac != 0 && ++failures < 10) {
					ADD_FAILURE () << "equality not transitive: \"" << a << "\", \"" << b << "\", \"" << c << '"';
				}
			}
		}
	}
	EXPECT_EQ (0, failures);
}
