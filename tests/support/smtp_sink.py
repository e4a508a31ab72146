"""A local SMTP server for tests: STARTTLS with a throwaway certificate,
authentication that records the login, and every accepted message written as
one JSON file (envelope, decoded headers and decoded body).

Run by tests/support/smtp_sink.cpp; prints "READY <port>" once listening and
ends when its standard input closes or on SIGTERM.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import signal
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-addext", "basicConstraints=critical,CA:TRUE"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Sink:
    def __init__(self, out, refuse):
        self.out = out
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse == "recipients":
            return "550 5.1.1 Destinatario rechazado"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.refuse == "data":
            return "554 5.6.0 Mensaje rechazado"
        raw = envelope.original_content or envelope.content
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": list(envelope.rcpt_tos),
            "tls": session.ssl is not None,
            "auth_login": (session.login_data or b"").decode("utf-8", "replace") if session.authenticated else None,
            "raw": base64.b64encode(raw).decode("ascii"),
        }
        try:
            msg = email.message_from_bytes(raw, policy=email.policy.default)
            record["headers"] = [[k, str(v)] for k, v in msg.items()]
            record["body"] = msg.get_content() if not msg.is_multipart() else ""
        except Exception as e:  # a message the parser cannot read is still kept
            record["headers"] = []
            record["body"] = ""
            record["parse_error"] = str(e)
        self.count += 1
        name = os.path.join(self.out, "msg-%04d.json" % self.count)
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(name + ".tmp", name)
        return "250 OK"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        if user and (auth_data.login.decode() != user or auth_data.password.decode() != password):
            return AuthResult(success=False, handled=False)
        return AuthResult(success=True, auth_data=auth_data)
    return check


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("--folder", required=True)
    p.add_argument("--no-tls", action="store_true")
    p.add_argument("--refuse", choices=["nothing", "recipients", "data"], default="nothing")
    p.add_argument("--user", default="")
    p.add_argument("--password-env", default="")
    a = p.parse_args()
    password = os.environ.get(a.password_env, "") if a.password_env else ""

    out = os.path.join(a.folder, "messages")
    os.makedirs(out, exist_ok=True)
    context = None
    if not a.no_tls:
        cert, key = make_certificate(a.folder)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)

    handler = Sink(out, a.refuse)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, hostname="sink.localhost", tls_context=context,
                     require_starttls=context is not None, authenticator=authenticator(a.user, password),
                     auth_require_tls=True, timeout=60),
        host="127.0.0.1", port=0)
    port = server.sockets[0].getsockname()[1]
    print("READY %d" % port, flush=True)

    done = loop.create_future()
    loop.add_signal_handler(signal.SIGTERM, lambda: done.done() or done.set_result(None))
    loop.add_reader(sys.stdin.fileno(),
                    lambda: (os.read(sys.stdin.fileno(), 4096) or done.done() or done.set_result(None)))
    await done
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    asyncio.run(main())
