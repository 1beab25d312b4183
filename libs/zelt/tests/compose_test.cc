/*
 * Checks string_compose by comparing finished strings: numbered placeholders, percent signs and
 * number formatting that must not follow the global locale.
 */
#include <gtest/gtest.h>

#include "zelt/compose.h"

using ZELT::string_compose;

TEST(StringCompose, Placeholders)
{
	struct Case { std::string got, want; };
	const Case cases[] = {
		{ string_compose("%1 of %2", 3, "four"), "3 of four" },
		{ string_compose("%2 before %1", "a", "b"), "b before a" },
		{ string_compose("%1%1", 7), "77" },
		{ string_compose("100%% of %1", "it"), "100% of it" },
		{ string_compose("%3 missing", 1), "%3 missing" },
		{ string_compose("%11 args", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, "eleven"), "eleven args" },
		{ string_compose("trailing %", 1), "trailing %" },
		{ string_compose("%0 stays", 1), "%0 stays" },
	};
	for (const auto& c : cases) {
		EXPECT_EQ(c.got, c.want);
	}
}

TEST(StringCompose, NumbersIgnoreTheProgramLocale)
{
	struct Grouping : std::numpunct<char>
	{
		char do_thousands_sep() const override { return '.'; }
		std::string do_grouping() const override { return "\3"; }
		char do_decimal_point() const override { return ','; }
	};
	// The locale takes ownership of the new facet, so nothing deletes it here. If string_compose
	// followed the global locale, 48000 would come out as 48.000 and 0.5 as 0,5.
	std::locale old = std::locale::global(std::locale(std::locale::classic(), new Grouping));
	EXPECT_EQ(string_compose("%1 Hz, %2", 48000, 0.5), "48000 Hz, 0.5");
	// Put back, because the global locale is shared by the whole process.
	std::locale::global(old);
}
