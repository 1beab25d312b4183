/* The user's own key bindings reach the editor through the shared editing
 * set, and a drag along the mixer's group tabs makes a group that the
 * session keeps. */

#include <algorithm>

#include <gtkmm/entry.h>
#include <sigc++/sigc++.h>

#include "../../common/test_support.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/revision.h"

#include "app/shell/keyboard.h"
#include "mixer/window/mixer_group_tabs.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

#include "journey.h"

using namespace journey;

/* A user's bindings file gives F7 a new marker and, in the editing set that
 * every editor shares, F5 undo and F6 redo: in the editor the three keys
 * add a marker, take it away and bring it back, and the saved session has
 * it. */
TEST (Journeys, TheUsersOwnKeysOfTheSharedEditingSetRunInTheEditor)
{
	JourneyHome home ("bindings");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string keys = home.program_config () + "/" + VelmorKeyboard::user_keybindings_file_name (VELMOR::revision);
	ASSERT_TRUE (g_file_set_contents (keys.c_str (),
	                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	                                  "<BindingSets>\n"
	                                  "  <Bindings name=\"Global\">\n"
	                                  "    <Press>\n"
	                                  "      <Binding key=\"Primary-q\" action=\"Common/Quit\"/>\n"
	                                  "      <Binding key=\"Primary-s\" action=\"Common/Save\"/>\n"
	                                  "      <Binding key=\"F7\" action=\"Common/add-location-from-playhead\"/>\n"
	                                  "    </Press>\n"
	                                  "  </Bindings>\n"
	                                  "  <Bindings name=\"Editing\">\n"
	                                  "    <Press>\n"
	                                  "      <Binding key=\"F5\" action=\"Editing/undo\"/>\n"
	                                  "      <Binding key=\"F6\" action=\"Editing/redo\"/>\n"
	                                  "    </Press>\n"
	                                  "  </Bindings>\n"
	                                  "</BindingSets>\n",
	                                  -1, nullptr));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "keys"));
		ASSERT_TRUE (u.wait_until ("no marker yet", [&] { return u.gui ([] { return marks (); }) == 0; }));
		ASSERT_TRUE (u.key ("F7"));
		ASSERT_TRUE (u.wait_until ("the marker F7 added", [&] { return u.gui ([] { return marks (); }) == 1; }, 5000));
		ASSERT_TRUE (u.key ("F5"));
		ASSERT_TRUE (u.wait_until ("the marker undone by F5", [&] { return u.gui ([] { return marks (); }) == 0; }, 5000));
		ASSERT_TRUE (u.key ("F6"));
		ASSERT_TRUE (u.wait_until ("the marker redone by F6", [&] { return u.gui ([] { return marks (); }) == 1; }, 5000));
		ASSERT_TRUE (save_with_the_keys (u, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "keys" }, steps));
	const std::string saved = test_support::read_file (home.home () + "/keys/keys.praxel");
	EXPECT_NE (std::string::npos, saved.find ("IsMark")) << "the marker is saved";
}

/* Three tracks; a drag along the mixer's group tabs over the first two
 * strips asks for a group's name; "New" makes the group of those two, and
 * the saved session holds it with them. */
TEST (Journeys, ADragAlongTheMixersGroupTabsMakesAGroupThatIsSaved)
{
	JourneyHome home ("group-tabs");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "groups"));
		ASSERT_TRUE (add_audio_tracks (u, 3));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		/* the band over the strips, and where the first two strips end */
		Area band;
		int second_end = 0;
		ASSERT_TRUE (u.wait_until ("the group tabs over three strips", [&] {
			return u.gui ([&] {
				Mixer_UI* m = Mixer_UI::instance ();
				std::vector<MixerStrip*> const shown = m ? m->shown_strips () : std::vector<MixerStrip*> ();
				int tracks = 0;
				int x = 0;
				for (MixerStrip* s : shown) {
					if (s->route () && s->route ()->is_track ()) {
						++tracks;
						x += s->get_allocation ().get_width ();
						second_end = tracks == 2 ? x : second_end;
					}
				}
				band = m && m->group_tabs () ? on_screen (GTK_WIDGET (m->group_tabs ()->gobj ())) : Area ();
				return tracks == 3 && !band.empty () && second_end > 0;
			});
		}, 10000));
		u.save_screen (home.path ("mixer-tabs.png"));
		const int y = band.y + band.height / 2;
		u.drag_points (Point { band.x + 3, y }, Point { band.x + second_end - 3, y });

		/* the name the dialog proposes, rubbed out, and the user's own */
		ASSERT_TRUE (name_the_new_group (u, "Pair"));
		auto grouped = [] { return group_members ("Pair"); };
		ASSERT_TRUE (u.wait_until ("the group of the first two tracks", [&] { return u.gui (grouped) == "Audio 1,Audio 2"; }, 5000))
		        << "the group holds " << u.gui (grouped);
		u.save_screen (home.path ("mixer-group.png"));
		ASSERT_TRUE (save_with_the_keys (u, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "groups" }, steps));
	const std::string saved = test_support::read_file (home.home () + "/groups/groups.praxel");
	EXPECT_TRUE (first_saved_group_is_a_pair (saved, "Pair"));
}
