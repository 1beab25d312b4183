/* Smart mode and the editor's mixer strip across a reopen, as a user
 * meets them: a new session shows the strip beside the rows and smart mode
 * off; the toolbar's "Smart" button turned on and the page's switch of the
 * strip off, saved, closed and opened again, smart mode is still on and
 * the strip still hidden. The session's saved editor state holds both; a
 * state written before the strip was kept opens with the strip shown. */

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
		ASSERT_TRUE (u.wait_until ("the strip shown, smart mode off", [&] {
			return u.gui ([] { return !action_on ("Editor", "set-mouse-mode-object-range") && strip_shown (); });
		}));
		ASSERT_TRUE (u.click (Look::text ("Smart").in_main_window ()));
		ASSERT_TRUE (u.click (Look::action ("Editor/show-editor-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("smart mode on, the strip hidden", [&] {
			return u.gui ([] { return action_on ("Editor", "set-mouse-mode-object-range") && !strip_shown (); });
		}));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "layout" }, setting));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "layout"));
		bool const back = u.wait_until ("smart mode back, the strip hidden", [&] {
			return u.gui ([] { return action_on ("Editor", "set-mouse-mode-object-range") && !action_on ("Editor", "show-editor-mixer"); });
		});
		test_support::write_file (told, back && !u.gui ([] { return strip_shown (); }) ? "back" : "lost");
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/layout" }, reopening));
	EXPECT_EQ ("back", test_support::read_file (told));

	std::string const instant = test_support::read_file (home.home () + "/layout/instant.xml");
	std::string::size_type const editor = instant.find ("<Editor ");
	ASSERT_NE (std::string::npos, editor);
	EXPECT_EQ ("1", attribute_at (instant, editor, "join-object-range"));
	EXPECT_EQ ("0", attribute_at (instant, editor, "show-editor-mixer"));

	/* the state as an older version wrote it, without the strip: shown */
	std::string older = instant;
	std::string const kept = " show-editor-mixer=\"0\"";
	std::string::size_type const at = older.find (kept, editor);
	ASSERT_NE (std::string::npos, at);
	older.erase (at, kept.size ());
	test_support::write_file (home.home () + "/layout/instant.xml", older);
	Steps const older_state = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "layout"));
		bool const shown = u.wait_until ("the strip shown", [&] { return u.gui ([] { return strip_shown (); }); });
		test_support::write_file (told, shown ? "shown" : "hidden");
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/layout" }, older_state));
	EXPECT_EQ ("shown", test_support::read_file (told));
}
