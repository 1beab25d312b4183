/* A strip's processor list on a 1600x1000 screen, with the pane below the
 * strips hidden: four plug-ins put on a track from the plug-in selector at
 * once, and every row of the track's list (the fader and the four plug-ins)
 * shows whole on the screen, with the input controls and their comments
 * giving way (they had the height, and the list showed about two and a half
 * rows). */

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/mixer/route.h"

#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "plugins/processors/processor_entry.h"

using namespace journey;

namespace {

/* GUI thread: how many rows of the track's processor list show whole (and
 * how many it has) */
std::pair<int, int>
whole_rows (std::string const& track)
{
	MixerStrip* s = mixer_strip_of (track);
	if (!s) {
		return { 0, 0 };
	}
	std::vector<ProcessorEntry*> const rows = s->processor_box ()->entries ();
	int whole = 0;
	for (ProcessorEntry* e : rows) {
		Gtk::Widget& w = e->action_widget ();
		Area const a = on_screen (GTK_WIDGET (w.gobj ()));
		if (!a.empty () && a.height == w.get_allocation ().get_height () && a.width == w.get_allocation ().get_width ()) {
			++whole;
		}
	}
	return { whole, (int) rows.size () };
}

} // namespace

TEST (Journeys, EveryRowOfAStripsProcessorListShowsWithThePaneBelowHidden)
{
	JourneyHome home ("processor-rows");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rack"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return mixer_strip_of (track) != nullptr; }); }));
		/* the pane below the strips hidden: the strips have the page's height */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));

		/* four plug-ins chosen in the selector, put in at once */
		Area const list = u.gui ([&] { return processor_list_of (track); });
		ASSERT_FALSE (list.empty ());
		u.click_point (list.at (0.5, 0.95), 1, 2);
		std::string const selector = "Plugin Selector";
		ASSERT_TRUE (u.wait_for_window (selector));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (selector), "QAV EQ"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (selector), "QAV EQ (Mono)"));
		for (int i = 0; i < 4; ++i) {
			ASSERT_TRUE (u.click (Look::text ("Add").in (selector)));
		}
		ASSERT_TRUE (u.click (Look::text ("Insert Plugin(s)").in (selector)));
		ASSERT_TRUE (u.wait_until ("the four plug-ins on the track", [&] { return u.gui ([&] { return (bool) route_named (track)->nth_plugin (3); }); }, 10000));

		std::pair<int, int> rows;
		EXPECT_TRUE (u.wait_until ("every row of the list whole on the screen", [&] {
			rows = u.gui ([&] { return whole_rows (track); });
			return rows.second >= 5 && rows.first == rows.second;
		}, 10000)) << rows.first << " of " << rows.second << " rows show whole";
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "rack" }, steps));
}
