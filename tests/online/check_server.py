#!/usr/bin/env python3
"""A stand-in for the maker's server while trying the update check by hand.

Answers POST /php/check2.php with a newer version on 127.0.0.1 only, prints
each form it receives, and stops by itself after --lifetime seconds. It speaks
no TLS, so the game's secure attempt fails and its plain one gets the answer.

    python3 tests/online/check_server.py --port 8765 --version 9.9 &
    cmake -S . -B build-try -DTILVARO_WEB_HOST=127.0.0.1:8765 && cmake --build build-try --target tilvaro
    ./build-try/tilvaro
"""
import argparse
import http.server
import sys
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (0: any free one)")
    parser.add_argument("--version", default="9.9", help="version the reply names")
    parser.add_argument("--url", default="https://tambrix.example/download/", help="download address the reply names")
    parser.add_argument("--lifetime", type=float, default=120.0, help="seconds until the server stops")
    args = parser.parse_args()

    reply = "<version>{}</version>\r\n<url>{}</url>\r\n\r\n<result>1</result>\r\n".format(args.version, args.url)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = min(int(self.headers.get("Content-Length") or 0), 65536)
            form = urllib.parse.parse_qsl(self.rfile.read(length).decode("utf-8", "replace"))
            print("POST {} {}".format(self.path, form), flush=True)
            body = reply.encode("utf-8") if self.path == "/php/check2.php" else b"ERROR no such page"
            self.send_response(200 if self.path == "/php/check2.php" else 404)
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, fmt, *values):
            sys.stderr.write("check_server: " + (fmt % values) + "\n")

    server = http.server.HTTPServer(("127.0.0.1", args.port), Handler)
    server.timeout = 0.5
    print("listening on 127.0.0.1:{}".format(server.server_address[1]), flush=True)
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline:
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
