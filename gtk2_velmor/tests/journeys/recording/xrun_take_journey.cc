/* A take with a dropout, as a user meets it: while a track records, the
 * engine misses its period (the dummy sound card made slow for a moment);
 * the take's region shows an arrow at the place of the dropout, and Ctrl+S
 * saves the place with the take's files. With the preference to stop
 * recording at a dropout, the recording stops there and the user is told
 * why, once. */

#include <algorithm>
#include <vector>

#include <glib.h>
#include <gtkmm/messagedialog.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/arrow.h"
#include "canvas/canvas.h"
#include "editing/editor/editor.h"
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

VELMOR::DummyBackend*
dummy ()
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	return e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
}

/* GUI thread: the view of the first track's first region */
RegionView*
take_view ()
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->is_track () && rtv->view ()) {
			for (RegionView* rv : rtv->view ()->region_views ()) {
				if (!rv->region ()->source (0) || rv->region ()->source (0)->captured_xruns ().empty ()) {
					continue;
				}
				return rv;
			}
		}
	}
	return nullptr;
}

/* GUI thread: what the takes hold, for a failure's message */
std::string
takes_told ()
{
	std::string s = "engine xruns " + std::to_string (VELMOR::AudioEngine::instance ()->xrun_count ()) + ";";
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track () || !rtv->view ()) {
			continue;
		}
		for (RegionView* rv : rtv->view ()->region_views ()) {
			std::shared_ptr<VELMOR::Region> r = rv->region ();
			s += " region " + r->name () + " start " + std::to_string (r->start ().samples ()) + " length " + std::to_string (r->length ().samples ()) + " xruns";
			if (r->source (0)) {
				for (auto x : r->source (0)->captured_xruns ()) {
					s += " " + std::to_string (x);
				}
			}
			int shown = 0;
			for (auto const& m : rv->xrun_markers ()) {
				shown += m.second->visible () ? 1 : 0;
			}
			s += ", arrows " + std::to_string (rv->xrun_markers ().size ()) + " (" + std::to_string (shown) + " shown);";
		}
	}
	return s;
}

/* GUI thread: where the take's first shown arrow is on the screen */
Area
arrow_area ()
{
	RegionView* rv = take_view ();
	if (!rv) {
		return Area ();
	}
	for (auto const& m : rv->xrun_markers ()) {
		if (m.second->visible ()) {
			VelmorCanvas::Rect const r = m.second->item_to_window (m.second->bounding_box ());
			GtkWidget* canvas = GTK_WIDGET (editor ()->get_canvas ()->gobj ());
			return on_screen (canvas, Area { (int) r.x0, (int) r.y0, std::max (1, (int) r.width ()), std::max (1, (int) r.height ()) });
		}
	}
	return Area ();
}

/* The sound card's periods take half as long again as they may until the
 * engine has missed one. */
::testing::AssertionResult
a_dropout (User& u)
{
	uint32_t const before = u.gui ([] { return VELMOR::AudioEngine::instance ()->xrun_count (); });
	const bool slowed = u.gui ([] {
		if (!dummy ()) {
			return false;
		}
		dummy ()->set_extra_cycle_time_us ((uint32_t) (VELMOR::AudioEngine::instance ()->usecs_per_cycle () * 1.5));
		return true;
	});
	if (!slowed) {
		return ::testing::AssertionFailure () << "the engine does not run on the dummy backend";
	}
	::testing::AssertionResult const dropped =
	        u.wait_until ("a dropout", [&] { return u.gui ([] { return VELMOR::AudioEngine::instance ()->xrun_count (); }) > before; }, 5000);
	u.gui ([] { dummy ()->set_extra_cycle_time_us (0); });
	return dropped;
}

/* GUI thread: the places of the session's dropout markers, in order */
std::vector<long long>
xrun_marker_places ()
{
	std::vector<long long> at;
	for (VELMOR::Location* l : program_session ()->locations ()->list_copy ()) {
		if (l->is_xrun ()) {
			at.push_back ((long long) l->start_sample ());
		}
	}
	std::sort (at.begin (), at.end ());
	return at;
}

} // namespace

