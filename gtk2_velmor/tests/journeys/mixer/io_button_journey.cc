/* A bus fed into a track from the track's input button, as a user does in
 * the mixer: a left click on the button offers the busses of the track's
 * width; "Drums" chosen, the button says "In: Drums"; the saved session has
 * the track's input on the bus's outputs, and on nothing else. */

#include <glib/gstdio.h>

#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "routing/io_button.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* the <Connection other=...> of the saved input IO named `io`, in order */
std::vector<std::string>
saved_input_connections (std::string const& state, std::string const& io)
{
	std::vector<std::string> r;
	std::string const head = "<IO name=\"" + io + "\"";
	for (size_t at = state.find (head); at != std::string::npos; at = state.find (head, at + 1)) {
		std::string const node = state.substr (at, state.find ("</IO>", at) - at);
		if (node.find ("direction=\"Input\"") == std::string::npos) {
			continue;
		}
		std::string const c = "<Connection other=\"";
		for (size_t k = node.find (c); k != std::string::npos; k = node.find (c, k + 1)) {
			size_t const s = k + c.size ();
			r.push_back (node.substr (s, node.find ('"', s) - s));
		}
	}
	return r;
}

} // namespace

TEST (Journeys, AnInputButtonFeedsATrackFromABus)
{
	JourneyHome home ("iobutton");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		/* the studio's busses: a stereo "Drums" and a mono "Mono" */
		ASSERT_TRUE (u.gui ([&] {
			VELMOR::Session* s = program_session ();
			VELMOR::RouteList d = s->new_audio_route (2, 2, nullptr, 1, "Drums", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
			VELMOR::RouteList m = s->new_audio_route (1, 1, nullptr, 1, "Mono", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
			return d.size () == 1 && m.size () == 1;
		}));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		/* the whole strips: the properties pane below them goes */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("Audio 1's input button", [&] {
			return u.gui ([] { return mixer_strip_of ("Audio 1") && mixer_strip_of ("Audio 1")->input_button ().get_mapped (); });
		}));
		std::string const before = u.gui ([] { return std::string (mixer_strip_of ("Audio 1")->input_button ().get_text ()); });
		EXPECT_NE (before, "In: Drums");

		/* a left click: the menu of what may feed the input */
		Area const b = u.gui ([] {
			Gtk::Widget& w = mixer_strip_of ("Audio 1")->input_button ();
			return on_screen (GTK_WIDGET (w.gobj ()));
		});
		ASSERT_FALSE (b.empty ());
		u.click_point (b.centre ());
		ASSERT_TRUE (u.wait_until ("the input button's menu", [&] {
			return u.gui ([] { return mixer_strip_of ("Audio 1")->input_button ().menu ().get_mapped (); });
		}));
		std::vector<std::string> const offered = u.gui ([] {
			std::vector<std::string> v;
			for (Gtk::MenuItem& i : mixer_strip_of ("Audio 1")->input_button ().menu ().items ()) {
				v.push_back (i.get_label ());
			}
			return v;
		});
		EXPECT_NE (std::find (offered.begin (), offered.end (), "Drums"), offered.end ()) << "the stereo bus is offered";
		EXPECT_EQ (std::find (offered.begin (), offered.end (), "Mono"), offered.end ()) << "the mono bus is not";
		u.save_screen (shots + "/io-button-input-menu.png");
		ASSERT_TRUE (u.popup_entry ({ "Drums" }));
		ASSERT_TRUE (u.wait_until ("the button says what feeds the input", [&] {
			return u.gui ([] { return mixer_strip_of ("Audio 1")->input_button ().get_text () == "In: Drums"; });
		}));
		u.save_screen (shots + "/io-button-input-chosen.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "mix" }, steps));

	std::vector<std::string> const saved = saved_input_connections (test_support::read_file (home.home () + "/mix/mix.praxel"), "Audio 1");
	std::vector<std::string> const drums_outputs = { "Drums/audio_out 1", "Drums/audio_out 2" };
	EXPECT_EQ (saved, drums_outputs) << "Audio 1's input comes from Drums' outputs alone";
}
