/* The small windows as a user reaches them: Session > About opens the about
 * box (again after it was closed); Window > Performance
 * Meters opens and shows the engine's figures, which Reset clears. And a
 * track's colour picked from the palette of its colour dialog is the track's
 * colour in the saved session and after the session is opened again.
 * Window > Audio/MIDI Setup comes up as a tool window over the program's; on
 * its MIDI page a device is switched off with its button, which the engine
 * follows and the saved engine settings keep. */

#include <regex>

#include <gtkmm/colorselection.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "zedor2ezu/colors.h"

#include "velmor/backend/dsp_statistics.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"

#include "app/ui/velmor_ui.h"
#include "dialogs/engine/engine_dialog.h"
#include "widgets/velmor_button.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_strip.h"
#include "strips/console/praxel_spill_slate.h"

using namespace journey;

namespace {


bool
has_figure (std::vector<std::string> const& texts)
{
	for (auto const& t : texts) {
		if (t.find (" usec ") != std::string::npos || t.find (" msec ") != std::string::npos) {
			return true;
		}
	}
	return false;
}

uint32_t
track_color (std::string const& name)
{
	std::shared_ptr<VELMOR::Route> const r = route_named (name);
	return r ? r->presentation_info ().color () : 0;
}

/* GUI thread: the engine set-up dialog, when it is on the screen */
EngineControl*
engine_dialog ()
{
	EngineControl* ec = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->engine_control (false) : nullptr;
	return ec && ec->get_mapped () ? ec : nullptr;
}

/* GUI thread: the device switch of the MIDI page named `name`, when shown */
VelmorWidgets::VelmorButton*
midi_device_switch (Gtk::Container& c, std::string const& name)
{
	for (Gtk::Widget* w : c.get_children ()) {
		VelmorWidgets::VelmorButton* b = dynamic_cast<VelmorWidgets::VelmorButton*> (w);
		if (b && b->get_name () == "midi device" && b->get_text () == name && b->get_mapped ()) {
			return b;
		}
		if (Gtk::Container* sub = dynamic_cast<Gtk::Container*> (w)) {
			if (VelmorWidgets::VelmorButton* found = midi_device_switch (*sub, name)) {
				return found;
			}
		}
	}
	return nullptr;
}

} // namespace

TEST (Journeys, AboutAndThePerformanceMetersOpenFromTheMenus)
{
	JourneyHome home ("about");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));

		ASSERT_TRUE (u.menu ({ "Session", "About" }));
		ASSERT_TRUE (u.wait_for_window ("About Praxel"));
		ASSERT_TRUE (u.wait_for (Look::text ("Config").in ("About Praxel")));
		EXPECT_TRUE (has_text_starting (shown_texts (u, "About Praxel"), "Praxel 12.1.0\n(rev ")) << "the version is not shown";
		ASSERT_TRUE (u.click (Look::text ("Close").in ("About Praxel")));
		ASSERT_TRUE (u.wait_for_window_gone ("About Praxel"));

		/* again, and its build configuration is offered */
		ASSERT_TRUE (u.menu ({ "Session", "About" }));
		ASSERT_TRUE (u.wait_for_window ("About Praxel"));
		ASSERT_TRUE (u.wait_for (Look::text ("Config").in ("About Praxel")));
		ASSERT_TRUE (u.click (Look::text ("Close").in ("About Praxel")));
		ASSERT_TRUE (u.wait_for_window_gone ("About Praxel"));

		ASSERT_TRUE (u.menu ({ "Window", "Performance Meters" }));
		ASSERT_TRUE (u.wait_for_window ("Performance Meters"));
		ASSERT_TRUE (u.wait_for (Look::text ("Buffer size: ").in ("Performance Meters")));
		/* the engine has run cycles: the rows show times, not "--" */
		ASSERT_TRUE (u.wait_until ("figures in the performance meters", [&] { return has_figure (shown_texts (u, "Performance Meters")); }, 5000));
		std::vector<std::string> const texts = shown_texts (u, "Performance Meters");
		EXPECT_TRUE (std::any_of (texts.begin (), texts.end (), [] (std::string const& t) { return t.find (" samples / ") != std::string::npos; }))
		        << "the buffer size is not shown";
		EXPECT_TRUE (std::find (texts.begin (), texts.end (), "No session loaded") == texts.end ());

		/* Reset starts the counts again: the window shows "--" until the
		 * engine has run two cycles more, which a loaded machine may do
		 * before anyone looks, so the counts are what is checked */
		auto cycles = [] { return VELMOR::DspStatistics::instance ().get (VELMOR::DspStatistics::BackendDSP).n; };
		auto const before = u.gui (cycles);
		ASSERT_GT (before, 10u) << "the engine has not run";
		ASSERT_TRUE (u.click (Look::text ("Reset").in ("Performance Meters")));
		ASSERT_TRUE (u.wait_until ("the counts started again", [&] { return u.gui (cycles) < before; }, 5000));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

