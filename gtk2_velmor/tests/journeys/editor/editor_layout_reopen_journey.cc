/* Smart mode and the editor's mixer strip across a reopen, as a user
 * meets them: on a session with a track, the toolbar's "Smart" button and
 * the page's switch of the mixer strip turned on; saved, closed and
 * opened again, smart mode is still on and the strip still shown beside
 * the rows. The session's saved editor state holds both. */

#include "../../common/test_support.h"
#include "journey.h"

#include "zedor2ezu/actions.h"

#include "editing/editor/editor.h"
#include "editor_steps.h"
#include "mixer/window/mixer_strip.h"

using namespace journey;

namespace {

bool
action_on (char const* group, char const* name)
{
	Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action (group, name, false);
	return a && a->get_active ();
}

bool
strip_shown ()
{
	Editor* e = program_editor ();
	return e && e->editor_mixer_strip () && e->editor_mixer_strip ()->get_mapped ();
}

} // namespace

TEST (Journeys, SmartModeAndTheEditorMixerStripComeBackWithTheSession)
{
	JourneyHome home ("layout");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const told = home.path ("told");

	Steps const setting = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "layout"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_FALSE (u.gui ([] { return action_on ("Editor", "set-mouse-mode-object-range") || strip_shown (); })) << "both start off";
		ASSERT_TRUE (u.click (Look::text ("Smart").in_main_window ()));
		ASSERT_TRUE (u.click (Look::action ("Editor/show-editor-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("smart mode and the strip", [&] {
			return u.gui ([] { return action_on ("Editor", "set-mouse-mode-object-range") && strip_shown (); });
		}));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "layout" }, setting));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "layout"));
		bool const back = u.wait_until ("smart mode and the strip back", [&] {
			return u.gui ([] { return action_on ("Editor", "set-mouse-mode-object-range") && strip_shown (); });
		});
		test_support::write_file (told, back ? "back" : "lost");
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/layout" }, reopening));
	EXPECT_EQ ("back", test_support::read_file (told));

	std::string const instant = test_support::read_file (home.home () + "/layout/instant.xml");
	std::string::size_type const editor = instant.find ("<Editor ");
	ASSERT_NE (std::string::npos, editor);
	EXPECT_EQ ("1", attribute_at (instant, editor, "join-object-range"));
	EXPECT_EQ ("1", attribute_at (instant, editor, "show-editor-mixer"));
}
