/*
 * Checks the text helpers: number and boolean conversion, splitting and case, shortening of UTF-8
 * text, translation lookups and types that bring their own text form. Many tests walk a table of
 * inputs and expected results. The strict readers return whether the text was accepted and leave
 * the target alone when it was not, so targets start at a value that would give a wrong write
 * away. The lenient atoi, atol and atof take what they can from the front instead.
 * ConversionsIgnoreTheLocale is the one test that changes process-wide state, namely LC_NUMERIC
 * and LOCPATH.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "zelt/i18n.h"
#include "zelt/string_convert.h"
#include "zelt/strutils.h"
#include "zelt/system_exec.h"
#include "test_util.h"
#include "zelt/xml.h"

using namespace ZELT;

TEST(Strings, NumbersRoundTripExactly)
{
	// Values that need many digits or a large exponent: 1/3 cut to 0.333333 would not compare
	// equal when read back.
	const double doubles[] = {0.0, -0.0, 1.0 / 3.0, 1e-300, 6.02214076e23, -123.456, std::numeric_limits<double>::max()};
	for (double d : doubles) {
		double back = 42;
		ASSERT_TRUE(string_to_double(double_to_string(d), back)) << double_to_string(d);
		EXPECT_EQ(back, d);
	}
	// 0.1f has no exact binary form, and 16777216 is 2^24, above which a float can no longer hold
	// every integer.
	const float floats[] = {0.1f, 1.5f, -3.25e-5f, 16777216.0f};
	for (float f : floats) {
		float back = 42;
		ASSERT_TRUE(string_to_float(float_to_string(f), back));
		EXPECT_EQ(back, f);
	}
	int64_t i64;
	// The minimum's magnitude is one more than the maximum, so a reader that builds the positive
	// number first and then negates it would overflow here.
	ASSERT_TRUE(string_to_int64(int64_to_string(std::numeric_limits<int64_t>::min()), i64));
	EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
	uint64_t u64;
	ASSERT_TRUE(string_to_uint64(uint64_to_string(std::numeric_limits<uint64_t>::max()), u64));
	EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
}

TEST(Strings, ReadersRefuseWhatIsNotANumberOfTheType)
{
	struct Case
	{
		const char* text;
		bool int32_ok;
		int32_t int32_val;
		bool uint32_ok;
	};
	// One sign at most, and spaces only around the number. 2147483648 is 2^31, one too many for
	// int32 but fine for uint32; 4294967296 is 2^32 and fits neither. The unsigned reader must
	// refuse -7 and not wrap it to 4294967289.
	const Case cases[] = {
		{"42", true, 42, true},
		{"  -7 ", true, -7, false},
		{"+5", true, 5, true},
		{" +5 ", true, 5, true},
		{"+", false, 0, false},
		{"++5", false, 0, false},
		{"+-5", false, 0, false},
		{"-+5", false, 0, false},
		{"3.5", false, 0, false},
		{"12abc", false, 0, false},
		{"", false, 0, false},
		{"2147483648", false, 0, true},
		{"-2147483649", false, 0, false},
		{"4294967296", false, 0, false},
		{"0x10", false, 0, false},
	};
	for (auto const& c : cases) {
		SCOPED_TRACE(c.text);
		// No row holds 99, so finding it afterwards proves that a refused text wrote nothing.
		int32_t i = 99;
		uint32_t u = 99;
		EXPECT_EQ(string_to_int32(c.text, i), c.int32_ok);
		EXPECT_EQ(i, c.int32_ok ? c.int32_val : 99);
		EXPECT_EQ(string_to_uint32(c.text, u), c.uint32_ok);
		if (!c.uint32_ok) {
			EXPECT_EQ(u, 99u);
		}
	}
	// the floats' sign and space are read as the integers' are
	const struct {
		const char* text;
		bool ok;
		double value;
	} floats[] = {{"+1.5", true, 1.5}, {"  +2.25 ", true, 2.25}, {"-0.5", true, -0.5}, {"+", false, 0},
	              {"++1", false, 0}, {"+-1", false, 0}, {"  ", false, 0}};
	for (auto const& c : floats) {
		SCOPED_TRACE(c.text);
		double d = 99;
		EXPECT_EQ(string_to_double(c.text, d), c.ok);
		EXPECT_EQ(d, c.ok ? c.value : 99);
	}
	float f = 1;
	// Too large for a float, and refused rather than turned into infinity.
	EXPECT_FALSE(string_to_float("1e999", f));
	EXPECT_FALSE(string_to_float("1,5", f));
	EXPECT_EQ(f, 1.0f);
}

TEST(Strings, ConversionsIgnoreTheLocale)
{
	const char* old = setlocale(LC_NUMERIC, nullptr);
	// Copied at once, because a later setlocale call may overwrite the string that the query
	// returned.
	std::string saved = old ? old : "C";
	TempDir d;
	if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
		/* no such locale installed: make one for this test */
		SystemExec make("localedef", std::vector<std::string>{"-i", "de_DE", "-f", "UTF-8", d.file("de_DE.UTF-8")});
		if (make.start(SystemExec::IgnoreAndClose) == 0) {
			// The locale has to be completely written before setlocale looks for it. Whether
			// localedef succeeded is not checked here, as the second setlocale decides that.
			make.wait();
		}
		// The C library searches this folder for a locale by name, so the output above is called
		// exactly de_DE.UTF-8.
		setenv("LOCPATH", d.path().c_str(), 1);
		if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
			unsetenv("LOCPATH");
			GTEST_SKIP() << "no locale with a decimal comma can be made here";
		}
	}
	char buf[16];
	// Without this proof, a locale that kept the decimal point would let the checks below pass for
	// nothing.
	snprintf(buf, sizeof(buf), "%.1f", 1.5);
	ASSERT_STREQ(buf, "1,5"); /* the C library does use the comma now */

	EXPECT_EQ(double_to_string(1.5), "1.5");
	EXPECT_EQ(float_to_string(0.25f), "0.25");
	double v = 0;
	EXPECT_TRUE(string_to_double("2.25", v));
	EXPECT_EQ(v, 2.25);
	// A reader that followed the locale would stop at the point and return 44.
	EXPECT_EQ(ZELT::atof("44.1kHz"), 44.1);
	XMLNode n("N");
	n.set_property("gain", 0.5);
	EXPECT_EQ(n.attribute_value("gain"), "0.5");
	setlocale(LC_NUMERIC, saved.c_str());
	unsetenv("LOCPATH");
}

