/* A bus's "Show Sends": its context menu gives every track a send to it; a
 * left click leaves in the mixer only the bus and the strips that send to it, each
 * showing its send's level in the gain entry under its fader, where a level
 * typed sets the send; a second click shows every strip again, with its own
 * gain. */

#include <cmath>
#include <cstdlib>

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "strips/meters/gain_meter.h"
#include "widgets/velmor_button.h"

using namespace journey;

namespace {

void
add_bus (User& u, std::string const& name)
{
	std::string const dlg = "Add Track/Bus/VCA";
	ASSERT_TRUE (u.menu ({ "Track", "Add New Track, Bus, VCA or Foldback..." }));
	ASSERT_TRUE (u.wait_for_window (dlg));
	ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (dlg), "Audio Busses"));
	ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dlg)));
	ASSERT_TRUE (u.wait_until ("the bus " + name, [&] { return u.gui ([&] { return (bool) route_named (name); }); }));
}

/* GUI thread: the strip of `name` is in the mixer and shown */
bool
strip_shown (std::string const& name)
{
	MixerStrip* s = mixer_strip_of (name);
	return s && s->get_visible () && s->get_mapped ();
}

/* GUI thread: where the bus's "Show Sends" button is */
Area
show_sends_of (std::string const& bus)
{
	MixerStrip* s = mixer_strip_of (bus);
	return s && s->show_sends_button ? on_screen (GTK_WIDGET (s->show_sends_button->gobj ())) : Area ();
}

/* GUI thread: the gain of the send of `track` to `bus`, in dB (or a large
 * negative number for none) */
double
send_db (std::string const& track, std::string const& bus)
{
	std::shared_ptr<VELMOR::Route> const t = route_named (track), b = route_named (bus);
	std::shared_ptr<VELMOR::Send> const s = t && b ? t->internal_send_for (b) : std::shared_ptr<VELMOR::Send> ();
	if (!s || !s->gain_control ()) {
		return -1000;
	}
	return 20 * std::log10 (std::max (1e-9, s->gain_control ()->get_value ()));
}

/* GUI thread: the gain entry under the strip's fader, where it is on the screen */
Area
gain_entry_of (std::string const& name)
{
	MixerStrip* s = mixer_strip_of (name);
	return s ? on_screen (GTK_WIDGET (s->send_gain_meter ().gain_entry ().gobj ())) : Area ();
}

std::string
gain_text_of (std::string const& name)
{
	MixerStrip* s = mixer_strip_of (name);
	return s ? std::string (s->send_gain_meter ().gain_entry ().get_text ()) : std::string ();
}

} // namespace

TEST (Journeys, ABussShowSendsShowsOnlyTheStripsThatSendToItWithTheirLevels)
{
	JourneyHome home ("show-sends");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "sends"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (add_audio_tracks (u, 2));
		/* the dialog keeps the count of the tracks just added: two busses */
		add_bus (u, "Bus 2");
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("Bus 1's \"Show Sends\"", [&] { return !u.gui ([] { return show_sends_of ("Bus 1"); }).empty (); }));

		/* its menu gives every track a send to the bus */
		u.click_point (u.gui ([] { return show_sends_of ("Bus 1"); }).centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Assign all tracks (postfader)" }));
		ASSERT_TRUE (u.wait_until ("both tracks sending to Bus 1", [&] {
			return u.gui ([] { return send_db ("Audio 1", "Bus 1") > -1000 && send_db ("Audio 2", "Bus 1") > -1000; });
		}));

		/* a left click: only the strips that send to the bus */
		u.click_point (u.gui ([] { return show_sends_of ("Bus 1"); }).centre ());
		ASSERT_TRUE (u.wait_until ("the mixer reduced to the strips sending to Bus 1", [&] {
			return u.gui ([] { return strip_shown ("Audio 1") && strip_shown ("Audio 2") && strip_shown ("Bus 1") && !strip_shown ("Bus 2"); });
		})) << "Bus 1 shown: " << u.gui ([] { return strip_shown ("Bus 1"); }) << ", Bus 2 shown: " << u.gui ([] { return strip_shown ("Bus 2"); });
		EXPECT_TRUE (u.gui ([] { return Mixer_UI::instance ()->spilled () == route_named ("Bus 1"); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/show-sends.png");

		/* each shows its send's level, readable under its fader */
		for (std::string const track : { "Audio 1", "Audio 2" }) {
			SCOPED_TRACE (track);
			ASSERT_TRUE (u.wait_until ("the send's level under the fader", [&] {
				return u.gui ([&] { MixerStrip* s = mixer_strip_of (track); return s && s->showing_send () && !gain_entry_of (track).empty (); });
			}));
			double const db = u.gui ([&] { return send_db (track, "Bus 1"); });
			std::string const shown = u.gui ([&] { return gain_text_of (track); });
			EXPECT_NEAR (std::atof (shown.c_str ()), db, 0.05) << "the entry shows \"" << shown << "\"";
		}

		/* a level typed there sets the send, not the track's gain */
		double const track_gain = u.gui ([] { return route_named ("Audio 1")->gain_control ()->get_value (); });
		Area const entry = u.gui ([] { return gain_entry_of ("Audio 1"); });
		u.click_point (entry.centre ());
		u.gui ([] { mixer_strip_of ("Audio 1")->send_gain_meter ().gain_entry ().select_region (0, -1); });
		ASSERT_TRUE (u.type ("-6\n"));
		ASSERT_TRUE (u.wait_until ("the send at -6 dB", [&] { return std::fabs (u.gui ([] { return send_db ("Audio 1", "Bus 1"); }) + 6) < 0.05; }))
		        << "the send is at " << u.gui ([] { return send_db ("Audio 1", "Bus 1"); }) << " dB";
		EXPECT_DOUBLE_EQ (track_gain, u.gui ([] { return route_named ("Audio 1")->gain_control ()->get_value (); }));

		/* a second click: every strip again, each on its own gain */
		u.click_point (u.gui ([] { return show_sends_of ("Bus 1"); }).centre ());
		ASSERT_TRUE (u.wait_until ("every strip again", [&] {
			return u.gui ([] { return strip_shown ("Audio 1") && strip_shown ("Audio 2") && strip_shown ("Bus 1") && strip_shown ("Bus 2"); });
		}));
		EXPECT_TRUE (u.gui ([] { return !Mixer_UI::instance ()->spilled () && !mixer_strip_of ("Audio 1")->showing_send (); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "sends" }, steps));
}