TEST (Journeys, ADropoutWhileRecordingShowsAnArrowOnTheTake)
{
	JourneyHome home ("xrun-take");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "dropout"));
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a second of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 48000;
		}, 10000));

		ASSERT_TRUE (a_dropout (u));
		long long const later = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("another second of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > later + 48000;
		}, 10000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }, 5000));

		/* the take shows the arrow, inside the region */
		ASSERT_TRUE (u.wait_until ("the take with its dropout", [&] { return u.gui ([] { return take_view () != nullptr; }); }, 10000))
		        << u.gui ([] { return takes_told (); });
		/* nothing of the pointer's (a tooltip, a highlight) over the canvas */
		u.move_pointer (Point { 1590, 990 });
		Area arrow;
		ASSERT_TRUE (u.wait_until ("an arrow on the take", [&] { arrow = u.gui ([] { return arrow_area (); }); return !arrow.empty (); }, 5000))
		        << u.gui ([] { return takes_told (); });
		/* the canvas paints the arrow on its next expose, which a loaded machine can hold back */
		Area const around { arrow.x - 2, arrow.y, arrow.width + 4, arrow.height };
		EXPECT_TRUE (u.wait_until ("the arrow drawn", [&] { return u.drawn_fraction (around) > 0.0; }, 5000));
		u.save_screen (home.path ("xrun-arrow.png"));

		/* one marker where each dropout was, none twice */
		std::vector<long long> marks;
		ASSERT_TRUE (u.wait_until ("a marker at the dropout", [&] { marks = u.gui ([] { return xrun_marker_places (); }); return !marks.empty (); }, 5000));
		marks = u.gui ([] { return xrun_marker_places (); });
		EXPECT_EQ (std::adjacent_find (marks.begin (), marks.end ()), marks.end ()) << "two markers at one dropout";

		ASSERT_TRUE (save_with_the_keys (u, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "dropout" }, steps));
	const std::string saved = test_support::read_file (home.home () + "/dropout/dropout.praxel");
	const size_t xruns = saved.find ("<Xruns>");
	ASSERT_NE (std::string::npos, xruns) << "the dropout is not saved with the take";
	EXPECT_NE (std::string::npos, saved.find ("<Xrun position=\"", xruns));
}

TEST (Journeys, ARecordingStoppedByADropoutTellsTheUserOnce)
{
	JourneyHome home ("xrun-stop");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "dropout"));
		/* the preference "Stop recording when an xrun occurs" */
		u.gui ([] { VELMOR::Config->set_stop_recording_on_xrun (true); });
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("a second of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 48000;
		}, 10000));

		/* the dropout comes while the GUI is busy (as on a loaded machine), and
		 * the engine has stopped the recording before the GUI hears of it */
		std::string const stopped = u.gui ([] {
			if (!dummy ()) {
				return std::string ("the engine does not run on the dummy backend");
			}
			VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
			uint32_t const before = e->xrun_count ();
			dummy ()->set_extra_cycle_time_us ((uint32_t) (e->usecs_per_cycle () * 1.5));
			for (int ms = 0; ms < 5000 && e->xrun_count () == before; ++ms) {
				g_usleep (1000);
			}
			dummy ()->set_extra_cycle_time_us (0);
			for (int ms = 0; ms < 5000 && program_session ()->actively_recording (); ++ms) {
				g_usleep (1000);
			}
			return std::string (e->xrun_count () == before ? "no dropout" : program_session ()->actively_recording () ? "still recording after the dropout" : "");
		}, 20000);
		ASSERT_EQ ("", stopped);
		Look const told = Look::text ("Recording was stopped because your system could not keep up.");
		ASSERT_TRUE (u.wait_for (told, 10000)) << "the user is not told why the recording stopped";
		u.save_screen (home.path ("xrun-stopped.png"));
		EXPECT_EQ (1, u.count (told)) << "told more than once";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));
		ASSERT_TRUE (u.wait_for_gone (told, 5000));
		EXPECT_FALSE (u.shows (told)) << "told again once the message was closed";
		ASSERT_TRUE (save_with_the_keys (u, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "dropout" }, steps));
}
