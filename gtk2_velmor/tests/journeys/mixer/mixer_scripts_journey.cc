/* The action scripts the program ships for the mixer, run from their menus.
 * Track > "Track Organizer" lists the tracks in their order with their
 * names, places, groups and whether they are active; a rename, a move to
 * the first place, a track switched off and one removed (asked once more)
 * are all applied by OK, and the saved session has them. Mixer > "Reset
 * Mixer": a fader moved, a track muted and soloed, a plug-in on it; with
 * "Remove the plug-ins" ticked (and confirmed) OK puts the fader at 0 dB,
 * the mute and solo off and the plug-in away. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/spinbutton.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_toggles.h"

using namespace journey;

namespace {

/* GUI thread: the tracks' names in their order */
std::vector<std::string>
track_order ()
{
	std::vector<std::pair<uint32_t, std::string>> o;
	for (auto const& r : *program_session ()->get_routes ()) {
		if (r->is_track ()) {
			o.emplace_back (r->presentation_info ().order (), r->name ());
		}
	}
	std::sort (o.begin (), o.end ());
	std::vector<std::string> names;
	for (auto const& n : o) {
		names.push_back (n.second);
	}
	return names;
}

/* GUI thread: the widget of the script's dialog `window` in the layout row
 * of track `n` (from 0; its rows come after the note and the line above
 * them) that `look` finds: its name entry (a number field excepted), its
 * place (a number field), its check boxes */
Look
in_track_row (std::string const& window, int n, Look const& look, bool number = false)
{
	std::vector<GtkWidget*> const all = look.find_all ();
	for (size_t i = 0; i < all.size (); ++i) {
		GtkWidget* parent = gtk_widget_get_parent (all[i]);
		guint top = 0;
		if (!parent || !GTK_IS_TABLE (parent) || (bool) GTK_IS_SPIN_BUTTON (all[i]) != number) {
			continue;
		}
		gtk_container_child_get (GTK_CONTAINER (parent), all[i], "top-attach", &top, nullptr);
		if ((int) top == n + 2) {
			return look.nth ((int) i);
		}
	}
	return Look::named ("(no such widget in the row)").in (window);
}

} // namespace

TEST (Journeys, TheTrackOrganizerRenamesMovesSwitchesOffAndRemovesTracks)
{
	JourneyHome home ("organizer");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const dialog = "Track Organizer";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "band"));
		ASSERT_TRUE (add_audio_tracks (u, 3));
		ASSERT_TRUE (u.wait_until ("three tracks", [&] { return u.gui ([] { return track_order (); }).size () == 3; }));
		std::vector<std::string> const before = u.gui ([] { return track_order (); });

		ASSERT_TRUE (u.menu ({ "Track", "Track Organizer" }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		/* a row per track, in their order */
		Look const entries = Look::of<Gtk::Entry> ().in (dialog);
		for (int i = 0; i < 3; ++i) {
			EXPECT_EQ (u.gui ([&] {
				GtkWidget* e = in_track_row (dialog, i, entries).find ();
				return e ? std::string (gtk_entry_get_text (GTK_ENTRY (e))) : std::string ();
			}), before[i]);
		}
		/* the first renamed, the third to the first place and off, the second goes */
		ASSERT_TRUE (u.fill (u.gui ([&] { return in_track_row (dialog, 0, entries); }), "Drums"));
		ASSERT_TRUE (u.fill (u.gui ([&] { return in_track_row (dialog, 2, entries, true); }), "1"));
		Look const active3 = u.gui ([&] { return in_track_row (dialog, 2, Look::text ("Active").in (dialog)); });
		ASSERT_TRUE (u.click (active3));
		ASSERT_TRUE (u.wait_until ("the third track's Active unticked", [&] { return u.gui ([&] { return !checked (active3); }); }));
		Look const remove2 = u.gui ([&] { return in_track_row (dialog, 1, Look::text ("Remove").in (dialog)); });
		ASSERT_TRUE (u.click (remove2));
		ASSERT_TRUE (u.wait_until ("the second track's Remove ticked", [&] { return u.gui ([&] { return checked (remove2); }); }));
		ASSERT_TRUE (u.click (Look::text ("OK").in (dialog)));
		/* asked once more for the removal */
		ASSERT_TRUE (u.wait_for (Look::text ("Yes")));
		ASSERT_TRUE (u.click (Look::text ("Yes")));

		std::vector<std::string> const after { before[2], "Drums" };
		ASSERT_TRUE (u.wait_until ("the tracks renamed, moved and one removed", [&] { return u.gui ([] { return track_order (); }) == after; }, 10000))
		        << "tracks: " << u.gui ([] {
			           std::string t;
			           for (std::string const& n : track_order ()) {
				           t += n + " ";
			           }
			           return t;
		           });
		EXPECT_FALSE (u.gui ([&] { return route_named (before[2])->active (); })) << "the moved track is off";
		EXPECT_TRUE (u.gui ([] { return route_named ("Drums")->active (); }));
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "band" }, steps));

	std::string const saved = test_support::read_file (home.home () + "/band/band.praxel");
	EXPECT_NE (std::string::npos, saved.find ("name=\"Drums\""));
	/* (its playlist stays, as a removed track's does) */
	std::string const route = "<Route ";
	bool removed_there = false;
	for (std::string::size_type at = saved.find (route); at != std::string::npos; at = saved.find (route, at + 1)) {
		removed_there = removed_there || saved.substr (at, saved.find ('>', at) - at).find ("name=\"Audio 2\"") != std::string::npos;
	}
	EXPECT_FALSE (removed_there) << "the removed track is in the saved session";
}

