/* The natural order of names: digit runs by value, underscores as spaces,
 * one of -1, 0 and 1. */

#include <string>

#include <gtest/gtest.h>

#include "config/natural_compare.h"

// Equal values may still be ordered: "0012" and "012" are both 12, yet the one with more zeros
// comes first. "Take_1" precedes "Take-1" because a space (0x20) is below a hyphen (0x2d). "\x80"
// sorts before "a", as it does when bytes are compared as signed.
TEST (NaturalCompare, DigitRunsByValueUnderscoresAsSpaces)
{
	struct Case {
		std::string a, b;
		int expected;
	};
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
	};
	for (Case const& c : cases) {
		EXPECT_EQ (c.expected, natural_compare (c.a.c_str (), c.b.c_str ())) << '"' << c.a << "\" against \"" << c.b << '"';
	}
}
