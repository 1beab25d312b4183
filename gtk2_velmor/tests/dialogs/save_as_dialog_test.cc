/* "Save As": a name is one folder inside the chosen one; a path or ".." is no
 * answer (OK stays insensitive). */

#include <gtest/gtest.h>

#include "dialogs/session/load_questions.h"

#include "dialogs_test_env.h"

TEST (SaveAsName, OnlyANameInsideTheChosenFolderIsAnAnswer)
{
	ASSERT_TRUE (dialogs_test::program ().app);
	SaveAsDialog d;
	struct Case {
		const char* name;
		bool ok;
	} const cases[] = {
		{ "second take", true },
		{ "", false },
		{ "../outside", false },
		{ "..", false },
		{ "sub/dir", false },
		{ "/etc/owned", false },
		{ "back\\slash", false },
	};
	for (auto const& c : cases) {
		d.name_entry ().set_text (c.name);
		EXPECT_EQ (d.ok_sensitive (), c.ok) << c.name;
	}
}
