/* Our own LV2 EQ as a user meets it: the plug-in menus list it under its
 * maker "Praxel" (not "Unknown"); put on a track, its window shows its
 * own GUI and is titled "... (by Praxel) [LV2]"; saved with the window open
 * and the program started again with the session, the window opens with
 * its own GUI again, not the generic controls. */

#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/windows/plugin_ui.h"

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Mono)";

/* GUI thread: where the track's first plug-in's row is on the screen */
Area
eq_row (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	std::shared_ptr<VELMOR::Processor> p = r ? r->nth_plugin (0) : std::shared_ptr<VELMOR::Processor> ();
	ProcessorEntry* e = s && p ? s->processor_box ()->entry_of (p) : nullptr;
	return e ? on_screen (GTK_WIDGET (e->action_widget ().gobj ())) : Area ();
}

/* GUI thread: the plug-in window shown whose title holds `title` (null when none) */
PluginUIWindow*
plugin_window (std::string const& title)
{
	GtkWidget* w = Look ().in (title).kind (GTK_TYPE_WINDOW).find ();
	PluginUIWindow* pw = w ? dynamic_cast<PluginUIWindow*> (Glib::wrap (GTK_WINDOW (w))) : nullptr;
	return pw && pw->get_mapped () ? pw : nullptr;
}

/* the EQ's window shown with its own GUI, titled as the plug-in window of
 * `track` by its maker */
::testing::AssertionResult
shows_its_own_gui (User& u, std::string const& track)
{
	std::string const title = track + ": " + eq + " (by Praxel) [LV2]";
	::testing::AssertionResult r = u.wait_until ("the window \"" + title + "\"", [&] { return u.gui ([&] { return plugin_window (title) != nullptr; }); }, 10000);
	if (r && u.gui ([&] { return plugin_window (title)->is_generic (); })) {
		return ::testing::AssertionFailure () << "the window shows the generic controls, not the EQ's own GUI";
	}
	return r;
}

} // namespace

TEST (Journeys, OurOwnEqNamesItsMakerAndOpensItsOwnGuiAgainAfterARestart)
{
	JourneyHome home ("own-eq");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string track;

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "eq"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		ASSERT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return (bool) route_named (track)->nth_plugin (0); }); }));
		/* the plug-in menus' "By Creator" lists it under its maker */
		EXPECT_EQ ("Praxel", u.gui ([] { return menu_creator_of (eq); }));
		/* its window, as it opens for a plug-in just put in, or by a double click */
		if (!u.gui ([&] { return plugin_window (track + ": " + eq) != nullptr; })) {
			u.click_point (u.gui ([&] { return eq_row (track); }).centre (), 1, 2);
		}
		ASSERT_TRUE (shows_its_own_gui (u, track));
		/* saved with the window open: the next start opens it again */
		ASSERT_TRUE (save_with_the_keys (u));
	};
	ASSERT_TRUE (run_program (home, { "-N", "eq" }, first));

	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "eq"));
		ASSERT_TRUE (shows_its_own_gui (u, track));
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/eq/eq.praxel" }, again));
}