TEST(Strings, Booleans)
{
	const char* yes[] = {"1", "yes", "Y", "true", "TRUE", " on "};
	const char* no[] = {"0", "no", "N", "false", "off"};
	for (auto s : yes) {
		// Starts as the opposite of the expected result, so a reader that returns true without
		// writing is caught.
		bool b = false;
		EXPECT_TRUE(string_to_bool(s, b)) << s;
		EXPECT_TRUE(b) << s;
	}
	for (auto s : no) {
		bool b = true;
		EXPECT_TRUE(string_to_bool(s, b)) << s;
		EXPECT_FALSE(b) << s;
	}
	bool b = true;
	EXPECT_FALSE(string_to_bool("maybe", b));
	EXPECT_TRUE(b);
	EXPECT_TRUE(string_to_bool(bool_to_string(false), b));
	EXPECT_FALSE(b);
}

TEST(Strings, LenientReaders)
{
	// Leading spaces are skipped and reading ends at the first character that does not fit. No
	// digits at all gives 0, and a number too large for int gives the largest int.
	EXPECT_EQ(ZELT::atoi("  12 monkeys"), 12);
	EXPECT_EQ(ZELT::atoi("-3"), -3);
	EXPECT_EQ(ZELT::atoi("none"), 0);
	EXPECT_EQ(ZELT::atoi("99999999999999"), std::numeric_limits<int>::max());
	EXPECT_EQ(ZELT::atol("77x"), 77L);
	EXPECT_DOUBLE_EQ(ZELT::atof("48000Hz"), 48000.0);
	EXPECT_DOUBLE_EQ(ZELT::atof(""), 0.0);
}

