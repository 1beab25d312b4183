#pragma once

/* The stand-in video server of the tests, on a loopback port the system gives it. */

#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "zelt/system_exec.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"

#include "network/http_get.h"
#include "../common/test_support.h"

namespace video_test {

using test_support::ReservedPort;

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

/* Makes <dir>/bin, puts it first in $PATH and returns it: the stand-in
 * tools written there are found before the system's. */
inline std::string
bin_dir_first_in_path (std::string const& dir)
{
	const std::string bin = dir + "/bin";
	g_mkdir_with_parents (bin.c_str (), 0755);
	setenv ("PATH", (bin + ":" + getenv ("PATH")).c_str (), 1);
	return bin;
}

/* Writes @p samples as a mono 16-bit WAV file at @p rate. */
inline void
write_mono16_wav (std::string const& path, int rate, std::vector<int16_t> const& samples)
{
	FILE* f = fopen (path.c_str (), "wb");
	auto u32 = [f] (uint32_t v) { fwrite (&v, 4, 1, f); };
	auto u16 = [f] (uint16_t v) { fwrite (&v, 2, 1, f); };
	fwrite ("RIFF", 1, 4, f);
	u32 (36 + samples.size () * 2);
	fwrite ("WAVEfmt ", 1, 8, f);
	u32 (16);
	u16 (1);
	u16 (1);
	u32 (rate);
	u32 (rate * 2);
	u16 (2);
	u16 (16);
	fwrite ("data", 1, 4, f);
	u32 (samples.size () * 2);
	fwrite (samples.data (), 2, samples.size (), f);
	fclose (f);
}

/* The stand-in server on a port the system gave it: it binds port 0 and
 * writes the port it listens on to a file, which is read here, so the
 * server talked to is this one and never one of a test running beside. */
struct FakeServer {
	/* @p log: a file that gets each request path */
	FakeServer (std::string const& docroot, std::string const& log = "/dev/null")
		: folder ("praxel-video-server")
		, proc ("/usr/bin/env", std::vector<std::string> { "FAKE_VIDEO_SERVER_LOG=" + log, "FAKE_VIDEO_SERVER_PORT_FILE=" + folder.path + "/port", PYTHON3_EXECUTABLE, FAKE_VIDEO_SERVER, "-P", "127.0.0.1", "-p", "0", "-C", "32", docroot })
	{
		proc.start (ZELT::SystemExec::IgnoreAndClose);
		for (int i = 0; i < 500 && port == 0; ++i) {
			std::ifstream (folder.path + "/port") >> port;
			if (port == 0) {
				usleep (10000);
			}
		}
		for (int i = 0; i < 500 && port != 0 && !answers (); ++i) {
			usleep (10000);
		}
	}
	bool answers () const
	{
		return port != 0 && VelmorCurl::http_get (url () + "status", false).find ("status: ok, online.") != std::string::npos;
	}
	std::string url () const { return "http://127.0.0.1:" + std::to_string (port) + "/"; }

	/* the port file's folder; the server (stopped as it goes) goes first */
	test_support::TempDir folder;
	ZELT::SystemExec proc;
	int port = 0;
};

/* Points the program's configuration at the running server @p s. */
inline void
use_video_server (FakeServer const& s, std::string const& docroot)
{
	VELMOR::Config->set_video_advanced_setup (true);
	VELMOR::Config->set_video_server_url (s.url ());
	VELMOR::Config->set_video_server_docroot (docroot);
}

/* Puts a stand-in video "clip.mov" into @p video_dir, starts the stand-in
 * server with that folder as its document root and makes it the program's
 * video server. */
inline std::unique_ptr<FakeServer>
serve_video_dir (std::string const& video_dir)
{
	g_mkdir_with_parents (video_dir.c_str (), 0755);
	std::ofstream (video_dir + "/clip.mov") << "a video";
	std::unique_ptr<FakeServer> s (new FakeServer (video_dir + "/"));
	use_video_server (*s, video_dir + "/");
	return s;
}

/* The video monitor stand-in, <bin>/quivara: "--version" answers a version;
 * otherwise every line read is appended to @p log, queries are answered
 * with fixed values (unless the file @p silent exists), a "load" of a
 * missing file gives @403 and "quit" ends it. */
inline void
write_monitor_stand_in (std::string const& bin, std::string const& log, std::string const& silent)
{
	const std::string path = bin + "/quivara";
	std::ofstream (path) << "#!/usr/bin/env python3\n"
	                        "import sys, os\n"
	                        "if '--version' in sys.argv:\n"
	                        "    print('quivara version 0.8.0')\n"
	                        "    sys.exit(0)\n"
	                        "logname = '" << log << "'\n"
	                        "silent = '" << silent << "'\n"
	                        "answers = {'get windowsize': 'windowsize=640x360', 'get windowpos': 'windowpos=10,20',\n"
	                        "           'get letterbox': 'letterbox=1', 'get fullscreen': 'fullscreen=0', 'get ontop': 'windowontop=1',\n"
	                        "           'get offset': 'offset=0', 'get osdcfg': 'osdmode=74 # frame, timecode, box'}\n"
	                        "for line in sys.stdin:\n"
	                        "    line = line.rstrip('\\n')\n"
	                        "    with open(logname, 'a') as log:\n"
	                        "        log.write(line + '\\n')\n"
	                        "    if line in answers and not os.path.exists(silent):\n"
	                        "        sys.stdout.write('@201 ' + answers[line] + '\\n'); sys.stdout.flush()\n"
	                        "    elif line.startswith('load ') and not os.path.exists(line[5:]):\n"
	                        "        sys.stdout.write('@403 file not found\\n'); sys.stdout.flush()\n"
	                        "    elif line == 'quit':\n"
	                        "        sys.exit(0)\n";
	chmod (path.c_str (), 0755);
}

/* The lines of the file @p path, none when it cannot be read. */
inline std::vector<std::string>
lines_of (std::string const& path)
{
	std::vector<std::string> v;
	std::ifstream f (path);
	std::string line;
	while (std::getline (f, line)) {
		v.push_back (line);
	}
	return v;
}

/* The file in @p dir that the monitor stand-in of the tests logs the
 * commands it reads to. */
inline std::string
monitor_log (std::string const& dir)
{
	return dir + "/quivara.log";
}

/* The file in @p dir that, while it exists, keeps the monitor stand-in of
 * the tests from answering. */
inline std::string
monitor_silent_file (std::string const& dir)
{
	return dir + "/quivara.silent";
}

/* Collects what is written to the warning, error and info channels. */
struct Messages : public test_support::Messages {
	/* some message of any of the channels holds @p part */
	bool has (std::string const& part) const
	{
		for (auto const* list : { &error, &warning, &info }) {
			for (auto const& t : *list) {
				if (t.find (part) != std::string::npos) {
					return true;
				}
			}
		}
		return false;
	}
};

} // namespace video_test
