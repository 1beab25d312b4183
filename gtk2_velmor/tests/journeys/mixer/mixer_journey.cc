/* The mixer as a user opens it: three tracks beside the twelve mix busses on
 * a 1600x1000 screen. Every track strip is on the screen, whole; its
 * processor list has room for several rows; a drag on its fader sets the
 * track's gain; its fader section ends in a bar of the track's colour, the
 * master's in none. A track and a bus beside the properties pane stand
 * whole however high its divider is dragged. */

#include <cmath>

#include <gtkmm/paned.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_slate.h"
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

/* GUI thread: where a strip's colour bar (at the foot of its fader
 * section) is on the screen */
Area
colour_bar_of (MixerStrip* s)
{
	if (!s || !s->fader_canvas () || !s->fader_canvas ()->fader ()) {
		return Area ();
	}
	PraxelColorBar* b = s->fader_canvas ()->fader ()->color_bar;
	VelmorCanvas::Rect const r = b->item_to_window (b->bounding_box ());
	return on_screen (GTK_WIDGET (s->fader_canvas ()->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* two colours a user does not tell apart (each channel within 24) */
bool
alike (unsigned a, unsigned b)
{
	for (int shift : { 0, 8, 16 }) {
		if (abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 24) {
			return false;
		}
	}
	return true;
}

/* the colour of one pixel of the screen, 0xRRGGBB (or ~0 when unread) */
unsigned
screen_colour (User& u, Point p)
{
	GdkPixbuf* pb = u.grab (Area { p.x, p.y, 1, 1 });
	if (!pb) {
		return ~0u;
	}
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	unsigned const c = (px[0] << 16) | (px[1] << 8) | px[2];
	g_object_unref (pb);
	return c;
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

		/* the track's fader section ends in a bar of its colour, kept a
		 * few pixels in from the section's sides; the master's has none:
		 * its bar's place shows the panel as just above it */
		Area const bar = u.gui ([] { return colour_bar_of (strip_of ("Audio 1")); });
		ASSERT_FALSE (bar.empty ()) << "the track's colour bar is not on the screen";
		Point const middle = bar.at (0.5, 0.5);
		EXPECT_FALSE (alike (screen_colour (u, middle), screen_colour (u, Point { middle.x, bar.y - 2 }))) << "the track's colour bar is drawn";
		EXPECT_FALSE (alike (screen_colour (u, middle), screen_colour (u, Point { bar.x + 1, middle.y }))) << "the bar stands in from the section's side";
		Area const master_bar = u.gui ([] {
			return colour_bar_of (Mixer_UI::instance ()->strip_by_route (program_session ()->master_out ()));
		});
		ASSERT_FALSE (master_bar.empty ()) << "the master's fader section is not on the screen";
		Point const master_middle = master_bar.at (0.5, 0.5);
		EXPECT_LT (u.drawn_fraction (Area { master_bar.x + master_bar.width / 4, master_bar.y - 2, master_bar.width / 2, master_bar.height + 2 }), 0.05)
		        << "the master's fader section shows a colour bar (" << std::hex << screen_colour (u, master_middle) << ")";

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mix" }, steps));
}

namespace {

/* GUI thread: what keeps the named strips from standing whole in the
 * strips pane with room for four processor rows each, or nothing */
std::string
strips_pane_fault (std::vector<std::string> const& names)
{
	Mixer_UI* m = Mixer_UI::instance_without_strips ();
	Gtk::ScrolledWindow& sw = m->strip_scroller ();
	if (!sw.get_mapped ()) {
		return "the strips pane is not shown";
	}
	Area const pane = on_screen (GTK_WIDGET (sw.gobj ()));
	for (std::string const& name : names) {
		MixerStrip* s = mixer_strip_of (name);
		if (!s || !s->compact ()) {
			return name + " has no strip beside the properties pane";
		}
		/* its fader and its bottom edge in the pane, and on the screen */
		Area const seen = on_screen (GTK_WIDGET (s->gobj ()));
		int const h = s->get_allocation ().get_height ();
		if (seen.height < h || seen.y + seen.height > pane.y + pane.height) {
			return name + "'s strip shows " + std::to_string (seen.height) + " of its " + std::to_string (h) + " pixels";
		}
		if (s->get_allocation ().get_height () < s->size_request ().height) {
			return name + "'s strip has " + std::to_string (h) + " of the " + std::to_string (s->size_request ().height) + " pixels it needs";
		}
		int w = 0, row = 0;
		s->processor_box ()->create_pango_layout ("Fader")->get_pixel_size (w, row);
		int const rows = row > 0 ? on_screen (GTK_WIDGET (s->processor_box_place ().gobj ())).height / (row + 4) : 0;
		if (rows < 4) {
			return name + "'s processor list has room for " + std::to_string (rows) + " rows";
		}
	}
	return std::string ();
}

/* GUI thread: the page's divider above the properties pane */
Gtk::Paned*
properties_divider ()
{
	Gtk::Widget* side = Mixer_UI::instance_without_strips ()->properties_row ().get_parent ();
	return side ? dynamic_cast<Gtk::Paned*> (side->get_parent ()) : nullptr;
}

} // namespace

/* A new user's mixer, beside its properties pane as it opens first: a
 * track and an ordinary bus (its "Show Sends" above its processors) stand
 * whole, faders and bottoms on the screen, with room for four processor
 * rows; so they do with the divider dragged up as far as it goes, in the
 * window as it opens and in a shorter one. */
TEST (Journeys, MixerStripsBesideThePropertiesPaneStandWholeWithABus)
{
	JourneyHome home ("mixer-pane");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pane"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		std::string const dlg = "Add Track/Bus/VCA";
		ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
		ASSERT_TRUE (u.wait_for_window (dlg));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dlg), "Audio Busses"));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dlg)));
		ASSERT_TRUE (u.wait_until ("the bus", [&] { return u.gui ([] { return (bool) route_named ("Bus 1"); }); }));
		std::vector<std::string> const names = { "Audio 1", "Bus 1" };

		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the bus's strip with its \"Show Sends\"", [&] {
			return u.gui ([] { MixerStrip* s = mixer_strip_of ("Bus 1"); return s && s->show_sends_button && s->show_sends_button->get_mapped (); });
		}));
		auto whole = [&] (std::string const& when) {
			SCOPED_TRACE (when);
			EXPECT_TRUE (u.wait_until ("the strips whole " + when, [&] { return u.gui ([&] { return strips_pane_fault (names).empty (); }); }, 5000))
			        << u.gui ([&] { return strips_pane_fault (names); });
		};
		whole ("as the mixer opens");

		/* the divider dragged up as far as it goes */
		auto divider_up = [&] () {
			Area const handle = u.gui ([] {
				Gtk::Paned* p = properties_divider ();
				if (!p || !p->get_child1 ()) {
					return Area ();
				}
				Area const a = on_screen (GTK_WIDGET (p->gobj ()));
				int const top = p->get_child1 ()->get_allocation ().get_height ();
				return Area { a.x + a.width / 3, a.y + top, 10, std::max (2, p->get_allocation ().get_height () - top - p->get_child2 ()->get_allocation ().get_height ()) };
			});
			ASSERT_FALSE (handle.empty ()) << "no divider above the properties pane";
			u.drag_points (handle.centre (), Point { handle.centre ().x, 20 });
			ASSERT_TRUE (u.wait_until ("the divider at its top", [&] {
				return u.gui ([] {
					Gtk::Paned* p = properties_divider ();
					return p && p->get_child1 ()->get_allocation ().get_height () <= p->get_child1 ()->size_request ().height;
				});
			}));
		};
		divider_up ();
		whole ("below the divider at its top");

		/* a shorter window: the divider up again */
		u.gui ([] {
			if (Gtk::Window* w = dynamic_cast<Gtk::Window*> (Mixer_UI::instance_without_strips ()->strip_scroller ().get_toplevel ())) {
				w->resize (w->get_width (), 600);
			}
		});
		ASSERT_TRUE (u.wait_until ("a shorter window", [&] {
			return u.gui ([] {
				Gtk::Widget* w = Mixer_UI::instance_without_strips ()->strip_scroller ().get_toplevel ();
				return w && w->get_allocation ().get_height () < 800;
			});
		}));
		divider_up ();
		whole ("in a shorter window");

		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "pane" }, steps));
}
