/*
 * Runs the GUI and the engine for programs that show a window and take its picture. start_program
 * comes first, as it initialises the engine library; start_dummy_engine then creates the engine
 * whose backend feed_sines fills. stop_engine takes these down in reverse, the library last.
 */
#include "harness.h"

#include <cmath>
#include <cstdlib>

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/startup/startup_env.h"
#include "config/ui_config.h"

namespace Harness {

std::string
start_program (char const* name, char** argv)
{
	setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
	setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
	setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
	// g_mkdtemp fills in the X's in place, so on success `tmpl` itself holds the folder's name.
	std::string tmpl = std::string ("/tmp/") + name + "-XXXXXX";
	std::string const dir = g_mkdtemp (&tmpl[0]) ? tmpl : "/tmp";

	// Static, so the addresses handed to the UI stay valid after the return. The count of 1 passes
	// on the program name but none of the harness's own arguments.
	static int gargc = 1;
	static char** gargv = argv;
	new Zedor2ezu::UI (name, "gui", &gargc, &gargv);
	StartupEnv::load_custom_fonts ();
	VELMOR::init ();
	VELMOR::setup_enum_writer ();
	setup_gtk_velmor_enums ();
	UIConfiguration::instance ().load_state ();
	UIConfiguration::instance ().load_color_theme (false);
	return dir;
}

VELMOR::DummyBackend*
start_dummy_engine (std::string const& device)
{
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::create ();
	engine->set_backend ("None (Dummy)", "Praxel");
	VELMOR::DummyBackend* dummy = dynamic_cast<VELMOR::DummyBackend*> (engine->current_backend ().get ());
	dummy->set_sample_rate (48000);
	dummy->set_buffer_size (256);
	if (!device.empty ()) {
		dummy->set_device_name (device);
	}
	if (engine->start () != 0) {
		return nullptr;
	}
	return dummy;
}

void
feed_sines (VELMOR::DummyBackend& dummy)
{
	// In dBFS, turned into amplitudes by 10^(level/20): the third input gets 1320 Hz at -18, about
	// 0.126.
	float const levels[] = { -6.f, -12.f, -18.f, -30.f };
	for (uint32_t c = 0; c < 4 && c < dummy.input_channels (); ++c) {
		dummy.set_generator (c, VELMOR::DummyBackend::SineWave, 440.f * (c + 1), powf (10.f, levels[c] / 20.f));
	}
}

void
shoot (Gtk::Window& w, std::string const& file)
{
	// Draws what is still pending at once, so the picture does not show stale contents.
	gdk_window_process_all_updates ();
	int width, height;
	w.get_window ()->get_size (width, height);
	GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, w.get_window ()->gobj (), 0, 0, 0, 0, 0, width, height);
	if (pb) {
		gdk_pixbuf_save (pb, file.c_str (), "png", 0, NULL);
		g_object_unref (pb);
	}
}

void
shoot_and_quit_later (Gtk::Window& w, std::string const& file, unsigned ms)
{
	if (file.empty ()) {
		return;
	}
	// The window is held by reference and must live until the timer fires; the file name is
	// copied.
	Glib::signal_timeout ().connect_once ([&w, file] () {
		shoot (w, file);
		Gtk::Main::quit ();
	}, ms);
}

void
stop_engine ()
{
	VELMOR::AudioEngine::instance ()->stop ();
	VELMOR::AudioEngine::destroy ();
	VELMOR::cleanup ();
}

} // namespace Harness
