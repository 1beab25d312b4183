/* A session set-up script of the user's script folder is a factory
 * template: the session dialog lists it among its templates, marked as a
 * factory template, and a new session made from it is set up by it; named
 * with -T on the command line beside -N, it sets up that session too. */

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "../../common/test_support.h"

#include "dialogs/session/session_dialog.h"

#include "journey.h"

using namespace journey;

namespace {

/* a set-up script that gives a new session a drum and a bass track */
void
write_band_script (JourneyHome const& home)
{
	test_support::write_file (home.program_config () + "/scripts/live_band.lua",
	                                 "velmor { type = 'SessionInit', name = 'Live Band', description = 'A drum and a bass track.' }\n"
	                                 "function factory () return function ()\n"
	                                 "  Session:new_audio_track (1, 2, nil, 1, 'Drums', 0, VELMOR.TrackMode.Normal, true, false)\n"
	                                 "  Session:new_audio_track (1, 2, nil, 1, 'Bass', 1, VELMOR.TrackMode.Normal, true, false)\n"
	                                 "end end\n");
}

/* GUI thread: the template the shown session dialog will use */
std::string
chosen_template ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (SessionDialog* d = dynamic_cast<SessionDialog*> (w)) {
			if (d->get_visible () && d->use_session_template ()) {
				return d->session_template_name ();
			}
		}
	}
	return std::string ();
}

/* GUI thread: what the shown session dialog's template list says a
 * template was made with ("Modified With") */
std::string
made_with (std::string const& name)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		SessionDialog* d = dynamic_cast<SessionDialog*> (w);
		if (!d || !d->get_visible ()) {
			continue;
		}
		Glib::RefPtr<Gtk::TreeModel> m = d->template_view ().get_model ();
		for (auto it = m->children ().begin (); it != m->children ().end (); ++it) {
			std::string n, with;
			it->get_value (0, n);
			it->get_value (3, with);
			if (n == name) {
				return with;
			}
		}
	}
	return "(not listed)";
}

/* the main window shows the session (saved or not) */
::testing::AssertionResult
shows (User& u, std::string const& session)
{
	return u.wait_until ("the session " + session, [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, session.size (), session) == 0 || t.compare (0, session.size () + 1, "*" + session) == 0;
	});
}

void
expect_band (std::string const& state)
{
	const std::string saved = test_support::read_file (state);
	EXPECT_NE (std::string::npos, saved.find ("name=\"Drums\"")) << state << " has no drum track";
	EXPECT_NE (std::string::npos, saved.find ("name=\"Bass\"")) << state << " has no bass track";
}

} // namespace

TEST (Journeys, ASetUpScriptIsAFactoryTemplateInTheSessionDialogAndOnTheCommandLine)
{
	JourneyHome home ("factory-templates");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	write_band_script (home);
	const std::string script = home.program_config () + "/scripts/live_band.lua";

	Steps const from_the_dialog = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session dialog", [&] { return u.window_shown ("Session Setup") || u.window_shown ("Recent Sessions"); }));
		const std::string dialog = u.window_shown ("Session Setup") ? "Session Setup" : "Recent Sessions";
		if (!u.shows (Look::text ("Session name:").in (dialog))) {
			ASSERT_TRUE (u.click (Look::text ("NEW").in (dialog)));
		}
		ASSERT_TRUE (u.wait_for (Look::text ("Session name:").in (dialog)));
		Look const templates = Look::of<Gtk::TreeView> ().in (dialog);
		ASSERT_TRUE (u.wait_for (templates));
		EXPECT_EQ ("{Factory Template}", u.gui ([] { return made_with ("Live Band"); }));
		ASSERT_TRUE (u.click_row (templates, "Live Band"));
		EXPECT_TRUE (u.wait_until ("the script chosen", [&] { return u.gui ([] { return chosen_template (); }) == "urn:velmor:" + script; }, 5000))
		        << u.gui ([] { return chosen_template (); });
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/factory-templates.png");
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (dialog), "band"));
		ASSERT_TRUE (u.key ("Return", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog, 30000));
		/* the script set it up after its first save: it is to be saved again */
		ASSERT_TRUE (shows (u, "band"));
		EXPECT_TRUE (u.wait_for (Look::text ("Drums").in_main_window ()));
		EXPECT_TRUE (u.wait_for (Look::text ("Bass").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, {}, from_the_dialog));
	expect_band (home.home () + "/band/band.praxel");

	Steps const from_the_command_line = [&] (User& u) {
		ASSERT_TRUE (shows (u, "gig"));
		EXPECT_TRUE (u.wait_for (Look::text ("Drums").in_main_window ()));
		EXPECT_TRUE (u.wait_for (Look::text ("Bass").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "gig", "-T", "Live Band" }, from_the_command_line));
	expect_band (home.home () + "/gig/gig.praxel");
}
