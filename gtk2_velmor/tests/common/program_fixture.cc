#include "program_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <gtkmm/main.h>

#include "zelt/file_utils.h"
#include "zelt/pthread_utils.h"
#include "zelt/xml.h"

#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "config/ui_config.h"

#include "app/startup/gtk_velmor_enums.h"
#include "app/ui/velmor_ui.h"

#include "test_home.h"
#include "test_support.h"

namespace program_fixture {

namespace {

/* The folders make_home made in this process, removed when it ends: a suite
 * whose tear-down does not remove its folder (or that never gets there) does
 * not leave it in /tmp. A forked child that exits leaves them to the process
 * that made them. */
class Homes
{
public:
	void add (std::string const& dir)
	{
		_dirs.push_back (dir);
	}
	~Homes ()
	{
		if (getpid () != _maker) {
			return;
		}
		for (std::string const& d : _dirs) {
			try {
				test_support::remove_tree (d);
			} catch (...) {
				/* (a folder that changes under the walk stays) */
			}
		}
	}

private:
	std::vector<std::string> _dirs;
	pid_t const _maker = getpid ();
};

} // namespace

::testing::AssertionResult
make_home (char const* prefix, std::string& dir)
{
	static Homes homes;
	dir = test_support::make_program_home (prefix);
	if (dir.empty ()) {
		return ::testing::AssertionFailure () << "cannot make a folder /tmp/" << prefix << "-XXXXXX";
	}
	homes.add (dir);
	test_support::point_xdg_into (dir);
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
		/* the start-up splash goes now, not a second later as the program's
		 * first idle step lets it go: a dialog of the test's first steps (an
		 * import's progress window) would otherwise bring it back over the
		 * windows, and under the test's pointer, until then */
		app->hide_splash ();
	}
	return s;
}

::testing::AssertionResult
start_with_session (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session)
{
	::testing::AssertionResult r = make_home (prefix, dir);
	if (r) {
		r = start_program (client, app);
	}
	if (r) {
		session = new_session (dir, app);
	}
	return r;
}

bool
start_bench_program (char const* name, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session)
{
	if (app) {
		return true;
	}
	if (!getenv ("DISPLAY")) {
		return false;
	}
	return (bool) start_with_session (name, name, dir, app, session);
}

void
iterate_for (int msecs)
{
	test_support::run_main_loop (msecs > 0 ? msecs : 0);
}

bool
wait_for (std::function<bool ()> cond, int msecs)
{
	/* what is pending runs first, even when the condition already holds */
	test_support::drain_events ();
	return test_support::run_main_loop_until (cond, msecs > 0 ? msecs : 0);
}

void
stop_and_remove_home (std::string const& dir)
{
	/* the process ends soon after; the engine thread is stopped first, then
	 * the session's butler: left running, it writes a take's pending state
	 * into the folder removed below while the process's statics go (the
	 * signals it emits among them) */
	if (VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ()) {
		engine->stop (false);
		if (VELMOR::Session* s = engine->session ()) {
			s->stop_butler ();
		}
	}
	if (!dir.empty ()) {
		test_support::remove_tree (dir);
	}
}

void
unload_and_remove_home (VELMOR_UI* app, std::string const& dir)
{
	if (app && app->session ()) {
		app->unload_session (false, true);
	}
	stop_and_remove_home (dir);
}

::testing::AssertionResult
start_bare_session (char const* prefix, char const* program, char const* client, std::string& dir, VELMOR::Session*& session)
{
	::testing::AssertionResult home = make_home (prefix, dir);
	if (!home) {
		return home;
	}
	test_support::init_gtk_main (program);
	::testing::AssertionResult libs = init_libraries ();
	if (!libs) {
		return libs;
	}
	VELMOR::AudioEngine* engine = nullptr;
	::testing::AssertionResult started = start_dummy_engine (client, engine);
	if (!started) {
		return started;
	}
	session = new_session (dir);
	if (!session) {
		return ::testing::AssertionFailure () << "no session in " << dir;
	}
	return ::testing::AssertionSuccess ();
}

void
stop_bare_session (std::string const& dir, VELMOR::Session*& session)
{
	delete session;
	session = nullptr;
	stop_and_remove_home (dir);
}

std::set<std::string>
config_attribute_values (char const* file, char const* attr)
{
	std::set<std::string> found;
	std::string path;
	if (!ZELT::find_file (VELMOR::velmor_config_search_path (), file, path)) {
		return found;
	}
	XMLTree tree;
	if (!tree.read (path)) {
		return found;
	}
	std::vector<XMLNode const*> todo { tree.root () };
	while (!todo.empty ()) {
		XMLNode const* n = todo.back ();
		todo.pop_back ();
		std::string a;
		if (n->get_property (attr, a)) {
			found.insert (a);
		}
		for (auto c : n->children ()) {
			todo.push_back (c);
		}
	}
	return found;
}

} // namespace program_fixture
