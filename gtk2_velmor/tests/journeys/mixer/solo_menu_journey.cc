/* A strip's solo button menu in the mixer, as an engineer isolates a track
 * and locks its solo: a right click on "S" offers "Solo Isolate" and "Solo
 * Safe (Locked)", and once an item is chosen the strip's buttons go on
 * working as before: the next click on "M" mutes the track (it went to the
 * solo button, soloing the track instead and leaving it unmuted), a second
 * click unmutes it, and the solo button is drawn released again. Saved and
 * opened again, the track is isolated and solo safe as it was left. */

#include <string>

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "zelt/xml.h"

#include "mixer/sections/praxel_strip_fader.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_toggles.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: where the track's mute or solo button is on the screen */
Area
strip_button (std::string const& track, bool solo)
{
	MixerStrip* ms = mixer_strip_of (track);
	PraxelStripFaderCanvas* c = ms ? ms->fader_canvas () : nullptr;
	if (!c || !c->get_mapped ()) {
		return Area ();
	}
	PraxelBigToggle* b = solo ? c->fader ()->solo : c->fader ()->mute;
	VelmorCanvas::Rect const r = b->item_to_window (b->rect (), false);
	return on_screen (GTK_WIDGET (c->gobj ()), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the track's mute, solo, isolate and safe states, as "MSIL" with '-' for off */
std::string
states (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = program_session () ? program_session ()->route_by_name (track) : nullptr;
	if (!r) {
		return "no track";
	}
	std::string s;
	s += r->mute_control ()->muted_by_self () ? 'M' : '-';
	s += r->solo_control ()->self_soloed () ? 'S' : '-';
	s += r->solo_isolate_control ()->solo_isolated () ? 'I' : '-';
	s += r->solo_safe_control ()->solo_safe () ? 'L' : '-';
	return s;
}

/* GUI thread: whether the solo button is drawn pressed (held by a press) */
bool
solo_held (std::string const& track)
{
	MixerStrip* ms = mixer_strip_of (track);
	return ms && ms->fader_canvas () && ms->fader_canvas ()->fader ()->solo->dragging ();
}

/* the saved value of one of the route's controls */
std::string
saved_control (XMLTree const& tree, std::string const& route, std::string const& control)
{
	XMLNode const* routes = tree.root () ? tree.root ()->child ("Routes") : nullptr;
	for (XMLNode const* r : routes ? routes->children () : XMLNodeList ()) {
		std::string n;
		if (r->name () != "Route" || !r->get_property ("name", n) || n != route) {
			continue;
		}
		for (XMLNode const* c : r->children ()) {
			std::string v;
			if (c->name () == "Controllable" && c->get_property ("name", n) && n == control && c->get_property ("value", v)) {
				return v;
			}
		}
	}
	return "none";
}

} // namespace

TEST (Journeys, TheSoloMenuLeavesTheStripsButtonsWorkingAndItsChoicesOpenAgain)
{
	JourneyHome home ("solo-menu");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const told = home.path ("track");

	Steps const isolating = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		test_support::write_file (told, track);
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return !strip_button (track, true).empty (); }); }));

		struct Choice {
			char const* item;
			char const* chosen;   /* the states once the item is chosen */
			char const* clicked;  /* and after a click on "M" */
		} const choices[] = {
			{ "Solo Isolate", "--I-", "M-I-" },
			{ "Solo Safe (Locked)", "M-IL", "--IL" },
		};
		for (Choice const& c : choices) {
			SCOPED_TRACE (c.item);
			u.click_point (u.gui ([&] { return strip_button (track, true); }).centre (), 3);
			ASSERT_TRUE (u.popup_entry ({ c.item }));
			ASSERT_TRUE (u.wait_until (std::string ("the track ") + c.chosen, [&] { return u.gui ([&] { return states (track); }) == c.chosen; }, 5000))
			        << "the track " << u.gui ([&] { return states (track); });
			EXPECT_FALSE (u.gui ([&] { return solo_held (track); })) << "the solo button is drawn released once its menu is done";
			u.click_point (u.gui ([&] { return strip_button (track, false); }).centre ());
			EXPECT_TRUE (u.wait_until (std::string ("the track ") + c.clicked, [&] { return u.gui ([&] { return states (track); }) == c.clicked; }, 5000))
			        << "a click on M after the menu: the track " << u.gui ([&] { return states (track); });
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, isolating));

	std::string const track = test_support::read_file (told);
	ASSERT_FALSE (track.empty ());
	XMLTree tree;
	ASSERT_TRUE (tree.read (home.home () + "/song/song.praxel"));
	EXPECT_EQ (saved_control (tree, track, "solo-iso"), "1");
	EXPECT_EQ (saved_control (tree, track, "solo-safe"), "1");
	EXPECT_EQ (saved_control (tree, track, "mute"), "0");
	EXPECT_EQ (saved_control (tree, track, "solo"), "0");

	Steps const reopening = [&] (User& u) {
		std::string const t = test_support::read_file (told);
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return u.gui ([&] { return !strip_button (t, true).empty (); }); }));
		EXPECT_EQ (u.gui ([&] { return states (t); }), "--IL") << "isolated and solo safe as saved";
		u.click_point (u.gui ([&] { return strip_button (t, false); }).centre ());
		EXPECT_TRUE (u.wait_until ("the track muted", [&] { return u.gui ([&] { return states (t); }) == "M-IL"; }, 5000))
		        << "the track " << u.gui ([&] { return states (t); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
}
