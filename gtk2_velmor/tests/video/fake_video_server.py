#!/usr/bin/env python3
# A small stand-in for the video server the program talks to, for tests only.
# Command line as the program starts it: -P address -p port -C cache docroot
#
# It answers "status", "rc?format=csv" (its document root), "admin/flush_cache",
# "info/?file=...&format=csv", "index/...?format=csv" and preview frames
# ("?frame=..&w=..&h=..&file=..&format=rgb") and thumbnails ("format=bgra"). Every file below the document
# root whose name ends in ".mov" or ".mp4" is a video of 25 fps, 250 frames,
# aspect 16:9. A folder named "hostile" lists, besides its files, entries that
# point outside the document root and a folder on another host.
#
# Settings through the environment:
#   FAKE_VIDEO_SERVER_SILENT=1     never listen (a server that does not answer)
#   FAKE_VIDEO_SERVER_MUTE=1       take connections but never answer them
#   FAKE_VIDEO_SERVER_DOCROOT=x    report x as the document root
#   FAKE_VIDEO_SERVER_LOG=file     append each request path to file
#   FAKE_VIDEO_SERVER_PORT_FILE=f  write the port listened on to f once listening
#                                  (with "-p 0" the system picks a free one)

import os
import socket
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, HTTPServer


def parse_args(argv):
    addr, port, docroot = "127.0.0.1", 1554, None
    i = 1
    while i < len(argv):
        a = argv[i]
        if a == "-P":
            addr = argv[i + 1]
            i += 2
        elif a == "-p":
            port = int(argv[i + 1])
            i += 2
        elif a == "-C":
            i += 2
        else:
            docroot = a
            i += 1
    return addr, port, docroot


ADDR, PORT, DOCROOT = parse_args([a for a in sys.argv if a != "--version"])
REPORTED_DOCROOT = os.environ.get("FAKE_VIDEO_SERVER_DOCROOT", DOCROOT)
LOG = os.environ.get("FAKE_VIDEO_SERVER_LOG")


def local_path(arg):
    rel = urllib.parse.unquote(arg)
    return os.path.join(DOCROOT, rel.lstrip("/"))


def is_video(path):
    return os.path.isfile(path) and path.lower().endswith((".mov", ".mp4", ".avi"))


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def reply(self, body, status=200, ctype="text/plain"):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if LOG:
            with open(LOG, "a") as f:
                f.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        # keep %2F inside the file argument as the program sent it
        query = dict(p.split("=", 1) for p in url.query.split("&") if "=" in p)
        path = url.path

        if path == "/status":
            return self.reply("status: ok, online.")
        if path == "/rc":
            return self.reply('"%s",%d\n' % (REPORTED_DOCROOT, PORT))
        if path == "/admin/flush_cache":
            return self.reply("flushed")
        if path == "/info/":
            f = local_path(query.get("file", ""))
            if not is_video(f):
                return self.reply("no such file", 404)
            name = os.path.basename(f)
            stem = os.path.splitext(name)[0]
            # special names for the answers the program must refuse
            if stem == "seven":
                return self.reply("1,%s,0,1.777778,25.000,250,x\n" % name)
            if stem == "version2":
                return self.reply("2,%s,0,1.777778,25.000,250\n" % name)
            if stem == "zerofps":
                return self.reply("1,%s,0,1.777778,0,250\n" % name)
            # "name@29.97.mov" has that frame rate
            fps = stem.split("@", 1)[1] if "@" in stem else "25.000"
            return self.reply("1,%s,0,1.777778,%s,250\n" % (name, fps))
        if path.startswith("/index/"):
            folder = os.path.join(DOCROOT, urllib.parse.unquote(path[len("/index/"):]))
            if not os.path.isdir(folder):
                return self.reply("no such folder", 404)
            base = "http://%s:%d%s" % ("127.0.0.1", PORT, path if path.endswith("/") else path + "/")
            rows = []
            for name in sorted(os.listdir(folder)):
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, DOCROOT)
                if os.path.isdir(full):
                    rows.append('D,"%s","%s"' % (base + urllib.parse.quote(name) + "/", name))
                elif is_video(full):
                    rows.append('F,"%s","%s","%s"' % (base, urllib.parse.quote(rel, safe=""), name))
            # a folder "hostile" also lists a file outside the document root
            # and a folder of another server, which the program must not follow
            if os.path.basename(os.path.normpath(folder)) == "hostile":
                rows.append('F,"%s","%s","%s"' % (base, urllib.parse.quote("hostile/../../outside.mov", safe=""), "escape.mov"))
                rows.append('F,"%s","%s","%s"' % (base, urllib.parse.quote("/../../outside.mov", safe=""), "rooted.mov"))
                rows.append('D,"%s","%s"' % ("http://192.0.2.1:9/index/away/", "away"))
            return self.reply("\n".join(rows) + "\n")
        if path == "/" and query.get("format") == "rgb":
            f = local_path(query.get("file", ""))
            if not is_video(f):
                return self.reply("no such file", 404)
            w, h = int(query["w"]), int(query["h"])
            frame = int(query.get("frame", "0"))
            # the red channel carries the frame number
            return self.reply(bytes([frame % 256, 128, 64]) * (w * h), ctype="application/octet-stream")
        if path == "/" and query.get("format") == "bgra":
            f = local_path(query.get("file", ""))
            if not is_video(f):
                return self.reply("no such file", 404)
            w, h = int(query["w"]), int(query["h"])
            frame = int(query.get("frame", "0"))
            # a thumbnail: a colour that changes with the frame and a light
            # bar that moves across the picture, one column per frame
            bg = bytes([(frame * 7) % 256, 96, (255 - frame * 3) % 256, 255])
            bar = bytes([230, 230, 230, 255])
            col = frame % w if w > 0 else 0
            row = b"".join(bar if x in (col, (col + 1) % w) else bg for x in range(w))
            return self.reply(row * h, ctype="application/octet-stream")
        return self.reply("not found", 404)


def main():
    if "--version" in sys.argv[1:]:
        print("telvaro v0.1.0 (test stand-in)")
        return
    if os.environ.get("FAKE_VIDEO_SERVER_SILENT"):
        time.sleep(60)
        return
    if os.environ.get("FAKE_VIDEO_SERVER_MUTE"):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((ADDR, PORT))
        listener.listen(64)
        tell_port(listener.getsockname()[1])
        held = []
        while True:
            conn, _ = listener.accept()
            held.append(conn)
    server = HTTPServer((ADDR, PORT), Handler)
    tell_port(server.server_address[1])
    server.serve_forever()


def tell_port(port):
    global PORT
    PORT = port
    name = os.environ.get("FAKE_VIDEO_SERVER_PORT_FILE")
    if name:
        # whole or not at all for the reader
        with open(name + ".part", "w") as f:
            f.write("%d\n" % port)
        os.rename(name + ".part", name)


if __name__ == "__main__":
    main()
