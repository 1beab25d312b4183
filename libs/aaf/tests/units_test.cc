/* Unit conversion between edit rates and the names extracted files get. */

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "aaf/aaf_iface.h"

using namespace AAF;

// A value counts units of its rate, so the result is value * to / from: 25 units at 25/1 last one
// second, which is 48000 units at 48000/1. A rate with a zero term or a negative one gives 0, not
// an error.
TEST (Units, ConvertBetweenEditRatesExactlyRoundingToTheNearest)
{
	const struct {
		int64_t value;
		aafRational_t from;
		aafRational_t to;
		int64_t expect;
	} table[] = {
		{ 48000, { 48000, 1 }, { 48000, 1 }, 48000 },
		{ 25, { 25, 1 }, { 48000, 1 }, 48000 },
		{ 1, { 30000, 1001 }, { 48000, 1 }, 1602 },         /* 1601.6 */
		{ 3, { 30000, 1001 }, { 48000, 1 }, 4805 },         /* 4804.8 */
		{ 108000, { 30000, 1001 }, { 48000, 1 }, 172972800 }, /* one hour of drop-frame timecode */
		{ 44100, { 44100, 1 }, { 48000, 1 }, 48000 },
		{ 1, { 96000, 1 }, { 48000, 1 }, 1 },                /* 0.5 rounds away from zero */
		{ -1, { 96000, 1 }, { 48000, 1 }, -1 },
		{ -3, { 25, 1 }, { 48000, 1 }, -5760 },
		{ INT64_MAX, { 1, 1 }, { 48000, 1 }, INT64_MAX },   /* held within 64 bits */
		{ INT64_MIN, { 1, 1 }, { 48000, 1 }, INT64_MIN },
		{ 100, { 0, 1 }, { 48000, 1 }, 0 },                  /* not a rate */
		{ 100, { 25, 0 }, { 48000, 1 }, 0 },
		{ 100, { 25, 1 }, { -48000, 1 }, 0 },
	};
	for (auto const& t : table) {
		EXPECT_EQ (aafi_convertUnit (t.value, &t.from, &t.to), t.expect)
		        << t.value << " at " << t.from.numerator << "/" << t.from.denominator << " to " << t.to.numerator << "/" << t.to.denominator;
	}
	aafRational_t r = { 48000, 1 };
	// A missing rate on either side gives 0 as well.
	EXPECT_EQ (aafi_convertUnit (5, nullptr, &r), 0);
	EXPECT_EQ (aafi_convertUnit (5, &r, nullptr), 0);
}

TEST (Units, NamesFromFilesAreMadeLegalBeforeTheyNameFiles)
{
	// The last row splits its literals because a hex escape would otherwise take the `e` after it
	// as one more digit.
	const struct {
		const char* in;
		const char* out;
	} table[] = {
		{ "Vox take 1", "Vox take 1" },
		{ "../../etc/passwd", "_.._etc_passwd" },
		{ "..", "audio" },
		{ ".hidden", "hidden" },
		{ "a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j" },
		{ "tab\there\nnewline", "tab_here_newline" },
		{ "  padded. ", "padded" },
		{ "", "audio" },
		{ "Gr\xc3\xbc\xc3\x9f""e", "Gr\xc3\xbc\xc3\x9f""e" },
	};
	for (auto const& t : table) {
		EXPECT_EQ (aafi_legal_file_name (t.in), t.out) << t.in;
	}
	/* long names are cut, never inside a character */
	std::string long_name;
	// 150 characters of two bytes each make 300 bytes, well over the limit of 200 checked below.
	for (int i = 0; i < 150; ++i) {
		long_name += "\xc3\xa9";
	}
	const std::string cut = aafi_legal_file_name (long_name);
	EXPECT_LE (cut.size (), 200u);
	// Each character takes two bytes, so an odd size would mean that the cut fell inside one.
	EXPECT_EQ (cut.size () % 2, 0u);
}
