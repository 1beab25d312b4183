/*
 * Runs a session-backed program for a suite: a successful start lets the main loop turn until
 * windows settle, and stop unloads the session before the home folder goes.
 */
#include "suite_program.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "../common/program_fixture.h"

::testing::AssertionResult
SuiteProgram::start (char const* prefix, char const* client)
{
	::testing::AssertionResult started = program_fixture::start_with_session (prefix, client, _home, app, session);
	if (started) {
		program_fixture::iterate_for (100);
	}
	return started;
}

void
SuiteProgram::stop ()
{
	if (app && app->session ()) {
		app->unload_session (false, true);
	}
	program_fixture::stop_and_remove_home (_home);
}
