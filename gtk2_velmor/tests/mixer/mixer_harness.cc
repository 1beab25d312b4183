/* The mixer tab on a session of a few tracks, a bus, two mix busses, a VCA
 * and the master, the tracks carrying sines: to look at it as a user does.
 * Not a test: run it under a display, optionally with "--shot <file.png>"
 * to write a picture of the window and quit, "--tracks <n>", "--monitor"
 * for a monitor section, "--surround" for a surround master and
 * "--sidebar-page <n>" for another page of the sidebar (0: plug-ins). */

#include <cmath>
#include <cstdlib>
#include <string>

#include <glib.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/startup/startup_env.h"
#include "config/ui_config.h"
#include "velmor/config/rc_configuration.h"
#include "mixer/window/mixer_ui.h"

#include "../common/harness.h"

int
main (int argc, char** argv)
{
	std::string shot;
	int tracks = 4;
	int sidebar_page = -1;
	bool monitor = false;
	bool surround = false;
	for (int i = 1; i < argc; ++i) {
		monitor = monitor || std::string (argv[i]) == "--monitor";
		surround = surround || std::string (argv[i]) == "--surround";
	}
	for (int i = 1; i + 1 < argc; ++i) {
		if (std::string (argv[i]) == "--shot") {
			shot = argv[i + 1];
		} else if (std::string (argv[i]) == "--tracks") {
			tracks = std::max (1, atoi (argv[i + 1]));
		} else if (std::string (argv[i]) == "--sidebar-page") {
			sidebar_page = atoi (argv[i + 1]);
		}
	}
	std::string const dir = Harness::start_program ("praxel-mixer-harness", argv);
	VELMOR::DummyBackend* dummy = Harness::start_dummy_engine ("Silence");
	if (!dummy) {
		return 1;
	}
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	Harness::feed_sines (*dummy);
	{
		VELMOR::BusProfile bp;
		bp.master_out_channels = 2;
		bp.praxel_busses = 2;
		VELMOR::Session session (*engine, dir + "/s", "s", &bp);
		VELMOR::AudioTrackList tl = session.new_audio_track (1, 2, nullptr, tracks, "Track", VELMOR::PresentationInfo::max_order);
		session.new_audio_route (2, 2, nullptr, 1, "Drum Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		session.vca_manager ().create_vca (1);
		std::vector<std::string> phys;
		engine->get_physical_inputs (VELMOR::DataType::AUDIO, phys);
		int n = 0;
		for (std::shared_ptr<VELMOR::AudioTrack> const& t : tl) {
			if (!phys.empty ()) {
				t->input ()->disconnect (&session);
				t->input ()->connect (t->input ()->nth (0), phys[n++ % std::min<size_t> (4, phys.size ())], &session);
			}
			t->monitoring_control ()->set_value (VELMOR::MonitorInput, ZELT::Controllable::NoGroup);
		}

		if (monitor && VELMOR::Config) {
			VELMOR::Config->set_use_monitor_bus (true);
		}
		if (surround) {
			session.add_surround_master ();
		}
		Gtk::Window win;
		win.set_default_size (1580, 980);
		Mixer_UI* mixer = Mixer_UI::instance ();
		win.add (mixer->contents ());
		mixer->set_session (&session);
		win.show_all ();
		if (sidebar_page >= 0) {
			mixer->set_sidebar_page (sidebar_page);
		}

		Harness::shoot_and_quit_later (win, shot);
		win.signal_hide ().connect ([] () { Gtk::Main::quit (); });
		Gtk::Main::run ();
		mixer->set_session (0);
		win.remove ();
	}
	Harness::stop_engine ();
	return 0;
}
