#pragma once

/* A small web server for tests, in Python: run as
 *   python3 <script> <folder> <port file>
 * it serves the files of the folder on a free port of 127.0.0.1, which it
 * writes into the port file once it listens (through a rename, so that the
 * file never holds part of the number). A path under "/slow/" serves the
 * same file `chunk` bytes at a time, `pause` seconds apart, for tests of
 * downloads that are watched or stopped on their way. */

#include <string>

namespace test_web {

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
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(s.server_address[1]))
os.rename(port_file + '.tmp', port_file)
s.serve_forever()
)PY";
}

} // namespace test_web
