/* A track's name names its ports ("<track>/audio_in 1"), so a name with a
 * ':' cannot be one: a new track is renamed in the editor by a double click
 * on its name, "Bass:DI" typed and Return; the program says why it refuses
 * and the track keeps its name, on the screen and, after Ctrl+S, in the
 * session file. The same track renamed "Bass DI" takes that name, and its
 * ports with it. */

#include <glib/gstdio.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

Look
name_editor ()
{
	return Look::of<Gtk::Entry> ().within (Look::named ("TrackNameEditor"));
}

/* the names of the track's input ports, as the engine has them */
std::vector<std::string>
input_port_names (std::string const& track)
{
	std::vector<std::string> out;
	std::shared_ptr<VELMOR::Route> r = program_session ()->route_by_name (track);
	if (r) {
		for (uint32_t i = 0; i < r->input ()->n_ports ().n_total (); ++i) {
			out.push_back (r->input ()->nth (i)->name ());
		}
	}
	return out;
}

} // namespace

TEST (Journeys, ATrackNameWithAColonIsRefusedAndTheSavedSessionKeepsTheOldName)
{
	JourneyHome home ("rename");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const session_file = home.home () + "/song/song.praxel";
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.wait_for (track_row_name (track)));

		/* "Bass:DI": refused, saying why */
		ASSERT_TRUE (u.double_click (track_row_name (track)));
		ASSERT_TRUE (u.wait_for (name_editor ()));
		ASSERT_TRUE (u.type_into (name_editor (), "Bass:DI\n"));
		Look const why = Look::text ("A ':' cannot be part of the name: it separates the parts of a port's name.");
		ASSERT_TRUE (u.wait_for (why));
		EXPECT_TRUE (u.shows (Look::text ("The track keeps its name \"" + track + "\".")));
		u.save_screen (shots + "/track-rename-refused.png");
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));
		ASSERT_TRUE (u.wait_for_gone (why));
		EXPECT_TRUE (u.wait_for (track_row_name (track))) << "the row still shows the old name";
		EXPECT_FALSE (u.shows (track_row_name ("Bass:DI")));
		EXPECT_FALSE (u.shows (track_row_name ("Bass-DI"))) << "nor a quietly changed one";
		EXPECT_TRUE (u.gui ([&] { return (bool) program_session ()->route_by_name (track); }));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const saved = test_support::read_file (session_file);
		EXPECT_NE (saved.find ("name=\"" + track + "\""), std::string::npos) << "the old name is saved";
		EXPECT_EQ (saved.find ("Bass:DI"), std::string::npos);
		EXPECT_EQ (saved.find ("Bass-DI"), std::string::npos);

		/* "Bass DI": taken, by the track and its ports */
		ASSERT_TRUE (u.double_click (track_row_name (track)));
		ASSERT_TRUE (u.type_into (name_editor (), "Bass DI\n"));
		ASSERT_TRUE (u.wait_for (track_row_name ("Bass DI")));
		std::vector<std::string> const ports = u.gui ([] { return input_port_names ("Bass DI"); });
		ASSERT_FALSE (ports.empty ());
		for (std::string const& p : ports) {
			EXPECT_EQ (p.find ("Bass DI/"), 0u) << p;
		}
		ASSERT_TRUE (save_with_the_keys (u));
		EXPECT_NE (test_support::read_file (session_file).find ("name=\"Bass DI\""), std::string::npos);
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
