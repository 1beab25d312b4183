#pragma once

/* A small web server for tests, in Python: run as
 *   python3 <script> <folder> <port file>
 * it serves the files of the folder on a free port of 127.0.0.1, which it
 * writes into the port file once it listens (through a rename, so that the
 * file never holds part of the number). A path under "/slow/" serves the
 * same file `chunk` bytes at a time, `pause` seconds apart, for tests of
 * downloads that are watched or stopped on their way. Also how a test
 * starts such a script and stops it. */

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace test_web {

/* The end of a server script whose handler class is `H`: it listens on a
 * free port of 127.0.0.1, writes the port into the script's port file
 * (through a rename) and serves until it is stopped. */
inline std::string
serve_on_a_free_port ()
{
	return R"PY(
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(s.server_address[1]))
os.rename(port_file + '.tmp', port_file)
s.serve_forever()
)PY";
}

/* Starts `python3 <script> <root> <port file>` with its input and output
 * on /dev/null; the child's id (not above 0 when it could not be made). */
inline pid_t
start_server (std::string const& script, std::string const& root, std::string const& port_file)
{
	pid_t const pid = fork ();
	if (pid == 0) {
		int null = open ("/dev/null", O_RDWR);
		dup2 (null, 0);
		dup2 (null, 1);
		execlp ("python3", "python3", script.c_str (), root.c_str (), port_file.c_str (), (char*) 0);
		_exit (127);
	}
	return pid;
}

/* Stops a server of start_server and waits for it to end. */
inline void
stop_server (pid_t pid)
{
	if (pid > 0) {
		kill (pid, SIGTERM);
		waitpid (pid, nullptr, 0);
	}
}

inline std::string
slow_server_script (int chunk, double pause)
{
	return R"PY(
import http.server, os, sys, time
root, port_file = sys.argv[1], sys.argv[2]
CHUNK, PAUSE = )PY" + std::to_string (chunk) + ", " + std::to_string (pause) + R"PY(
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass
    def do_GET(self):
        if self.path.startswith('/slow/'):
            data = open(os.path.join(root, self.path[6:]), 'rb').read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            try:
                for i in range(0, len(data), CHUNK):
                    self.wfile.write(data[i:i+CHUNK])
                    self.wfile.flush()
                    time.sleep(PAUSE)
            except Exception:
                pass
            return
        super().do_GET()
)PY" + serve_on_a_free_port ();
}

} // namespace test_web
