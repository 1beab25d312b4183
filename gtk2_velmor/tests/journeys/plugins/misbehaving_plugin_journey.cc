/* Plug-ins that misbehave, as a user meets them.
 *
 * One that crashes while it is started, in a session: opening the session
 * takes the program down. The next start names the plug-in and offers safe
 * mode; in safe mode the session opens with no plug-in started, and saving it
 * writes the plug-in back as it was. Inserted from the selector afterwards,
 * the plug-in is named, not started again, and the program goes on. */

#include <algorithm>
#include <csignal>

#include "../../common/test_support.h"
#include "journey.h"

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "zelt/xml.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace journey;

namespace {

std::string const misbehaving = PRAXEL_MISBEHAVING_PLUGINS;

/* the saved session's insert of the plug-in with this id, as text ("" without) */
std::string
saved_insert (std::string const& file, std::string const& id)
{
	XMLTree tree (file);
	if (!tree.root () || !tree.root ()->child ("Routes")) {
		return std::string ();
	}
	for (auto const* r : tree.root ()->child ("Routes")->children ("Route")) {
		for (auto const* p : r->children ("Processor")) {
			std::string uid;
			if (p->get_property ("unique-id", uid) && uid == id) {
				XMLTree t;
				t.set_root (new XMLNode (*p));
				return t.write_buffer ();
			}
		}
	}
	return std::string ();
}

/* the saved session's "Slow Run" insert named as the plug-in that crashes as
 * it starts (which no run could have saved) */
bool
make_it_the_crashing_one (std::string const& file)
{
	XMLTree tree (file);
	if (!tree.root () || !tree.root ()->child ("Routes")) {
		return false;
	}
	for (auto const* r : tree.root ()->child ("Routes")->children ("Route")) {
		for (auto* p : r->children ("Processor")) {
			std::string uid;
			if (p->get_property ("unique-id", uid) && uid == "4351") {
				p->set_property ("unique-id", std::string ("4350"));
				return VELMOR::write_file_atomically (file, tree.write_buffer ());
			}
		}
	}
	return false;
}

/* a new audio track (its name in `track`), and the plug-in `name` chosen for
 * it in the plug-in selector, "Insert Plugin(s)" pressed */
::testing::AssertionResult
insert_on_a_new_track (User& u, std::string& track, std::string const& name)
{
	std::string const selector = "Plugin Selector";
	::testing::AssertionResult r = add_audio_track (u, track);
	if (r) {
		r = open_strip_menu (u, track);
	}
	if (r) {
		r = u.popup_entry ({ "New Plugin", "Plugin Selector..." });
	}
	if (r) {
		r = u.wait_for_window (selector);
	}
	if (r) {
		r = u.fill (Look::of<Gtk::Entry> ().in (selector), name);
	}
	if (r) {
		r = u.click_row (Look::of<Gtk::TreeView> ().in (selector), name, 2);
	}
	return r ? u.click (Look::text ("Insert Plugin(s)").in (selector)) : r;
}

} // namespace

TEST (Journeys, APluginThatCrashesAsItStartsIsNamedAndItsSessionOpensInSafeMode)
{
	LADSPAPathAs ladspa (misbehaving + "/ladspa");
	JourneyHome home ("crashing-plugin");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/crashing";
	std::string const file = folder + "/crashing.praxel";

	/* a session with a plug-in on its track, saved */
	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Slow Run"));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return plugin_on (track, "Slow Run") != nullptr; }); }));
		ASSERT_TRUE (u.wait_for_window_gone ("Plugin Selector"));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "crashing" }, making));
	ASSERT_TRUE (make_it_the_crashing_one (file));
	std::string const before = saved_insert (file, "4350");
	ASSERT_FALSE (before.empty ());

	/* opening it takes the program down: the plug-in crashes as it starts */
	RunOptions crashed;
	crashed.expected_signal = SIGSEGV;
	ASSERT_TRUE (run_program (home, { folder }, [] (User&) {}, crashed));

	/* the next start names it and offers safe mode: the session opens, and
	 * saving it keeps the plug-in as it was */
	Steps const safe = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Plugin Crashed"));
		std::string texts;
		EXPECT_TRUE (u.gui ([&] { return message_showing ("\"Crash At Start\"", &texts) != nullptr; })) << texts;
		ASSERT_TRUE (u.click (Look::text ("Open in Safe Mode").in ("Plugin Crashed")));
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		EXPECT_TRUE (u.gui ([] { return program_session ()->unknown_processors ().empty (); })) << "nothing is missing";
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return !u.gui ([] { return program_session ()->dirty (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, safe));
	EXPECT_EQ (saved_insert (file, "4350"), before) << "safe mode changed the saved plug-in";

	/* it is not asked again; inserted from the selector, the plug-in is named
	 * and not started, and the program goes on */
	Steps const again = [&] (User& u) {
		/* the session holds it: it is listed as one that cannot be had here, with why */
		ASSERT_TRUE (u.wait_for_window ("Missing Plugins"));
		std::vector<std::string> const listed = shown_texts (u, "Missing Plugins");
		EXPECT_TRUE (std::any_of (listed.begin (), listed.end (), [] (std::string const& t) { return t.find ("crashed the program") != std::string::npos; }));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Missing Plugins")));
		ASSERT_TRUE (title_starts_with (u, "crashing"));
		EXPECT_FALSE (u.gui ([] { return message_showing ("went down while it was starting") != nullptr; })) << "told once";
		std::string track;
		ASSERT_TRUE (insert_on_a_new_track (u, track, "Crash At Start"));
		ASSERT_TRUE (u.wait_for_window ("Plugin Error"));
		std::vector<std::string> const error = shown_texts (u, "Plugin Error");
		EXPECT_TRUE (std::any_of (error.begin (), error.end (), [] (std::string const& t) {
			return t.find ("Crash At Start") != std::string::npos && t.find ("crashed the program") != std::string::npos;
		})) << "the error names the plug-in and why it is not started";
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Plugin Error")));
		ASSERT_TRUE (u.click (Look::text ("Close").in ("Plugin Selector")));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { folder }, again));
}
