#pragma once

/* What a video test file keeps of the program its suite starts: the
 * suite's home folder, the application and its session, the stand-in video
 * server, and where the stand-in video monitor logs the commands it gets.
 * Each test file that includes this has its own: the names are internal to
 * it. */

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "../common/program_fixture.h"
#include "video_test_util.h"

class VELMOR_UI;
namespace VELMOR {
class Session;
}

namespace {

std::string tmpdir;
VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;
std::unique_ptr<video_test::FakeServer> server;

using program_fixture::iterate_for;
using program_fixture::wait_for;

/* the stand-in monitor's log of the commands it was sent */
inline std::string
commands_file ()
{
	return video_test::monitor_log (tmpdir);
}

/* The program (as `client`) on a new session in `tmpdir`, with the stand-in
 * video server serving the session's video folder; for the suite's
 * SetUpTestSuite, after it made the home. */
inline void
start_with_video_server (char const* client)
{
	ASSERT_TRUE (program_fixture::start_program (client, app));
	session = program_fixture::new_session (tmpdir, app);
	ASSERT_NE (nullptr, session);
	server = video_test::serve_video_dir (session->session_directory ().video_path ());
	ASSERT_TRUE (server->answers ());
	iterate_for (100);
}

} // namespace
