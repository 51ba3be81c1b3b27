#!/usr/bin/env python3
"""Serves the browser build: ./aisle.sh web --serve, and the web tests.

  serve.py DIR [--port N] [--bind ADDRESS] [--extra FILE ...] [--reports DIR] [--port-file FILE]

Files are served from DIR (and each --extra FILE at /its-name). With --reports, a page's
POST /report/NAME is written to DIR/NAME: the tests' page script reports what it saw there.
"""
import argparse
import http.server
import os
import socket
import sys


def lan_address():
    # The address other machines on the network reach this one by (no packet is sent).
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.connect(("192.0.2.1", 9))
        return s.getsockname()[0]
    except OSError:
        return None
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--extra", action="append", default=[])
    parser.add_argument("--reports")
    parser.add_argument("--port-file")
    args = parser.parse_args()
    root = os.path.abspath(args.dir)
    extras = {"/" + os.path.basename(f): os.path.abspath(f) for f in args.extra}

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"})

        def __init__(self, *a, **k):
            super().__init__(*a, directory=root, **k)

        def translate_path(self, path):
            bare = path.split("?", 1)[0]
            if bare in extras:
                return extras[bare]
            return super().translate_path(path)

        def end_headers(self):
            # Always the files just built, never a cached copy from an earlier build.
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_POST(self):
            name = self.path[len("/report/"):] if self.path.startswith("/report/") else ""
            if not args.reports or not name or "/" in name or name.startswith("."):
                self.send_error(404)
                return
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            with open(os.path.join(args.reports, name), "wb") as f:
                f.write(body)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *a):
            if not args.reports:
                super().log_message(*a)

    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file, "w") as f:
            f.write(str(port))
    if not args.reports:
        print(f"aisle web: serving {root} at http://localhost:{port}/", flush=True)
        lan = lan_address() if args.bind in ("0.0.0.0", "") else None
        if lan:
            print(f"aisle web: on a phone on the same network open http://{lan}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
