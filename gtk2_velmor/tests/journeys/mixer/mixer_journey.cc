/* The mixer as a user opens it: three tracks beside the twelve mix busses on
 * a 1600x1000 screen. Every track strip is on the screen, whole; its
 * processor list has room for several rows; a drag on its fader sets the
 * track's gain. */

#include <cmath>

#include <gtkmm/spinbutton.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "mixer/window/mixer_strip.h"
#include "plugins/processors/processor_box.h"
#include "strips/console/praxel_fader.h"
#include "mixer/sections/praxel_strip_fader.h"

using namespace journey;

namespace {


/* GUI thread: the mixer's strips of tracks, by their tracks' names */
std::vector<std::pair<std::string, MixerStrip*>>
track_strips ()
{
	std::vector<std::pair<std::string, MixerStrip*>> out;
	for (MixerStrip* s : shown_mixer_strips ()) {
		if (s && s->route () && std::dynamic_pointer_cast<VELMOR::Track> (s->route ())) {
			out.push_back (std::make_pair (s->route ()->name (), s));
		}
	}
	return out;
}

MixerStrip*
strip_of (std::string const& name)
{
	for (auto const& s : track_strips ()) {
		if (s.first == name) {
			return s.second;
		}
	}
	return nullptr;
}

double
gain_of (std::string const& name)
{
	for (auto const& r : *program_session ()->get_routes ()) {
		if (r->name () == name) {
			return r->gain_control ()->get_value ();
		}
	}
	return -1;
}

} // namespace

TEST (Journeys, MixerShowsTrackStripsBesideTheMixBussesAndItsFaderSetsTheGain)
{
	JourneyHome home ("mixer");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));

		/* three audio tracks */
		ASSERT_TRUE (add_audio_tracks (u, 3));

		/* the mixer, with the mix busses shown */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("three track strips in the mixer", [&] { return u.gui ([] { return track_strips ().size (); }) == 3; }));
		ASSERT_TRUE (u.wait_for (Look::text ("Praxel 1-12").in_main_window ()));

		/* each track strip is on the screen, all of its width and most of
		 * its height */
		for (char const* name : { "Audio 1", "Audio 2", "Audio 3" }) {
			SCOPED_TRACE (name);
			ASSERT_TRUE (u.wait_until (std::string ("the strip of ") + name + " whole on the screen", [&] {
				return u.gui ([&] {
					MixerStrip* s = strip_of (name);
					if (!s) {
						return false;
					}
					Area const seen = on_screen (GTK_WIDGET (s->gobj ()));
					return seen.width >= s->get_allocation ().get_width () && seen.width >= 60;
				});
			}, 5000)) << "the strip shows " << u.gui ([&] {
				MixerStrip* s = strip_of (name);
				return s ? on_screen (GTK_WIDGET (s->gobj ())).width : -1;
			}) << " pixels of its width";

			/* its processor list has room for four rows at least */
			int const rows = u.gui ([&] {
				MixerStrip* s = strip_of (name);
				if (!s) {
					return 0;
				}
				int w = 0, h = 0;
				s->processor_box ()->create_pango_layout ("Fader")->get_pixel_size (w, h);
				Area const place = on_screen (GTK_WIDGET (s->processor_box_place ().gobj ()));
				return h > 0 ? place.height / (h + 4) : 0;
			});
			EXPECT_GE (rows, 4) << "the processor list has room for " << rows << " rows";
		}

		/* the strips carry the names the theme draws them by; a track
		 * in no group reads "Grp", the mix busses have no group button */
		EXPECT_EQ (u.gui ([] { MixerStrip* s = strip_of ("Audio 1"); return s ? std::string (s->get_name ()) : std::string (); }), "AudioTrackStripBase");
		EXPECT_EQ (u.gui ([] { MixerStrip* s = strip_of ("Audio 1"); return s ? std::string (s->group_button ().get_text ()) : std::string (); }), "Grp");
		EXPECT_TRUE (u.gui ([] {
			bool any = false;
			for (MixerStrip* s : shown_mixer_strips ()) {
				if (s->route () && s->route ()->praxel_bus_number () != 0) {
					any = true;
					if (s->group_button ().get_parent ()) {
						return false;
					}
				}
			}
			return any;
		})) << "a mix bus strip with a group button, or none shown";

		/* a drag down the first strip's fader lowers the track's gain */
		ASSERT_NEAR (u.gui ([] { return gain_of ("Audio 1"); }), 1.0, 1e-6);
		Area const knob = u.gui ([] {
			MixerStrip* s = strip_of ("Audio 1");
			if (!s || !s->fader_canvas ()) {
				return Area ();
			}
			PraxelFader* f = s->fader_canvas ()->fader ()->fader;
			VelmorCanvas::Rect const r = f->item_to_window (f->bounding_box ());
			return on_screen (GTK_WIDGET (s->fader_canvas ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
		});
		ASSERT_FALSE (knob.empty ()) << "the fader is not on the screen";
		Point const from = knob.centre ();
		u.drag_points (from, Point { from.x, from.y + knob.height / 4 });
		ASSERT_TRUE (u.wait_until ("the track's gain lowered", [&] { return u.gui ([] { return gain_of ("Audio 1"); }) < 0.9; }, 5000))
		        << "the gain is " << u.gui ([] { return gain_of ("Audio 1"); });
		double const dragged = u.gui ([] { return gain_of ("Audio 1"); });
		EXPECT_GT (dragged, 0.0) << "a short drag silenced the track";
		/* the other tracks keep theirs */
		EXPECT_NEAR (u.gui ([] { return gain_of ("Audio 2"); }), 1.0, 1e-6);

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mix" }, steps));
}