TEST(Strings, SplitTokenizeCase)
{
	std::vector<std::string> v;
	// An empty piece between separators is kept, but the separator at the end does not open
	// another one.
	EXPECT_EQ(split("a,,b,", v, ','), 3u);
	EXPECT_EQ(v, (std::vector<std::string>{"a", "", "b"}));
	v.clear();
	EXPECT_EQ(split("", v, ','), 0u);
	v.clear();
	// With true as the last argument the pieces are trimmed, and the empty one between the two
	// semicolons is dropped.
	tokenize(" a ; b;;c ", ";", v, true);
	EXPECT_EQ(v, (std::vector<std::string>{"a", "b", "c"}));

	// Only ASCII letters change case; the bytes of ü and ß pass through as they are.
	EXPECT_EQ(upcase("Grüße abc"), "GRüßE ABC");
	EXPECT_EQ(downcase("ABC Déf"), "abc déf");
	// The null pointer marks the end of the array, as no length is passed.
	const char* words[] = {"fader", "Gain", nullptr};
	EXPECT_EQ(upcase(words), (std::vector<std::string>{"FADER", "GAIN"}));

	std::string s = " \t text with space \n";
	strip_whitespace_edges(s);
	EXPECT_EQ(s, "text with space");
	std::string all_space = "   ";
	strip_whitespace_edges(all_space);
	EXPECT_EQ(all_space, "");

	std::string r = "a-b-c";
	// The new text contains the old one, so the search has to go on behind each insertion;
	// starting over would never end.
	EXPECT_EQ(replace_all(r, "-", "--"), 2);
	EXPECT_EQ(r, "a--b--c");
}

TEST(Strings, ShortVersion)
{
	EXPECT_EQ(short_version("Audio", 16), "Audio");
	EXPECT_EQ(short_version("Anything", 0), "");
	std::string s = short_version("Electric Guitar Left", 8);
	EXPECT_EQ(s.size(), 8u);
	EXPECT_EQ(s[0], 'E');
	EXPECT_EQ(short_version("Drums", 3).size(), 3u);
	/* multi-byte characters are never cut in half */
	std::string u = short_version("Überschallknall", 5);
	// The limit of 5 counts characters, which at two bytes each could take 10 bytes.
	EXPECT_LE(u.size(), 10u);
	EXPECT_EQ(u.substr(0, 2), "Ü");
}

// Here n is a limit in bytes, and a cut inside a character moves back to its start: 3 bytes of
// "Grün" would end in the middle of ü, so 2 remain.
TEST(Strings, Utf8PrefixNeverCutsACharacter)
{
	struct Case {
		const char* text;
		size_t n;
		const char* prefix;
	} const cases[] = {
		{ "Plain", 10, "Plain" },
		{ "Plain", 3, "Pla" },
		{ "Plain", 0, "" },
		{ "Gr\xc3\xbcn", 3, "Gr" },             /* inside the two bytes of u-umlaut */
		{ "Gr\xc3\xbcn", 4, "Gr\xc3\xbc" },
		{ "a\xe2\x82\xac", 2, "a" },            /* inside the three bytes of the euro sign */
		{ "a\xe2\x82\xac", 3, "a" },
		{ "a\xe2\x82\xac", 4, "a\xe2\x82\xac" },
		{ "\xf0\x9f\x8e\xb8x", 2, "" },        /* inside a four-byte character at the start */
	};
	for (Case const& c : cases) {
		EXPECT_EQ(utf8_prefix(c.text, c.n), c.prefix) << c.text << " at " << c.n;
	}
}

