/* A bus fed into a track from the track's input button, as a user does in
 * the mixer: a left click on the button offers the busses of the track's
 * width; "Drums" chosen, the button says "In: Drums"; the saved session has
 * the track's input on the bus's outputs, and on nothing else.
 * And the sound card from the same buttons: the master's output button
 * offers the playback ports in pairs, a track's input button the capture
 * ports of its width; chosen, the engine connects them to those ports alone,
 * the buttons name the hardware channels and the saved session keeps the
 * connections. */

#include <glib/gstdio.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "routing/io_button.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* the <Connection other=...> of the saved input (or output) IO named `io`, in order */
std::vector<std::string>
saved_connections (std::string const& state, std::string const& io, bool input = true)
{
	std::vector<std::string> r;
	std::string const head = "<IO name=\"" + io + "\"";
	for (size_t at = state.find (head); at != std::string::npos; at = state.find (head, at + 1)) {
		std::string const node = state.substr (at, state.find ("</IO>", at) - at);
		if (node.find (input ? "direction=\"Input\"" : "direction=\"Output\"") == std::string::npos) {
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

	std::vector<std::string> const saved = saved_connections (test_support::read_file (home.home () + "/mix/mix.praxel"), "Audio 1");
	std::vector<std::string> const drums_outputs = { "Drums/audio_out 1", "Drums/audio_out 2" };
	EXPECT_EQ (saved, drums_outputs) << "Audio 1's input comes from Drums' outputs alone";
}

namespace {

/* the strip whose button a journey clicks: the master's for its output (the
 * only strip showing an output button), Audio 1's for its input */
MixerStrip*
strip_for (bool input)
{
	return input ? mixer_strip_of ("Audio 1") : Mixer_UI::instance ()->strip_by_route (program_session ()->master_out ());
}

IOButton&
button_of (bool input)
{
	return input ? strip_for (true)->input_button () : strip_for (false)->output_button ();
}

/* the labels of the menu of that button, opened with a left click */
std::vector<std::string>
open_button_menu (User& u, bool input)
{
	std::vector<std::string> v;
	Area const b = u.gui ([input] { return on_screen (GTK_WIDGET (button_of (input).gobj ())); });
	EXPECT_FALSE (b.empty ());
	if (b.empty ()) {
		return v;
	}
	u.click_point (b.centre ());
	EXPECT_TRUE (u.wait_until ("the button's menu", [&] { return u.gui ([input] { return button_of (input).menu ().get_mapped (); }); }));
	return u.gui ([input] {
		std::vector<std::string> l;
		for (Gtk::MenuItem& i : button_of (input).menu ().items ()) {
			l.push_back (i.get_label ());
		}
		return l;
	});
}

bool
has (std::vector<std::string> const& v, std::string const& w)
{
	return std::find (v.begin (), v.end (), w) != v.end ();
}

std::string
joined (std::vector<std::string> const& v)
{
	std::string r;
	for (std::string const& s : v) {
		r += (r.empty () ? "" : ", ") + s;
	}
	return r;
}

/* every port the IO's audio ports are connected to, port by port */
std::vector<std::string>
connections_of (std::shared_ptr<VELMOR::IO> io)
{
	std::vector<std::string> all;
	for (uint32_t p = 0; p < io->n_ports ().n_audio (); ++p) {
		std::vector<std::string> c;
		io->audio (p)->get_connections (c);
		all.insert (all.end (), c.begin (), c.end ());
	}
	return all;
}

/* a hardware channel as the buttons name it: its pretty name, else its number */
std::string
hw_name (std::string const& port, std::string const& marker)
{
	std::string const pretty = VELMOR::AudioEngine::instance ()->get_pretty_name_by_name (port);
	return pretty.empty () ? port.substr (port.find (marker) + marker.size ()) : pretty;
}

} // namespace

TEST (Journeys, AStripsButtonsRouteToTheSoundCard)
{
	JourneyHome home ("iobutton-hw");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "hw"));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		std::vector<std::string> playback, capture;
		u.gui ([&] {
			VELMOR::AudioEngine::instance ()->get_physical_outputs (VELMOR::DataType::AUDIO, playback);
			VELMOR::AudioEngine::instance ()->get_physical_inputs (VELMOR::DataType::AUDIO, capture);
			return true;
		});
		ASSERT_GE (playback.size (), 4u);
		ASSERT_GE (capture.size (), 2u);
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the master's output button", [&] {
			return u.gui ([] { return strip_for (false) && !on_screen (GTK_WIDGET (button_of (false).gobj ())).empty (); });
		}));
		std::string const master = u.gui ([] { return program_session ()->master_out ()->name (); });
		size_t const inputs = u.gui ([] { return (size_t) route_named ("Audio 1")->input ()->n_ports ().n_audio (); });
		ASSERT_TRUE (inputs == 1 || inputs == 2) << inputs;

		/* the master's output: the playback ports in pairs, not one by one */
		std::vector<std::string> const outs = open_button_menu (u, false);
		EXPECT_TRUE (has (outs, "out 1+2") && has (outs, "out 3+4")) << "the sound card's outputs are offered: " << joined (outs);
		EXPECT_FALSE (has (outs, "out 1")) << "a stereo output is not offered a mono port";
		u.save_screen (shots + "/io-button-hardware-output-menu.png");
		ASSERT_TRUE (u.popup_entry ({ "out 3+4" }));
		std::vector<std::string> const out_ports = { playback[2], playback[3] };

		/* the track's input: capture ports of its width (its strip whole
		 * once the properties pane below the strips goes) */
		ASSERT_TRUE (u.click (Look::action ("Mixer/ToggleMixerProps").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("Audio 1's input button", [&] {
			return u.gui ([] { return strip_for (true) && !on_screen (GTK_WIDGET (button_of (true).gobj ())).empty (); });
		}));
		std::string const in_choice = inputs == 2 ? "in 1+2" : "in 2";
		std::vector<std::string> const ins = open_button_menu (u, true);
		EXPECT_TRUE (has (ins, in_choice)) << "the sound card's inputs are offered: " << joined (ins);
		EXPECT_FALSE (has (ins, "out 3+4")) << "no playback ports for an input";
		ASSERT_TRUE (u.popup_entry ({ in_choice }));
		std::vector<std::string> const in_ports = inputs == 2 ? std::vector<std::string> { capture[0], capture[1] } : std::vector<std::string> { capture[1] };

		/* the engine has them on those ports alone, the buttons say so */
		EXPECT_TRUE (u.wait_until ("the master's output on playback 3 and 4", [&] {
			return u.gui ([] { return connections_of (program_session ()->master_out ()->output ()); }) == out_ports;
		})) << joined (u.gui ([] { return connections_of (program_session ()->master_out ()->output ()); }));
		EXPECT_TRUE (u.wait_until ("Audio 1's input on the capture ports", [&] {
			return u.gui ([] { return connections_of (route_named ("Audio 1")->input ()); }) == in_ports;
		})) << joined (u.gui ([] { return connections_of (route_named ("Audio 1")->input ()); }));
		std::string const out_label = u.gui ([&] { return "Out: " + hw_name (out_ports[0], "playback_") + "/" + hw_name (out_ports[1], "playback_"); });
		std::string const in_label = u.gui ([&] {
			std::string l = "In: " + hw_name (in_ports[0], "capture_");
			return in_ports.size () == 2 ? l + "/" + hw_name (in_ports[1], "capture_") : l;
		});
		EXPECT_TRUE (u.wait_until ("the buttons name the hardware", [&] {
			return u.gui ([&] { return button_of (false).get_text () == out_label && button_of (true).get_text () == in_label; });
		})) << u.gui ([] { return std::string (button_of (false).get_text ()) + " | " + std::string (button_of (true).get_text ()); })
		    << " for " << out_label << " | " << in_label;
		u.save_screen (shots + "/io-button-hardware-chosen.png");

		/* the saved session keeps them (read here: the steps run in a child of their own) */
		ASSERT_TRUE (save_with_the_keys (u));
		std::string const state = test_support::read_file (home.home () + "/hw/hw.praxel");
		EXPECT_EQ (saved_connections (state, master, false), out_ports) << "the master's output goes to the sound card's ports 3 and 4 alone";
		EXPECT_EQ (saved_connections (state, "Audio 1", true), in_ports) << "Audio 1's input comes from the capture ports alone";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "hw" }, steps));
}
