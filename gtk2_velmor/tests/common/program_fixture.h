/* Start-up shared by the test programs that run the program object (or just
 * the engine and a session) in process on the dummy backend. Each step is an
 * assertion result, so a suite's SetUpTestSuite stops at the first failure:
 *
 *   ASSERT_TRUE (program_fixture::make_home ("praxel-shell", tmpdir));
 *   ASSERT_TRUE (program_fixture::start_program ("praxel-shell-test", app));
 *   session = program_fixture::new_session (tmpdir, app);
 *
 * or, where nothing comes between those steps:
 *
 *   ASSERT_TRUE (program_fixture::start_with_session ("praxel-x", "praxel-x-test", tmpdir, app, session));
 */

#pragma once

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

class VELMOR_UI;

namespace VELMOR {
class AudioEngine;
class Session;
}

namespace program_fixture {

/* Makes a fresh folder /tmp/<prefix>-XXXXXX and points the XDG configuration,
 * data and cache folders into it. The folder is removed, with what is in it,
 * when the process that made it ends, if no tear-down removed it before (a
 * death test's program of its own makes its folder inside that one). */
::testing::AssertionResult make_home (char const* prefix, std::string& dir);

/* The engine library, the program's enumerations and the UI configuration. */
::testing::AssertionResult init_libraries ();

/* The (existing or new) audio engine, running on the dummy backend. */
::testing::AssertionResult start_dummy_engine (char const* client, VELMOR::AudioEngine*& engine);

/* init_libraries, a new program object, start_dummy_engine and the program
 * attached to the engine. */
::testing::AssertionResult start_program (char const* client, VELMOR_UI*& app);

/* A new session "sess" in <dir>/sess on the running engine, handed to `app`
 * when there is one. */
VELMOR::Session* new_session (std::string const& dir, VELMOR_UI* app = nullptr);

/* make_home, start_program and new_session: the start of a suite that runs
 * the program object with a session. */
::testing::AssertionResult start_with_session (char const* prefix, char const* client, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session);

/* A session without the program object, for suites of a window that needs
 * only a session: make_home, the GTK main object under the program name
 * `program`, init_libraries, start_dummy_engine and new_session (not handed
 * to any program object). */
::testing::AssertionResult start_bare_session (char const* prefix, char const* program, char const* client, std::string& dir,
                                               VELMOR::Session*& session);

/* Deletes the session of start_bare_session and does stop_and_remove_home. */
void stop_bare_session (std::string const& dir, VELMOR::Session*& session);

/* A benchmark's program object with a session, started once per process
 * (later calls hand back the same); false without an X display or when the
 * start fails. */
bool start_bench_program (char const* name, std::string& dir, VELMOR_UI*& app, VELMOR::Session*& session);

/* Runs the main loop for `msecs`. */
void iterate_for (int msecs);

/* Runs the main loop until `cond` holds or `msecs` have passed; whether it
 * holds. */
bool wait_for (std::function<bool ()> cond, int msecs);

/* Every value of the attribute `attr` anywhere in the XML file `file` of
 * the program's configuration path (menus, bindings); empty when the file is
 * not found or not read. */
std::set<std::string> config_attribute_values (char const* file, char const* attr);

/* Stops the engine (if any) and its session's butler, and removes the
 * folder of make_home. */
void stop_and_remove_home (std::string const& dir);

/* Unloads the session of `app` (when there is one) without saving it, then
 * stop_and_remove_home. */
void unload_and_remove_home (VELMOR_UI* app, std::string const& dir);

} // namespace program_fixture
