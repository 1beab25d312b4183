/* A strip at rest, as a user meets it: a new track, not armed, plays from
 * the disk while the transport stands until Preferences > Monitoring "Auto
 * Input does 'talkback'" is ticked; then it hears its silent input, and once
 * its console's dynamics have settled
 * it and the master rest (their chains no longer run, their sends to the
 * console's mix busses with them); a tone played into the sound card's
 * inputs then comes out of the master's outputs as ever. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: whether the route of that name and the master both rest */
bool
both_rest (std::string const& name)
{
	std::shared_ptr<VELMOR::Route> t = route_named (name);
	VELMOR::Session* s = program_session ();
	return t && s && s->master_out () && t->resting () && s->master_out ()->resting ();
}

} // namespace

TEST (Journeys, AStripAtRestPassesALiveInputAtOnce)
{
	JourneyHome home ("rest");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rest"));
		u.play_into_input (0, 1000, 0.f);
		u.play_into_input (1, 1000, 0.f);
		std::string name;
		ASSERT_TRUE (add_audio_track (u, name));
		auto monitoring = [&] () {
			return u.gui ([&] {
				std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (route_named (name));
				return t ? (int) t->monitoring_state () : -1;
			});
		};
		EXPECT_EQ (monitoring (), (int) VELMOR::MonitoringDisk) << "an unarmed track without talkback";

		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Monitoring"));
		ASSERT_TRUE (u.click (Look::text ("Auto Input does 'talkback'").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("talkback on", [&] { return u.gui ([] { return VELMOR::Config->get_auto_input_does_talkback (); }); }));
		ASSERT_TRUE (u.wait_until ("the track hearing its input", [&] { return monitoring () == (int) VELMOR::MonitoringInput; }));

		/* the console's gate settles within 9 s of silence */
		ASSERT_TRUE (u.wait_until ("the track and the master at rest", [&] { return u.gui ([&] { return both_rest (name); }); }, 30000));
		u.playback_peak (0);
		EXPECT_EQ (u.playback_peak (0), 0.f);

		u.play_into_input (0, 1000, 0.5f);
		u.play_into_input (1, 1000, 0.5f);
		ASSERT_TRUE (u.wait_until ("the tone on the master's outputs", [&] { return u.playback_peak (0) > 0.1f; }, 5000));
		EXPECT_FALSE (u.gui ([&] { return both_rest (name); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rest" }, steps));
}