// Here n counts characters, so 3 of "Grün" give four bytes, where utf8_prefix with 3 gives two. In
// the euro row the literal is split before b, because b is a hex digit and would be read as part
// of the escape.
TEST(Strings, Utf8CharPrefixCountsCharactersNotBytes)
{
	struct Case {
		const char* text;
		size_t n;
		const char* prefix;
	} const cases[] = {
		{ "Plain", 10, "Plain" },
		{ "Plain", 5, "Plain" },
		{ "Plain", 3, "Pla" },
		{ "Plain", 0, "" },
		{ "", 4, "" },
		{ "Gr\xc3\xbcn", 3, "Gr\xc3\xbc" },        /* u-umlaut is one character of two bytes */
		{ "Gr\xc3\xbcn", 4, "Gr\xc3\xbcn" },
		{ "a\xe2\x82\xac" "b", 2, "a\xe2\x82\xac" },    /* the euro sign, three bytes */
		{ "\xf0\x9f\x8e\xb8x", 1, "\xf0\x9f\x8e\xb8" }, /* a four-byte character */
		/* sixteen two-byte letters (32 bytes) and more: cut at characters */
		{ "\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\xd0\x98\xd0\x99\xd0\x9a\xd0\x9b\xd0\x9c\xd0\x9d\xd0\x9e\xd0\x9f\xd0\xa0", 16,
		  "\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\xd0\x98\xd0\x99\xd0\x9a\xd0\x9b\xd0\x9c\xd0\x9d\xd0\x9e\xd0\x9f" },
	};
	for (Case const& c : cases) {
		EXPECT_EQ(utf8_char_prefix(c.text, c.n), c.prefix) << c.text << " at " << c.n;
	}
}

TEST(Strings, MiscHelpers)
{
	EXPECT_EQ(ZELT::ffs(0), 0);
	EXPECT_EQ(ZELT::ffs(1), 1);
	// Positions count from 1 at the lowest bit: 12 is binary 1100, whose lowest set bit is the
	// third. 0 is left to mean that no bit is set.
	EXPECT_EQ(ZELT::ffs(12), 3);
	// Runs of digits compare as numbers, 2 before 10; character by character '1' would sort before
	// '2'.
	EXPECT_TRUE(natural_less("track 2", "track 10"));
	EXPECT_FALSE(natural_less("track 10", "track 2"));
	EXPECT_TRUE(natural_less("a", "b"));
	EXPECT_EQ(escape_markup("<a & 'b'>"), "&lt;a &amp; &apos;b&apos;&gt;");
}

TEST(Strings, SgettextStripsContextWhenUntranslated)
{
	EXPECT_STREQ(sgettext("zelt-test-domain", "Editor|Zoom"), "Zoom");
	// Everything up to the last bar counts as context, not just the part before the first.
	EXPECT_STREQ(sgettext("zelt-test-domain", "a|b|Last"), "Last");
	EXPECT_STREQ(sgettext("zelt-test-domain", "Plain"), "Plain");
	EXPECT_STREQ(pgettext("zelt-test-domain", "menu", "Open"), "Open");
	const char* texts[] = {"One", "Two", nullptr};
	EXPECT_EQ(internationalize("zelt-test-domain", texts), (std::vector<std::string>{"One", "Two"}));
}

namespace {
/* a value type in the manner of the time library: no default text constructor */
struct Position
{
	explicit Position(long v) : val(v) {}
	bool string_to(const std::string& s)
	{
		// Checked before val is touched, so refused text leaves the old position in place.
		if (s.empty() || s[0] != 'p') {
			return false;
		}
		val = std::stol(s.substr(1));
		return true;
	}
	std::string str() const { return "p" + std::to_string(val); }
	bool operator==(const Position& o) const { return val == o.val; }
	long val;
};
} // namespace

TEST(Strings, OwnTypesUseTheirOwnTextForms)
{
	Position p(12);
	// The generic functions have to go through the type's own str() and string_to(); the leading p
	// comes from nowhere else.
	EXPECT_EQ(ZELT::to_string(p), "p12");
	EXPECT_TRUE(ZELT::string_to("p40", p));
	EXPECT_EQ(p.val, 40);
	EXPECT_FALSE(ZELT::string_to("junk", p));
	EXPECT_EQ(p.val, 40);

	XMLNode n("Region");
	// Attributes use the same text forms, so a Position can be stored in a node and read back
	// without code of its own for XML.
	n.set_property("start", Position(7));
	n.set_property("bad", "junk");
	Position q(0);
	EXPECT_TRUE(n.get_property("start", q));
	EXPECT_EQ(q.val, 7);
	EXPECT_FALSE(n.get_property("bad", q));
	// Still the 7 from the successful read: the attribute exists, but its text is refused.
	EXPECT_EQ(q.val, 7);
}