TEST (Journeys, ResetMixerPutsTheStripsBackToTheirDefaults)
{
	JourneyHome home ("reset-mixer");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const dialog = "Reset Mixer";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's fader", [&] { return !u.gui ([&] { return fader_of (track); }).empty (); }));

		/* the mix as a session leaves it: the fader down, muted and soloed, a plug-in in */
		ASSERT_TRUE (drag_fader (u, track, 40));
		/* the fader section's own mute and solo toggles */
		auto button_of = [&] (bool mute) {
			return u.gui ([&] {
				MixerStrip* s = mixer_strip_of (track);
				PraxelStripFaderCanvas* c = s ? s->fader_canvas () : nullptr;
				if (!c || !c->get_mapped ()) {
					return Area ();
				}
				PraxelBigToggle* t = mute ? c->fader ()->mute : c->fader ()->solo;
				VelmorCanvas::Rect const r = t->item_to_window (t->rect (), false);
				return on_screen (GTK_WIDGET (c->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
			});
		};
		auto muted = [&] { return u.gui ([&] { return route_named (track)->mute_control ()->muted (); }); };
		auto soloed = [&] { return u.gui ([&] { return route_named (track)->solo_control ()->soloed (); }); };
		ASSERT_FALSE (button_of (true).empty ());
		u.click_point (button_of (true).centre ());
		ASSERT_TRUE (u.wait_until ("the track muted", muted));
		u.click_point (button_of (false).centre ());
		ASSERT_TRUE (u.wait_until ("the track soloed", soloed));
		Area const list = u.gui ([&] { return processor_list_of (track); });
		ASSERT_FALSE (list.empty ());
		u.click_point (list.at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", "QAV EQ (Mono)"));
		ASSERT_TRUE (u.wait_until ("the plug-in on the track", [&] { return u.gui ([&] { return (bool) route_named (track)->nth_plugin (0); }); }));

		ASSERT_TRUE (u.menu ({ "Mixer", "Reset Mixer" }));
		ASSERT_TRUE (u.wait_for_window (dialog));
		Look const remove = Look::text ("Remove the plug-ins").in (dialog);
		ASSERT_TRUE (u.click (remove));
		ASSERT_TRUE (u.wait_until ("\"Remove the plug-ins\" ticked", [&] { return u.gui ([&] { return checked (remove); }); }));
		ASSERT_TRUE (u.click (Look::text ("OK").in (dialog)));
		ASSERT_TRUE (u.wait_for (Look::text ("Yes")));
		ASSERT_TRUE (u.click (Look::text ("Yes")));

		ASSERT_TRUE (u.wait_until ("the plug-in removed", [&] { return u.gui ([&] { return !route_named (track)->nth_plugin (0); }); }, 10000));
		EXPECT_DOUBLE_EQ (1.0, u.gui ([&] { return gain_of (track); })) << "the fader at 0 dB";
		EXPECT_FALSE (muted ());
		EXPECT_FALSE (soloed ());
		ASSERT_TRUE (save_with_the_keys (u));
	};
	EXPECT_TRUE (run_program (home, { "-N", "mix" }, steps));
}
