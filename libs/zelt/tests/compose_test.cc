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
