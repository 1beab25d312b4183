/* The program object with a session of its own on the dummy backend, shared
 * by the tests of one suite: started in the suite's SetUpTestSuite, stopped
 * in its TearDownTestSuite (the session unloaded without saving, the engine
 * stopped, the fresh home folder removed).
 *
 *   SuiteProgram program;
 *   ...
 *   static void SetUpTestSuite () { ASSERT_TRUE (program.start ("praxel-x", "praxel-x-test")); }
 *   static void TearDownTestSuite () { program.stop (); }
 */

#pragma once

#include <string>

#include <gtest/gtest.h>

class VELMOR_UI;

namespace VELMOR {
class Session;
}

class SuiteProgram
{
public:
	/* A home folder /tmp/<prefix>-XXXXXX, the program on the engine client
	 * `client` and a new session, then the main loop run for a moment so
	 * that the session's windows settle. */
	::testing::AssertionResult start (char const* prefix, char const* client);

	/* The session unloaded (when one is loaded), the engine stopped and the
	 * home folder removed; safe after a failed start. */
	void stop ();

	/* null until started */
	VELMOR_UI* app = nullptr;
	VELMOR::Session* session = nullptr;

private:
	std::string _home;
};
