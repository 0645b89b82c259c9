#!/usr/bin/env python3
"""Test API server: a local stand-in for the web API, on 127.0.0.1 only.

  api_server.py start --state-dir DIR --secret S [--lifetime SEC]   start in the background
  api_server.py stop  --state-dir DIR                               stop it
  api_server.py serve --state-dir DIR --secret S [--lifetime SEC]   run in the foreground

See README.md for the control paths (/_log, /_script, /_file, /_faults, /_reset, /_quit).
"""
import argparse
import base64
import hashlib
import hmac
import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import update_service  # update service section (updatemgr, statistics, updatedesc.xml)
import dfsfilemgr  # the dump file service's default replies (dfsfilemgr.py)

SIGNED_PATHS = ("/updatemgr", "/statistics", "/dfsfilemgr")
MAX_BODY = 64 * 1024 * 1024
MAX_DELAY_MS = 60000
MAX_LOG = 10000
UNRESERVED = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~")


def sign_encode(data: bytes) -> str:
    return "".join(chr(b) if b in UNRESERVED else "%%%02X" % b for b in data)


def parse_query(query: str):
    """(name, value) byte pairs of a raw query, percent-decoded ("+" stays "+")."""
    pairs = []
    for piece in query.split("&") if query else []:
        name, _, value = piece.partition("=")
        pairs.append((urllib.parse.unquote_to_bytes(name), urllib.parse.unquote_to_bytes(value)))
    return pairs


def expected_signature(pairs, secret: str) -> str:
    canonical = "&".join(sign_encode(n) + "=" + sign_encode(v)
                         for n, v in sorted(p for p in pairs if p[0] != b"signature"))
    to_sign = "GET&%2F&" + sign_encode(canonical.encode())
    digest = hmac.new((secret + "&").encode(), to_sign.encode(), hashlib.sha1).digest()
    return base64.b64encode(digest).decode()


