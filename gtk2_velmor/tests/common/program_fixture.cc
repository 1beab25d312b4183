#include "program_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include <gtkmm/main.h>

#include "zelt/pthread_utils.h"

#include "velmor/audioengine.h"
#include "velmor/session.h"
#include "velmor/velmor.h"

#include "config/ui_config.h"

#include "app/gtk_velmor_enums.h"
#include "app/velmor_ui.h"

namespace program_fixture {

::testing::AssertionResult
make_home (char const* prefix, std::string& dir)
{
	std::string tmpl = std::string ("/tmp/") + prefix + "-XXXXXX";
	if (!mkdtemp (&tmpl[0])) {
		return ::testing::AssertionFailure () << "cannot make " << tmpl;
	}
	dir = tmpl;
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
	setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
init_libraries ()
{
	if (!VELMOR::init (false, "/this/cannot/exist")) {
		return ::testing::AssertionFailure () << "VELMOR::init failed";
	}
	setup_gtk_velmor_enums ();
	const int rc = UIConfiguration::instance ().pre_gui_init ();
	if (rc != 0) {
		return ::testing::AssertionFailure () << "UI configuration pre_gui_init returned " << rc;
	}
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
start_dummy_engine (char const* client, VELMOR::AudioEngine*& engine)
{
	engine = VELMOR::AudioEngine::instance ();
	if (!engine) {
		engine = VELMOR::AudioEngine::create ();
	}
	if (!engine->set_backend ("None (Dummy)", client, "")) {
		return ::testing::AssertionFailure () << "no dummy backend for " << client;
	}
	const int rc = engine->start ();
	if (rc != 0) {
		return ::testing::AssertionFailure () << "engine start returned " << rc;
	}
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
start_program (char const* client, VELMOR_UI*& app)
{
	::testing::AssertionResult r = init_libraries ();
	if (!r) {
		return r;
	}

	static int argc = 1;
	static char arg0[] = "praxel";
	static char* argv_store[] = { arg0, nullptr };
	static char** argv = argv_store;
	app = new VELMOR_UI (&argc, &argv, "/this/cannot/exist");

	VELMOR::AudioEngine* engine = nullptr;
	r = start_dummy_engine (client, engine);
	if (!r) {
		return r;
	}
	app->attach_to_engine ();
	return ::testing::AssertionSuccess ();
}

VELMOR::Session*
new_session (std::string const& dir, VELMOR_UI* app)
{
	VELMOR::BusProfile bp;
	VELMOR::Session* s = new VELMOR::Session (*VELMOR::AudioEngine::instance (), dir + "/sess", "sess", &bp);
	if (app) {
		app->set_session (s);
	}
	return s;
}

void
iterate_for (int msecs)
{
	const int64_t end = ZELT::get_microseconds () + msecs * 1000;
	while (ZELT::get_microseconds () < end) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		usleep (2000);
	}
}

bool
wait_for (std::function<bool ()> cond, int msecs)
{
	const int64_t end = ZELT::get_microseconds () + msecs * 1000;
	while (ZELT::get_microseconds () < end) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		if (cond ()) {
			return true;
		}
		usleep (2000);
	}
	return cond ();
}

void
stop_and_remove_home (std::string const& dir)
{
	/* the process ends soon after; the engine thread is stopped first */
	if (VELMOR::AudioEngine::instance ()) {
		VELMOR::AudioEngine::instance ()->stop (false);
	}
	if (!dir.empty ()) {
		std::string cmd = "rm -rf " + dir;
		(void) system (cmd.c_str ());
	}
}

} // namespace program_fixture
