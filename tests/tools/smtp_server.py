#!/usr/bin/env python3
"""Loopback SMTP server for the mail tests (aiosmtpd).

  smtp_server.py certs DIR
      Makes a test CA and server certificates in DIR with openssl:
      ca.pem, server.pem/server.key (127.0.0.1 and localhost, signed by the CA),
      otherhost.pem/otherhost.key (only mail.example.invalid, signed by the CA),
      otherca.pem, othercert.pem/othercert.key (127.0.0.1, signed by another CA).

  smtp_server.py serve --mode starttls|implicit|plain --outdir DIR [options]
      Listens on 127.0.0.1 at a free port and prints "PORT <n>" once ready.
      starttls: STARTTLS offered and required before MAIL and AUTH;
      implicit: TLS from the first byte; plain: no TLS at all (AUTH offered in clear).
      --cert/--key   the server's certificate (starttls, implicit)
      --user/--password   the account that AUTH accepts (authentication is then required)
      --reject-auth  every AUTH gets 535
      --size-limit N  messages over N bytes get 552
      --hold N       the answer to the end of each of the first N messages is held: the server
                     prints "HELD <n>" and answers with the next line read from its input
                     ("250 OK", "554 Refused"; "close" closes the connection instead of
                     answering); a message not taken so is not recorded
      Each received message is written to DIR/NNN.eml; DIR/events.jsonl gets one line per
      event: {"event": "auth", "mechanism": ..., "tls": ..., "ok": ...} and
      {"event": "mail", "from": ..., "rcpt": [...], "tls": ..., "file": ..., "headers": {...},
      "structure": ["0 multipart/mixed", "1 multipart/alternative", ...], "parts": [...]}
      with the decoded header values and each leaf part's type, charset, Content-ID, file name
      and content (text decoded, pictures as Base64).
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import logging
import os
import ssl
import subprocess
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def run_openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# Elliptic-curve keys: made in a millisecond, where an RSA key of 2048 bits takes the better part
# of a second and each run makes five.
KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]


def make_certs(folder):
    os.makedirs(folder, exist_ok=True)

    def ca(name, subject):
        run_openssl("req", "-x509", *KEY, "-nodes", "-days", "2",
                    "-keyout", name + ".key", "-out", name + ".pem", "-subj", subject,
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)

    def leaf(name, ca_name, san):
        run_openssl("req", *KEY, "-nodes", "-keyout", name + ".key",
                    "-out", name + ".csr", "-subj", "/CN=" + name, cwd=folder)
        with open(os.path.join(folder, name + ".ext"), "w") as ext:
            ext.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\n" % san)
        run_openssl("x509", "-req", "-in", name + ".csr", "-CA", ca_name + ".pem",
                    "-CAkey", ca_name + ".key", "-CAcreateserial", "-days", "2",
                    "-out", name + ".pem", "-extfile", name + ".ext", cwd=folder)

    ca("ca", "/CN=Quorvel Test CA")
    ca("otherca", "/CN=Another Test CA")
    leaf("server", "ca", "IP:127.0.0.1,DNS:localhost")
    leaf("otherhost", "ca", "DNS:mail.example.invalid")
    leaf("othercert", "otherca", "IP:127.0.0.1,DNS:localhost")


def describe(raw):
    """The decoded headers, the MIME tree and the leaf parts of a message."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    headers = {name: str(message[name]) for name in
               ("Subject", "From", "To", "Cc", "Bcc", "Reply-To", "Date", "Message-ID",
                "MIME-Version") if message[name] is not None}
    structure, parts = [], []

    def walk(part, depth):
        structure.append("%d %s" % (depth, part.get_content_type()))
        if part.is_multipart():
            for child in part.iter_parts():
                walk(child, depth + 1)
            return
        leaf = {"type": part.get_content_type(), "charset": part.get_content_charset(),
                "content_id": part["Content-ID"], "filename": part.get_filename()}
        if part.get_content_maintype() == "text":
            leaf["text"] = part.get_content()
        else:
            leaf["base64"] = base64.b64encode(part.get_content()).decode()
        parts.append(leaf)

    walk(message, 0)
    return {"headers": headers, "structure": structure, "parts": parts,
            "raw_header_lines": raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace").split("\r\n")}


class Recorder:
    def __init__(self, outdir, implicit, hold=0):
        self.outdir = outdir
        self.implicit = implicit
        self.count = 0
        self.hold = hold
        self.held = 0
        os.makedirs(outdir, exist_ok=True)

    def event(self, record):
        with open(os.path.join(self.outdir, "events.jsonl"), "a") as f:
            f.write(json.dumps(record) + "\n")

    async def handle_DATA(self, server, session, envelope):
        answer = "250 OK"
        if self.held < self.hold:
            # The whole message is in: the answer waits for the test's word.
            self.held += 1
            print("HELD %d" % self.held, flush=True)
            line = await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
            answer = line.strip() or "250 OK"
            if answer == "close":
                server.transport.close()
                return "421 Closing"
            if not answer.startswith("2"):
                return answer
        self.count += 1
        name = "%03d.eml" % self.count
        with open(os.path.join(self.outdir, name), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        record = {"event": "mail", "from": envelope.mail_from,
                  "rcpt": list(envelope.rcpt_tos), "tls": session.ssl is not None or self.implicit,
                  "file": name}
        record.update(describe(envelope.original_content or envelope.content))
        self.event(record)
        return answer


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    certs = sub.add_parser("certs")
    certs.add_argument("dir")
    serve = sub.add_parser("serve")
    serve.add_argument("--mode", choices=["starttls", "implicit", "plain"], required=True)
    serve.add_argument("--outdir", required=True)
    serve.add_argument("--cert")
    serve.add_argument("--key")
    serve.add_argument("--user")
    serve.add_argument("--password")
    serve.add_argument("--reject-auth", action="store_true")
    serve.add_argument("--size-limit", type=int, default=0)
    serve.add_argument("--hold", type=int, default=0)
    args = parser.parse_args()

    if args.command == "certs":
        make_certs(args.dir)
        return

    # The hostile servers are meant to be insecure: no warnings about it on the test's output.
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    recorder = Recorder(args.outdir, args.mode == "implicit", args.hold)
    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (not args.reject_auth and isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == (args.user or "")
              and auth_data.password.decode() == (args.password or ""))
        recorder.event({"event": "auth", "mechanism": mechanism,
                        "tls": session.ssl is not None or recorder.implicit, "ok": ok})
        return AuthResult(success=ok, handled=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    def factory():
        return SMTP(recorder,
                    hostname="mail.test",
                    data_size_limit=args.size_limit or None,
                    tls_context=context if args.mode == "starttls" else None,
                    require_starttls=args.mode == "starttls",
                    auth_require_tls=args.mode == "starttls",
                    auth_required=bool(args.user) or args.reject_auth,
                    authenticator=authenticator,
                    loop=loop)

    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0,
        ssl=context if args.mode == "implicit" else None))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