class State:
    def __init__(self, secret):
        self.secret = secret
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.log = []
        self.scripts = []  # dicts: path, method, status, headers, body, delay_ms, times
        self.files = {}    # path -> bytes
        self.faults = {}
        self.seq = 0
        self.update = {}  # update service section: see update_service.py
        self.dfs = dfsfilemgr.DfsState()  # dfsfilemgr: files being uploaded


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QuentaTestApi/1"

    def log_message(self, fmt, *args):  # quiet: the request log is the record
        pass

    def do_GET(self):
        self.handle_any()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_GET

    # ---- plumbing ----
    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            self.close_connection = True
            return None
        return self.rfile.read(length) if length else b""

    def reply(self, status, body=b"", headers=None, length=True, send_bytes=None, stall_ms=0):
        self.send_response(status)
        headers = dict(headers or {})
        headers.setdefault("Content-Type", "application/json; charset=utf-8")
        for name, value in headers.items():
            for one in value if isinstance(value, list) else [value]:
                self.send_header(name, one)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if stall_ms:  # the headers are out; the body waits
            self.wfile.flush()
            time.sleep(min(int(stall_ms), MAX_DELAY_MS) / 1000.0)
        if self.command != "HEAD":
            self.wfile.write(body if send_bytes is None else send_bytes)
        if send_bytes is not None:
            self.close_connection = True

    def reply_json(self, status, value):
        self.reply(status, json.dumps(value).encode())

    # ---- requests ----
    def handle_any(self):
        state = self.server.state
        body = self.read_body()
        if body is None:
            return self.reply_json(413, {"code": True, "msg": "body too large"})
        path, _, query = self.path.partition("?")
        if path.startswith("/_"):
            return self.control(state, path, query, body)

        pairs = parse_query(query)
        sent = [v for n, v in pairs if n == b"signature"]
        if sent:
            good = hmac.compare_digest(sent[0].decode("latin-1"),
                                       expected_signature(pairs, state.secret))
            signature = "ok" if good else "bad"
        else:
            signature = "none"
        with state.lock:
            state.seq += 1
            entry = {
                "seq": state.seq, "method": self.command, "path": path, "query": query,
                "params": [[n.decode("utf-8", "replace"), v.decode("utf-8", "replace")]
                           for n, v in pairs],
                "headers": {k: v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
                "body_b64": base64.b64encode(body).decode(),
                "client_port": self.client_address[1], "signature": signature,
                "param_check": update_service.check_params(path, pairs),
            }
            if len(state.log) < MAX_LOG:
                state.log.append(entry)
            script = self.take_script(state, path)
            file_bytes = state.files.get(path)
            faults = dict(state.faults)
            generated = update_service.default_reply(state, path, pairs,
                                                     self.server.server_address[1])

        if signature == "bad" or (signature == "none" and path.startswith(SIGNED_PATHS)):
            return self.reply_json(403, {"code": True, "msg": "bad signature"})
        if script is not None:
            time.sleep(min(int(script.get("delay_ms", 0)), MAX_DELAY_MS) / 1000.0)
            if "body_b64" in script:
                data = base64.b64decode(script["body_b64"])
            elif isinstance(script.get("body"), str):
                data = script["body"].encode()
            else:
                data = json.dumps(script.get("body", {"code": False})).encode()
            return self.reply(int(script.get("status", 200)), data, script.get("headers"),
                              length=not script.get("omit_length", False),
                              stall_ms=script.get("stall_ms", 0))
        if file_bytes is not None:
            return self.serve_file(file_bytes, faults)
        if generated is not None:
            return self.reply(generated[0], generated[1], generated[2])
        if path == "/dfsfilemgr":  # dfsfilemgr: uploads and registrations (dfsfilemgr.py)
            with state.lock:
                status, value = dfsfilemgr.reply(state.dfs, self.command, pairs, body)
            return self.reply_json(status, value)
        if path.startswith(SIGNED_PATHS):
            return self.reply_json(200, {"code": False})
        return self.reply_json(404, {"code": True, "msg": "not found"})

    @staticmethod
    def take_script(state, path):
        for script in state.scripts:
            if script.get("path") == path:
                times = int(script.get("times", 1))
                if times == 1:
                    state.scripts.remove(script)
                elif times > 1:
                    script["times"] = times - 1
                return script
        return None

    def serve_file(self, data, faults):
        total = len(data)
        status, start, end = 200, 0, total - 1
        headers = {"Content-Type": "application/octet-stream", "Accept-Ranges": "bytes"}
        wanted = self.headers.get("Range")
        if wanted and not faults.get("ignore_range"):
            spec = wanted.strip()
            try:
                if not spec.startswith("bytes=") or "," in spec:
                    raise ValueError
                first, _, last = spec[6:].partition("-")
                if first:
                    start = int(first)
                    end = min(int(last), total - 1) if last else total - 1
                else:
                    start, end = max(total - int(last), 0), total - 1
                if start > end or start >= total:
                    raise ValueError
            except ValueError:
                return self.reply(416, b"", {"Content-Range": "bytes */%d" % total})
            status = 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, total)
        body = data[start:end + 1]
        if faults.get("wrong_bytes"):
            body = bytes(b ^ 0x5A for b in body)
        if faults.get("cut_short"):
            # Promise the whole length, deliver half, then drop the connection.
            return self.reply(status, body, headers, send_bytes=body[:len(body) // 2])
        self.reply(status, body, headers, length=not faults.get("omit_length"))

    def control(self, state, path, query, body):
        try:
            with_json = ("/_script", "/_faults", "/_update")
            value = json.loads(body) if body and path in with_json else None
        except ValueError:
            return self.reply_json(400, {"code": True, "msg": "bad json"})
        with state.lock:
            if path == "/_log":
                return self.reply_json(200, state.log)
            if path == "/_reset":
                state.reset()
            elif path == "/_script":
                state.scripts.extend(value if isinstance(value, list) else [value])
            elif path == "/_faults":
                state.faults = value or {}
            elif path == "/_update":
                state.update = value or {}
            elif path == "/_file":
                name = urllib.parse.parse_qs(query).get("path", [""])[0]
                if not name.startswith("/") or name.startswith("/_"):
                    return self.reply_json(400, {"code": True, "msg": "bad path"})
                state.files[name] = body
            elif path == "/_quit":
                threading.Thread(target=self.server.shutdown, daemon=True).start()
            else:
                return self.reply_json(404, {"code": True, "msg": "unknown control"})
        self.reply_json(200, {"code": False})


def serve(args):
    os.makedirs(args.state_dir, exist_ok=True)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(args.secret)
    port_file = os.path.join(args.state_dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    # Self-stopping: never outlives its lifetime, whatever happens to the test run.
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        if os.path.exists(port_file):
            os.remove(port_file)


def post_quit(state_dir):
    try:
        with open(os.path.join(state_dir, "port")) as f:
            port = int(f.read().strip())
        urllib.request.urlopen(urllib.request.Request(
            "http://127.0.0.1:%d/_quit" % port, data=b"", method="POST"), timeout=3).read()
    except http.client.HTTPException:
        return True  # the server went down while answering: it did take the quit
    except (OSError, ValueError):
        return False
    return True


def start(args):
    os.makedirs(args.state_dir, exist_ok=True)
    post_quit(args.state_dir)  # a server left over from an aborted run
    port_file = os.path.join(args.state_dir, "port")
    deadline = time.time() + 5
    while os.path.exists(port_file) and time.time() < deadline:
        time.sleep(0.1)
    if os.path.exists(port_file):
        os.remove(port_file)
    log = open(os.path.join(args.state_dir, "server.log"), "ab")
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve",
                      "--state-dir", args.state_dir, "--secret", args.secret,
                      "--lifetime", str(args.lifetime)],
                     stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    deadline = time.time() + 10
    while time.time() < deadline:
        if os.path.exists(port_file):
            print("test API server on port", open(port_file).read())
            return 0
        time.sleep(0.05)
    print("test API server did not start", file=sys.stderr)
    return 1


def stop(args):
    port_file = os.path.join(args.state_dir, "port")
    if not post_quit(args.state_dir):
        return 0
    deadline = time.time() + 5
    while os.path.exists(port_file) and time.time() < deadline:
        time.sleep(0.05)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("start", "stop", "serve"))
    parser.add_argument("--state-dir", required=True)
    parser.add_argument("--secret", default="")
    parser.add_argument("--lifetime", type=float, default=900)
    args = parser.parse_args()
    return {"start": start, "stop": stop, "serve": serve}[args.command](args) or 0


if __name__ == "__main__":
    sys.exit(main())