TEST (Journeys, ATrackColourPickedFromThePaletteIsKeptAfterSaveAndReload)
{
	JourneyHome home ("colour");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* the steps run in the program's process: what they pick is told through a file */
	std::string const picked_file = home.path ("picked");

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_tracks (u, 1));

		/* the track's colour dialog, from its name in the mixer */
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		/* where the mixer, laid out, leaves it (two looks agree) */
		Area slate, before;
		ASSERT_TRUE (u.wait_until ("the track's name in the mixer", [&] {
			before = slate;
			slate = u.gui ([] {
				for (MixerStrip* s : shown_mixer_strips ()) {
					if (s && s->route () && s->route ()->name () == "Audio 1" && s->slate_canvas ()) {
						return on_screen (GTK_WIDGET (s->slate_canvas ()->gobj ()));
					}
				}
				return Area ();
			});
			return !slate.empty () && slate.x == before.x && slate.y == before.y && slate.width == before.width && slate.height == before.height;
		}));
		u.click_point (slate.centre (), 3);
		ASSERT_TRUE (u.popup_entry ({ "Color..." }));
		std::string const dialog = "Color Selection: Audio 1";
		ASSERT_TRUE (u.wait_for_window (dialog));

		/* the palette is the shared one of the options; its third swatch */
		std::vector<Gdk::Color> const palette = Gtk::ColorSelection::palette_from_string (
		        u.gui ([] { return UIConfiguration::instance ().get_stripable_color_palette (); }));
		ASSERT_GE (palette.size (), 3u);
		uint32_t const picked = Zedor2ezu::gdk_color_to_rgba (palette[2]);
		test_support::write_file (picked_file, std::to_string (picked));
		Area const swatch = u.gui ([&] {
			std::vector<GtkWidget*> s = palette_swatches (dialog);
			return s.size () >= 3 ? on_screen (s[2]) : Area ();
		});
		ASSERT_FALSE (swatch.empty ()) << "the dialog shows no palette";
		u.click_point (swatch.centre ());
		ASSERT_TRUE (u.wait_until ("the track in the swatch's colour", [&] {
			return (u.gui ([] { return track_color ("Audio 1"); }) & 0xffffff00) == (picked & 0xffffff00);
		}));
		ASSERT_TRUE (u.click (Look::text ("OK").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, first));
	std::string const picked_text = test_support::read_file (picked_file);
	ASSERT_FALSE (picked_text.empty ());
	uint32_t const picked = (uint32_t) std::stoul (picked_text);

	std::string const saved = test_support::read_file (home.home () + "/song/song.praxel");
	/* some PresentationInfo of the saved session holds the colour */
	bool saved_colour = false;
	std::regex const colour_property ("color=\"([0-9]+)\"");
	for (std::sregex_iterator i (saved.begin (), saved.end (), colour_property), e; i != e; ++i) {
		saved_colour |= (std::stoul ((*i)[1].str ()) & 0xffffff00) == (picked & 0xffffff00);
	}
	EXPECT_TRUE (saved_colour) << "the saved session does not hold the colour " << std::hex << picked;

	Steps const second = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session again", [&] { return u.main_window_title ().compare (0, 4, "song") == 0; }));
		ASSERT_TRUE (u.wait_until ("the track's colour kept", [&] {
			return (u.gui ([] { return track_color ("Audio 1"); }) & 0xffffff00) == (picked & 0xffffff00);
		})) << "the track's colour is " << std::hex << u.gui ([] { return track_color ("Audio 1"); });
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, second));
}

