#!/usr/bin/python3
"""A real SMTP server for the tests (aiosmtpd): accepts mail for any
recipient, requires a login when started with --user/--password, and stores
each message as a file in a Maildir ("new" folder) together with the account
that authenticated. Every login attempt is noted in auth.jsonl (the login and
whether the password was right; never the password). With --tls-cert and
--tls-key it offers STARTTLS and takes logins only inside TLS, or with
--implicit-tls speaks TLS from the start. Prints READY when it listens.

    smtp_server.py --port N --maildir DIR [--user U --password P]
                   [--tls-cert CERT --tls-key KEY [--implicit-tls]]
"""
import argparse
import json
import mailbox
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Store:
    def __init__(self, maildir):
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(maildir, sub), exist_ok=True)
        self.box = mailbox.Maildir(maildir, create=True)
        self.log = os.path.join(maildir, "envelopes.jsonl")

    async def handle_DATA(self, server, session, envelope):
        self.box.add(envelope.content)
        login = None
        if session.auth_data is not None and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos, "login": login}) + "\n")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--maildir", required=True)
    p.add_argument("--user")
    p.add_argument("--password")
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    p.add_argument("--implicit-tls", action="store_true")
    a = p.parse_args()

    attempts = os.path.join(a.maildir, "auth.jsonl")
    kwargs = {}
    tls = None
    if a.tls_cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(a.tls_cert, a.tls_key)
    if a.user is not None:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword)
                  and auth_data.login.decode() == a.user
                  and auth_data.password.decode() == (a.password or ""))
            login = auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else None
            with open(attempts, "a", encoding="utf-8") as f:
                f.write(json.dumps({"mechanism": mechanism, "login": login, "ok": ok,
                                    "tls": session.ssl is not None or a.implicit_tls}) + "\n")
            return AuthResult(success=ok, auth_data=auth_data if ok else None)
        # With TLS from the start the whole session is inside TLS (aiosmtpd only
        # counts STARTTLS for auth_require_tls).
        kwargs = dict(authenticator=authenticator, auth_required=True,
                      auth_require_tls=tls is not None and not a.implicit_tls)
    if tls is not None and a.implicit_tls:
        kwargs["ssl_context"] = tls
    elif tls is not None:
        kwargs.update(tls_context=tls, require_starttls=True)

    controller = Controller(Store(a.maildir), hostname="127.0.0.1", port=a.port, **kwargs)
    controller.start()
    print("READY", flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    done.wait()
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
