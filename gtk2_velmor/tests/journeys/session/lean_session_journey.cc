/* Opening a session with many regions as a user does, the second time round:
 * a tone imported and copied along its track with Alt+D, saved and closed;
 * opened again, the program holds little for what nobody looks at yet (the
 * "Regions" page has no rows, the hidden automation rows no ghosts, the
 * standing track only the start of its playback); the Regions page, picked
 * in the side pane, then lists every region; the Roll button plays the tone
 * at the outputs while the track reads on, without a dropout. */

#include <glib/gstdio.h>

#include "journey.h"

#include "velmor/media/disk_io.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/lists/editor_regions.h"
#include "editing/regions/ghost_region.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

Editor*
editor ()
{
	return dynamic_cast<Editor*> (PublicEditor::instance ());
}

/* GUI thread: the tone's track and its disk reader */
std::shared_ptr<VELMOR::Track>
tone_track ()
{
	VELMOR::Session* s = program_session ();
	return s ? std::dynamic_pointer_cast<VELMOR::Track> (s->route_by_name ("tone")) : std::shared_ptr<VELMOR::Track> ();
}

size_t
regions_on_track ()
{
	std::shared_ptr<VELMOR::Track> t = tone_track ();
	return t && t->playlist () ? t->playlist ()->region_list ().size () : 0;
}

/* GUI thread: the automation rows of the tone's row that are hidden, and
 * whether any of them holds a ghost of a region */
struct HiddenRows {
	size_t hidden = 0;
	size_t with_ghosts = 0;
};

HiddenRows
hidden_rows ()
{
	HiddenRows h;
	RouteTimeAxisView* rtv = editor_row ("tone");
	if (!rtv || !rtv->view ()) {
		return h;
	}
	for (std::shared_ptr<TimeAxisView> const& c : rtv->get_child_list ()) {
		AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (c.get ());
		if (!atv || !atv->hidden ()) {
			continue;
		}
		++h.hidden;
		bool ghosts = false;
		for (RegionView* rv : rtv->view ()->region_views ()) {
			for (GhostRegion* g : rv->get_ghosts ()) {
				ghosts = ghosts || &g->trackview == atv;
			}
		}
		h.with_ghosts += ghosts ? 1 : 0;
	}
	return h;
}

} // namespace

TEST (Journeys, AReopenedSessionHoldsLittleUntilShownAndPlays)
{
	JourneyHome home ("lean");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440, 0.5, 0.5));
	const size_t n_regions = 8;

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "lean"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return regions_on_track (); }) == 1; }));
		/* a row of copies along the track */
		ASSERT_TRUE (u.wait_until ("the region on the screen", [&] {
			return u.gui ([] {
				         RouteTimeAxisView* rtv = editor_row ("tone");
				         return rtv && rtv->view () && !rtv->view ()->region_views ().empty ();
			         });
		}));
		u.click_point (u.gui ([] { return on_editor_row ("tone", 48000); }));
		for (size_t n = 2; n <= n_regions; ++n) {
			ASSERT_TRUE (u.key ("<Alt>d"));
			ASSERT_TRUE (u.wait_until ("another copy", [&] { return u.gui ([] { return regions_on_track (); }) == n; }, 5000));
		}
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "lean" }, making));

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session opened", [&] { return u.gui ([] { return regions_on_track (); }) == n_regions; }));
		ASSERT_TRUE (u.wait_until ("the track ready to play", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::Track> t = tone_track ();
				return t && t->disk_reader ()->ready_at (0);
			});
		}));
		/* what nobody looks at yet is not made */
		EXPECT_TRUE (u.gui ([] { return editor ()->region_list ()->unfilled (); })) << "the Regions page has no rows before it shows";
		HiddenRows const h = u.gui ([] { return hidden_rows (); });
		EXPECT_GT (h.hidden, 0u);
		EXPECT_EQ (0u, h.with_ghosts) << "hidden automation rows hold no ghosts";
		EXPECT_LE (u.gui ([] { return tone_track ()->disk_reader ()->buffered (); }), (size_t) u.gui ([] { return tone_track ()->disk_reader ()->standing_fill (); }))
		        << "standing, the track holds only the start of its playback";

		/* the side pane's Regions page lists every region */
		ASSERT_TRUE (u.click (Look::text ("Right").in_main_window ()));
		Look const first = Look::named ("tab button").in_main_window ().nth (0);
		ASSERT_TRUE (u.wait_for (first));
		ASSERT_TRUE (u.click (first));
		ASSERT_TRUE (u.popup_entry ({ "Regions" }));
		ASSERT_TRUE (u.wait_until ("the Regions page", [&] { return u.text_of (first) == "Regions"; }));
		ASSERT_TRUE (u.wait_for (Look::named ("RegionList").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("every region listed", [&] {
			return u.gui ([] {
				EditorRegions* l = editor ()->region_list ();
				return !l->unfilled () && l->n_rows () == regions_on_track ();
			});
		}));
		ASSERT_TRUE (u.click_row (Look::named ("RegionList").in_main_window (), "tone"));
		u.save_screen (home.path ("regions-page.png"));

		/* the Roll button plays the tone; the track reads on past a standing fill */
		u.playback_peak (0);
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone at the outputs", [&] { return u.playback_peak (0) > 0.2f; }, 10000));
		ASSERT_TRUE (u.wait_until ("the track read on", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::DiskReader> dr = tone_track ()->disk_reader ();
				return dr->buffered () > (size_t) dr->standing_fill ();
			});
		}, 10000));
		ASSERT_TRUE (u.wait_until ("played on to 3 s", [&] { return u.gui ([] { return program_session ()->transport_sample (); }) > 3 * 48000; }, 10000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		EXPECT_EQ (0u, u.gui ([] { return tone_track ()->disk_reader ()->underruns (); })) << "no dropout";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/lean" }, reopening));
}
