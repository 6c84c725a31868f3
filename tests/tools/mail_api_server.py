#!/usr/bin/env python3
"""Loopback fake of the transactional mail web API for the mail tests (standard library only).

  mail_api_server.py --log FILE [--status N] [--hold N]

Listens on 127.0.0.1 at a free port and prints "PORT <n>" once ready. Every request is
appended to FILE as one JSON line: method, path, headers, the raw body, and for a JSON body the
member names of the body and of each message in the order they were sent. Answers with status N
(200 by default) and a small JSON body whose message status is "success" for 200, else "error".
With --hold N the answers to the first N requests are held once the request is in: the server
prints "HELD <n>" and answers with the status read as the next line of its input, optionally
followed by the message status ("200 error").
"""

import argparse
import json
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer


def member_order(body):
    """The body's member names and each message's member names, in the order sent."""
    def pairs(items):
        return {"__order__": [name for name, _ in items], **dict(items)}
    try:
        data = json.loads(body, object_pairs_hook=pairs)
    except ValueError:
        return None, None
    messages = data.get("Messages", []) if isinstance(data, dict) else []
    return data.get("__order__"), [m.get("__order__") for m in messages if isinstance(m, dict)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--hold", type=int, default=0)
    args = parser.parse_args()
    held = [0]

    class Handler(BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8", "replace")
            body_order, message_orders = member_order(body)
            with open(args.log, "a") as log:
                log.write(json.dumps({"method": "POST", "path": self.path,
                                      "headers": dict(self.headers.items()), "body": body,
                                      "body_order": body_order,
                                      "message_orders": message_orders}) + "\n")
            status = args.status
            message_status = None
            if held[0] < args.hold:
                held[0] += 1
                print("HELD %d" % held[0], flush=True)
                words = sys.stdin.readline().split()
                status = int(words[0]) if words else status
                message_status = words[1] if len(words) > 1 else None
            if message_status is None:
                message_status = "success" if status == 200 else "error"
            answer = json.dumps({"Messages": [{"Status": message_status}]})
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer.encode())

        def log_message(self, *a):
            pass

    server = HTTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