TEST (Journeys, AMidiDeviceIsSwitchedOffOnTheAudioMidiSetupsMidiPage)
{
	JourneyHome home ("midi-device");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const system = "2 in, 2 out, Silence";
	/* the steps run in the program's process: the device they switch is told through a file */
	std::string const device_file = home.path ("device");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.menu ({ "Window", "Audio/MIDI Setup" }));
		ASSERT_TRUE (u.wait_for_window ("Audio/MIDI Setup"));
		/* with the program's windows up it is a tool window over them */
		ASSERT_TRUE (u.wait_until ("the Audio/MIDI Setup on the screen", [&] { return u.gui ([] { return engine_dialog () != nullptr; }); }));
		EXPECT_EQ (u.gui ([] { return (int) gdk_window_get_type_hint (engine_dialog ()->get_window ()->gobj ()); }), (int) GDK_WINDOW_TYPE_HINT_UTILITY);

		/* another MIDI system is chosen with the engine stopped */
		ASSERT_TRUE (u.click (Look::text ("Stop").in ("Audio/MIDI Setup")));
		ASSERT_TRUE (u.wait_for (Look::text ("Start").in ("Audio/MIDI Setup")));
		ASSERT_TRUE (u.click (Look::text ("Advanced Settings").in ("Audio/MIDI Setup")));
		Area choice;
		int row = -1;
		ASSERT_TRUE (u.wait_until ("the MIDI systems on the screen", [&] {
			choice = u.gui ([&] {
				EngineControl* ec = engine_dialog ();
				if (!ec || !ec->advanced_panel ().midi_option_combo.get_mapped ()) {
					return Area ();
				}
				Gtk::ComboBoxText& c = ec->advanced_panel ().midi_option_combo;
				row = -1;
				int n = 0;
				for (Gtk::TreeModel::iterator i = c.get_model ()->children ().begin (); i != c.get_model ()->children ().end (); ++i, ++n) {
					Glib::ustring t;
					i->get_value (0, t);
					if (t == system) {
						row = n;
					}
				}
				return on_screen (GTK_WIDGET (c.gobj ()));
			});
			return !choice.empty () && row >= 0;
		}));
		ASSERT_TRUE (pick_in_choice (u, choice, row, system));
		std::string device;
		ASSERT_TRUE (u.wait_until ("the system's devices", [&] {
			device = u.gui ([] {
				EngineControl* ec = engine_dialog ();
				return ec && !ec->midi_device_settings ().empty () ? ec->midi_device_settings ().front ()->name : std::string ();
			});
			return !device.empty ();
		}));
		test_support::write_file (device_file, device);

		ASSERT_TRUE (u.click (Look::text ("Setup & Calibration").in ("Audio/MIDI Setup")));
		Area on;
		ASSERT_TRUE (u.wait_until ("the device's switch on the MIDI page", [&] {
			on = u.gui ([&] {
				EngineControl* ec = engine_dialog ();
				VelmorWidgets::VelmorButton* b = ec ? midi_device_switch (ec->midi_panel (), device) : nullptr;
				return b && b->get_active () ? on_screen (GTK_WIDGET (b->gobj ())) : Area ();
			});
			return !on.empty ();
		}));
		u.click_point (on.centre ());
		/* the page is made again with the device off, the program still there */
		ASSERT_TRUE (u.wait_until ("the device shown off", [&] {
			return u.gui ([&] {
				EngineControl* ec = engine_dialog ();
				VelmorWidgets::VelmorButton* b = ec ? midi_device_switch (ec->midi_panel (), device) : nullptr;
				return b && !b->get_active () && !ec->midi_device_settings ().front ()->enabled;
			});
		}));

		ASSERT_TRUE (u.click (Look::text ("Back to Settings").in ("Audio/MIDI Setup")));
		ASSERT_TRUE (u.click (Look::text ("Start").in ("Audio/MIDI Setup")));
		ASSERT_TRUE (u.wait_until ("the engine running again", [] { return VELMOR::AudioEngine::instance ()->running (); }, 20000));
		EXPECT_FALSE (u.gui ([&] { return VELMOR::AudioEngine::instance ()->current_backend ()->midi_device_enabled (device); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, steps));

	/* the engine's settings, kept for the next start, hold the device off */
	std::string const device = test_support::read_file (device_file);
	ASSERT_FALSE (device.empty ());
	std::string const config = test_support::read_file (home.program_config () + "/config");
	std::regex const off ("<MIDIDevice name=\"" + device + "\" enabled=\"0\"");
	EXPECT_TRUE (std::regex_search (config, off)) << "no MIDI device " << device << " kept off in the configuration";
}
