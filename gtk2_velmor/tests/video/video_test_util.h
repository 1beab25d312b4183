#pragma once

/* The stand-in video server of the tests, run on a free loopback port. */

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zelt/system_exec.h"
#include "zelt/transmitter.h"

#include "app/http_get.h"
#include "../common/test_support.h"

namespace video_test {

using test_support::free_loopback_port;

/* The command that starts the stand-in server (a script run by python3);
 * @p settings are environment settings of the server ("A=b"). */
inline std::string
fake_server_launcher (std::string const& dir, std::string const& name = "telvaro", std::string const& settings = "")
{
	const std::string path = dir + "/" + name;
	FILE* f = fopen (path.c_str (), "w");
	fprintf (f, "#!/bin/sh\n%s exec '%s' '%s' \"$@\"\n", settings.c_str (), PYTHON3_EXECUTABLE, FAKE_VIDEO_SERVER);
	fclose (f);
	chmod (path.c_str (), 0755);
	return path;
}

struct FakeServer {
	/* @p log: a file that gets each request path */
	FakeServer (std::string const& docroot, int port = free_loopback_port (), std::string const& log = "/dev/null")
		: port (port)
		, proc ("/usr/bin/env", std::vector<std::string> { "FAKE_VIDEO_SERVER_LOG=" + log, PYTHON3_EXECUTABLE, FAKE_VIDEO_SERVER, "-P", "127.0.0.1", "-p", std::to_string (port), "-C", "32", docroot })
	{
		proc.start (ZELT::SystemExec::IgnoreAndClose);
		for (int i = 0; i < 500 && !answers (); ++i) {
			usleep (10000);
		}
	}
	bool answers () const
	{
		return VelmorCurl::http_get (url () + "status", false).find ("status: ok, online.") != std::string::npos;
	}
	std::string url () const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }

	int port;
	ZELT::SystemExec proc;
};

/* Collects what is written to the warning, error and info channels. */
struct Messages {
	Messages ()
	{
		for (ZELT::Transmitter* t : { &ZELT::warning, &ZELT::error, &ZELT::info }) {
			t->sender ().connect_same_thread (cons, [this] (ZELT::Transmitter::Channel, const char* m) { texts.push_back (m); });
		}
	}
	bool has (std::string const& part) const
	{
		for (auto const& t : texts) {
			if (t.find (part) != std::string::npos) {
				return true;
			}
		}
		return false;
	}
	std::vector<std::string> texts;
	ZELT::ScopedConnectionList cons;
};

} // namespace video_test
