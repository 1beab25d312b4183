/* The session dialog's Open page opens a session whose path is typed (or
 * pasted) into its chooser's location entry: "Open" opens it, as Return in
 * the entry does. */

#include <string>

#include <gtkmm/button.h>

#include "journey.h"

using namespace journey;

TEST (Journeys, TheOpenPageOpensASessionWhosePathIsTyped)
{
	JourneyHome home ("open-typed");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "typed"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "typed" }, making));
	std::string const path = home.home () + "/typed/typed.praxel";

	struct Way {
		char const* what;
		bool with_return;
	} const ways[] = { { "the Open button", false }, { "Return in the entry", true } };
	for (Way const& w : ways) {
		SCOPED_TRACE (w.what);
		Steps const opening = [&] (User& u) {
			ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
			ASSERT_TRUE (u.click (Look::text ("OPEN").in ("Recent Sessions")));
			ASSERT_TRUE (type_into_file_chooser (u, "Recent Sessions", path));
			if (w.with_return) {
				ASSERT_TRUE (u.key ("Return", "Recent Sessions"));
			} else {
				ASSERT_TRUE (u.click (Look::text ("Open").is<Gtk::Button> ().in ("Recent Sessions")));
			}
			ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions", 30000)) << "the typed path was not opened";
			ASSERT_TRUE (title_starts_with (u, "typed"));
			ASSERT_TRUE (u.quit ());
		};
		EXPECT_TRUE (run_program (home, {}, opening));
	}
}
