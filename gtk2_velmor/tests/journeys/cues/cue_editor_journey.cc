/* A clip edited below the cue grid, as a user gets there: a track for the
 * cue page and a WAV imported onto a track of its own, the Cues tab, its
 * sidebar's "Regions" page chosen, the region dragged from that list onto
 * the cue track's slot A, slot A clicked: its clip shows in the audio clip
 * editor below the grid, its waveform drawn. Saved with Ctrl+S, slot A holds
 * the clip in the session file. */

#include <cstdlib>

#include <glib/gstdio.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "midi/audio_clip_editor.h"
#include "pages/cues/trigger_entry.h"
#include "pages/cues/trigger_strip.h"
#include "pages/trigger_page.h"

using namespace journey;

namespace {

} // namespace

TEST (Journeys, DragARegionFromTheCuePagesListOntoASlotAndEditItBelowTheGrid)
{
	JourneyHome home ("cue-editor");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "clips"));

		/* a track for the cue page, from the add-track dialog */
		ASSERT_TRUE (add_cue_page_tracks (u, 1, false));
		/* a WAV on a track of its own: its region */
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));

		/* the Cues tab: the cue track's strip */
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the cue track's strip", [&] {
			return u.gui ([] { return slot_shown (first_strip_slot (0)); });
		}));

		/* the sidebar's "Regions" page, from its second selector */
		Area const pager = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->sidebar_pager (2).gobj ())); });
		ASSERT_FALSE (pager.empty ()) << "the sidebar's selectors are not on the screen";
		u.click_point (pager.centre ());
		ASSERT_TRUE (u.popup_entry ({ "Regions" }));
		ASSERT_TRUE (u.wait_until ("the region in the Regions list", [&] { return !u.gui ([] { return cue_region_row ("tone"); }).empty (); }));
		EXPECT_EQ (u.gui ([] { return cue_page ()->sidebar_pager (1).get_text (); }), "Regions");

		/* the region dragged from its row onto slot A */
		Area const row = u.gui ([] { return cue_region_row ("tone"); });
		Area const slot = u.gui ([] { return slot_on_screen (first_strip_slot (0)); });
		ASSERT_FALSE (slot.empty ()) << "slot A is not on the screen";
		u.drag_points (row.centre (), slot.centre ());
		ASSERT_TRUE (u.wait_until ("slot A holds the region's clip", [&] {
			return u.gui ([] { VELMOR::TriggerPtr t = first_strip_slot (0)->trigger (); return t && t->has_data (); });
		}));
		long long const two_seconds = 2 * (long long) u.gui ([] { return program_session ()->sample_rate (); });
		EXPECT_EQ (u.gui ([] { return first_strip_slot (0)->trigger ()->data_length (); }), two_seconds);

		/* slot A clicked by its name: its clip in the audio clip editor below the grid */
		Point const name = u.gui ([] {
			TriggerEntry* e = first_strip_slot (0);
			Area const a = slot_on_screen (e);
			return a.centre ();
		});
		u.click_point (name);
		ASSERT_TRUE (u.wait_until ("the audio clip editor below the grid", [&] {
			return u.gui ([] {
				TriggerPage* p = cue_page ();
				return p->shown_editor () == (CueEditor*) &p->audio_editor () && p->audio_editor ().contents ().get_mapped ()
				       && p->audio_editor ().region () && p->audio_editor ().region () == first_strip_slot (0)->trigger ()->region ();
			});
		}));
		bool const below = u.gui ([] {
			Area const grid = slot_on_screen (first_strip_slot (0));
			Area const ed = on_screen (GTK_WIDGET (cue_page ()->audio_editor ().contents ().gobj ()));
			return ed.y >= grid.y + grid.height && ed.width > 200 && ed.height > 60;
		});
		EXPECT_TRUE (below) << "the clip editor is not below the grid";
		/* its waveform drawn on its canvas */
		Area const canvas = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->audio_editor ().get_canvas_viewport ()->gobj ())); });
		ASSERT_FALSE (canvas.empty ());
		ASSERT_TRUE (u.wait_until ("the clip's waveform drawn", [&] { return u.drawn_fraction (canvas) > 0.05; }, 5000))
		        << "drawn: " << u.drawn_fraction (canvas);
		ASSERT_TRUE (u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/cue-clip-editor.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "clips" }, steps));

	/* slot A of the cue track holds the clip in the saved session */
	const std::string saved = test_support::read_file (home.home () + "/clips/clips.praxel");
	const size_t slot = saved.find ("<Trigger index=\"0\"");
	ASSERT_NE (slot, std::string::npos) << "no slot A in the session";
	const size_t end = saved.find (">", slot);
	const std::string node = saved.substr (slot, end - slot);
	EXPECT_NE (node.find ("tone"), std::string::npos) << node;
	/* two seconds of the session's rate (the steps ran in a process of their own) */
	const size_t rate_at = saved.find ("sample-rate=\"");
	ASSERT_NE (rate_at, std::string::npos);
	const long long two_seconds = 2 * atoll (saved.c_str () + rate_at + 13);
	ASSERT_GT (two_seconds, 0);
	EXPECT_NE (node.find (" length=\"" + std::to_string (two_seconds) + "\""), std::string::npos) << node;
}
