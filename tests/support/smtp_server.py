#!/usr/bin/python3
"""A real SMTP server for the tests (aiosmtpd): accepts mail for any
recipient, requires a login when started with --user/--password, and stores
each message as a file in a Maildir ("new" folder) together with the account
that authenticated. Every login attempt is noted in auth.jsonl (the login and
whether the password was right; never the password). Every connection taken
and every connection ended is noted in sessions.jsonl, so that a test can
tell when the server has done with what it was sent. A session that greets
with the name "sonda.invalid" is a test's own probe and is marked so in the
notes. With --tls-cert and
--tls-key it offers STARTTLS and takes logins only inside TLS, or with
--implicit-tls speaks TLS from the start. Prints READY when it listens.

It can also behave like a slow or broken server:
  --bytes-per-second N   reads at most N bytes a second (a slow line)
  --reply-delay-ms N     waits N milliseconds before each reply
  --drop-first-after N   cuts the first connection that has sent more than N bytes
  --stall-after N        stops reading a connection after N bytes and never answers again
  --mute                 accepts connections and never answers (not even the greeting)
  --silent-after-data    takes the whole message and never answers it
  --data-size-limit N    takes messages of at most N bytes (offered as EHLO SIZE; 552 above it)
  --refuse-rcpt ADDR     refuses that recipient with 550 (repeatable)

    smtp_server.py --port N --maildir DIR [--user U --password P]
                   [--tls-cert CERT --tls-key KEY [--implicit-tls]] [behaviour options]
"""
import argparse
import asyncio
import json
import mailbox
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# The name a test's own probe greets with.
PROBE_HOST = "sonda.invalid"

# Large enough for attachments of 25 MB in base64 (aiosmtpd's own limit is 32 MiB).
DATA_SIZE_LIMIT = 100_000_000


class Behaviour:
    def __init__(self, args):
        self.bytes_per_second = args.bytes_per_second
        self.reply_delay = args.reply_delay_ms / 1000.0
        self.drop_first_after = args.drop_first_after
        self.stall_after = args.stall_after
        self.mute = args.mute
        self.silent_after_data = args.silent_after_data
        self.dropped = False  # the first connection over drop_first_after was cut
        self.sessions = os.path.join(args.maildir, "sessions.jsonl")

    def note(self, event):
        with open(self.sessions, "a", encoding="utf-8") as f:
            f.write(json.dumps({"event": event}) + "\n")


class SlowSMTP(SMTP):
    """aiosmtpd's server with the behaviour asked for on the command line."""

    def __init__(self, handler, behaviour, **kwargs):
        super().__init__(handler, **kwargs)
        self.behaviour = behaviour
        self.received = 0
        self.started = None
        self.stalled = False

    def connection_made(self, transport):
        self.behaviour.note("open")
        super().connection_made(transport)

    def connection_lost(self, exc):
        super().connection_lost(exc)
        self.behaviour.note("closed")

    def data_received(self, data):
        b = self.behaviour
        if self.stalled:
            self.transport.pause_reading()
            return
        self.received += len(data)
        if b.drop_first_after is not None and not b.dropped and self.received > b.drop_first_after:
            b.dropped = True
            self.transport.abort()
            return
        if b.stall_after is not None and self.received > b.stall_after:
            # Nothing more is read or answered; the client's data piles up unread.
            self.stalled = True
            self.transport.pause_reading()
            return
        super().data_received(data)
        if b.bytes_per_second:
            now = self.loop.time()
            if self.started is None:
                self.started = now
            due = self.started + self.received / b.bytes_per_second
            if due > now:
                self.transport.pause_reading()
                self.loop.call_later(due - now, self._resume)

    def _resume(self):
        if self.transport is not None and not self.transport.is_closing() and not self.stalled:
            self.transport.resume_reading()

    async def push(self, status):
        if self.behaviour.mute:
            await asyncio.Event().wait()  # until the connection ends
        if self.behaviour.reply_delay:
            await asyncio.sleep(self.behaviour.reply_delay)
        await super().push(status)


class SlowController(Controller):
    def __init__(self, handler, behaviour, **kwargs):
        self.behaviour = behaviour
        super().__init__(handler, **kwargs)

    def factory(self):
        return SlowSMTP(self.handler, self.behaviour, **self.SMTP_kwargs)


class Store:
    def __init__(self, maildir, silent_after_data=False, refused=()):
        self.silent_after_data = silent_after_data
        self.refused = {r.lower() for r in refused}
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(maildir, sub), exist_ok=True)
        self.box = mailbox.Maildir(maildir, create=True)
        self.log = os.path.join(maildir, "envelopes.jsonl")

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refused:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown in virtual mailbox table" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.silent_after_data:
            await asyncio.Event().wait()  # until the connection ends
        self.box.add(envelope.content)
        login = None
        if session.auth_data is not None and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        with open(self.log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos, "login": login,
                                "probe": session.host_name == PROBE_HOST}) + "\n")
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
    p.add_argument("--bytes-per-second", type=int, default=0)
    p.add_argument("--reply-delay-ms", type=int, default=0)
    p.add_argument("--drop-first-after", type=int)
    p.add_argument("--stall-after", type=int)
    p.add_argument("--mute", action="store_true")
    p.add_argument("--silent-after-data", action="store_true")
    p.add_argument("--data-size-limit", type=int, default=0)
    p.add_argument("--refuse-rcpt", action="append", default=[])
    a = p.parse_args()

    attempts = os.path.join(a.maildir, "auth.jsonl")
    kwargs = {"data_size_limit": a.data_size_limit or DATA_SIZE_LIMIT}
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
                                    "tls": session.ssl is not None or a.implicit_tls,
                                    "probe": session.host_name == PROBE_HOST}) + "\n")
            # A refusal is answered (535) by aiosmtpd itself.
            return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
        # With TLS from the start the whole session is inside TLS (aiosmtpd only
        # counts STARTTLS for auth_require_tls).
        kwargs.update(authenticator=authenticator, auth_required=True,
                      auth_require_tls=tls is not None and not a.implicit_tls)
    if tls is not None and a.implicit_tls:
        kwargs["ssl_context"] = tls
    elif tls is not None:
        kwargs.update(tls_context=tls, require_starttls=True)

    controller = SlowController(Store(a.maildir, a.silent_after_data, a.refuse_rcpt), Behaviour(a), hostname="127.0.0.1",
                                port=a.port, **kwargs)
    controller.start()
    print("READY", flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    done.wait()
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
