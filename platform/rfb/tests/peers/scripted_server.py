#!/usr/bin/env python3
"""Scripted RFB server for the engine's tests: well-formed paths the real server cannot
offer (security type 16, protocol 3.3/3.7, a known cursor) and hostile input.

Listens on 127.0.0.1:PORT. Each connection runs the scenario named in DIR/scenario
(written by the test before it connects) and appends a line to DIR/script.log:
"<scenario> ok" when the client behaved as expected, "<scenario> bad: why" otherwise.
Stops by itself after --lifetime seconds.
"""
import argparse
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib

PASSWORD = b"pass1234"


def des_ecb(key, data):
    """DES with the host's openssl: an implementation independent of the engine's."""
    out = subprocess.run(
        ["openssl", "enc", "-des-ecb", "-nopad", "-K", key.hex(), "-provider", "legacy",
         "-provider", "default"], input=data, capture_output=True, check=True)
    return out.stdout


def vnc_response(password, challenge):
    key = bytes(int("{:08b}".format(b)[::-1], 2) for b in (password + b"\0" * 8)[:8])
    return des_ecb(key, challenge)


class Peer:
    def __init__(self, sock):
        self.s = sock
        self.s.settimeout(10)

    def send(self, data):
        self.s.sendall(data)

    def recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                raise EOFError("client closed")
            data += chunk
        return data

    def drain(self, seconds=10):
        """Reads whatever the client sends until it closes (or the time is up)."""
        self.s.settimeout(seconds)
        try:
            while self.s.recv(65536):
                pass
            return True
        except (socket.timeout, OSError):
            return False


def cap(code, vendor, name):
    return struct.pack(">I", code) + vendor + name


def server_init(w, h, name=b"scripted"):
    pf = struct.pack(">BBBBHHHBBB3x", 32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
    return struct.pack(">HH", w, h) + pf + struct.pack(">I", len(name)) + name


def rect(x, y, w, h, enc):
    return struct.pack(">HHHHi", x, y, w, h, enc)


def update(*rects):
    return struct.pack(">BxH", 0, len(rects)) + b"".join(rects)


def handshake38(p, types=(1,)):
    p.send(b"RFB 003.008\n")
    if p.recv(12) != b"RFB 003.008\n":
        raise RuntimeError("client did not answer 3.8")
    p.send(bytes([len(types)]) + bytes(types))
    return p.recv(1)[0]


def read_client_setup(p):
    """ClientInit was read by the caller; reads SetPixelFormat, SetEncodings and the first
    FramebufferUpdateRequest, returns the encodings."""
    msg = p.recv(20)
    if msg[0] != 0:
        raise RuntimeError("expected SetPixelFormat")
    head = p.recv(4)
    if head[0] != 2:
        raise RuntimeError("expected SetEncodings")
    n = struct.unpack(">H", head[2:4])[0]
    encs = struct.unpack(">%di" % n, p.recv(4 * n))
    req = p.recv(10)
    if req[0] != 3 or req[1] != 0:
        raise RuntimeError("expected a full update request")
    return encs


def plain_session(p, w=64, h=48):
    """3.8, security None, ServerInit; returns the client's encodings."""
    if handshake38(p) != 1:
        raise RuntimeError("client did not pick None")
    p.send(struct.pack(">I", 0))
    p.recv(1)
    p.send(server_init(w, h))
    return read_client_setup(p)


def raw_pixels(w, h, colour=0x336699):
    return struct.pack("<I", colour) * (w * h)


# ---- scenarios: each returns None when the client behaved, or a text saying why not ----

def sc_bad_version(p):
    p.send(b"RFB 004.000\n")
    p.drain()


def sc_garbage_version(p):
    p.send(b"HTTP/1.1 200\n")
    p.drain()


def sc_refused_38(p):
    handshake38_refuse(p, b"RFB 003.008\n")


def sc_refused_33(p):
    p.send(b"RFB 003.003\n")
    p.recv(12)
    reason = b"Too many security failures"
    p.send(struct.pack(">I", 0) + struct.pack(">I", len(reason)) + reason)
    p.drain()


def handshake38_refuse(p, version):
    p.send(version)
    p.recv(12)
    reason = b"Too many security failures"
    p.send(b"\0" + struct.pack(">I", len(reason)) + reason)
    p.drain()


def vnc_auth(p, result, reason=None):
    challenge = bytes(range(16))
    p.send(challenge)
    resp = p.recv(16)
    ok = resp == vnc_response(PASSWORD, challenge)
    if result == "check":
        if not ok:
            p.send(struct.pack(">I", 1) + struct.pack(">I", 14) + b"Wrong password")
            p.drain()
            return "wrong DES response"
        p.send(struct.pack(">I", 0))
        return None
    p.send(struct.pack(">I", 1) + struct.pack(">I", len(reason)) + reason)
    p.drain()


def sc_auth_fail_38(p):
    if handshake38(p, (2,)) != 2:
        return "client did not pick VNC authentication"
    vnc_auth(p, "fail", b"Authentication refused by script")


def sc_vncauth_33(p):
    p.send(b"RFB 003.003\n")
    if p.recv(12) != b"RFB 003.003\n":
        return "client did not answer 3.3"
    p.send(struct.pack(">I", 2))
    why = vnc_auth(p, "check")
    if why:
        return why
    p.recv(1)
    p.send(server_init(32, 16))
    read_client_setup(p)
    p.send(update(rect(0, 0, 32, 16, 0) + raw_pixels(32, 16)))
    p.drain()


def sc_none_37(p):
    p.send(b"RFB 003.007\n")
    if p.recv(12) != b"RFB 003.007\n":
        return "client did not answer 3.7"
    p.send(b"\x01\x01")
    if p.recv(1) != b"\x01":
        return "client did not pick None"
    # 3.7 sends no SecurityResult after None.
    p.recv(1)
    p.send(server_init(32, 16))
    read_client_setup(p)
    p.send(update(rect(0, 0, 32, 16, 0) + raw_pixels(32, 16)))
    p.drain()


def tight(p, auth):
    if handshake38(p, (16,)) != 16:
        return "client did not pick type 16"
    p.send(struct.pack(">I", 2) + cap(1, b"SICR", b"SCHANNEL") + cap(0, b"TGHT", b"NOTUNNEL"))
    if struct.unpack(">I", p.recv(4))[0] != 0:
        return "client did not pick NOTUNNEL"
    if auth == "vnc":
        p.send(struct.pack(">I", 2) + cap(130, b"TGHT", b"ULGNAUTH") + cap(2, b"STDV", b"VNCAUTH_"))
        if struct.unpack(">I", p.recv(4))[0] != 2:
            return "client did not pick VNCAUTH_"
        why = vnc_auth(p, "check")
        if why:
            return why
    else:
        p.send(struct.pack(">I", 1) + cap(1, b"STDV", b"NOAUTH__"))
        if struct.unpack(">I", p.recv(4))[0] != 1:
            return "client did not pick NOAUTH__"
        p.send(struct.pack(">I", 0))
    p.recv(1)
    p.send(server_init(32, 16) + struct.pack(">HHHH", 2, 1, 1, 0) +
           cap(252, b"TGHT", b"FTS_LSDT") + cap(253, b"TGHT", b"FTS_DNDT") +
           cap(132, b"TGHT", b"FTC_LSRQ") + cap(7, b"TGHT", b"TIGHT___"))
    read_client_setup(p)
    p.send(update(rect(0, 0, 32, 16, 0) + raw_pixels(32, 16)))
    p.drain()


def sc_tight_noauth(p):
    return tight(p, "none")


def sc_tight_vncauth(p):
    return tight(p, "vnc")


def sc_huge_desktop(p):
    handshake38(p)
    p.send(struct.pack(">I", 0))
    p.recv(1)
    p.send(server_init(65535, 65535))
    p.drain()


def hostile_update(payload, w=64, h=48):
    def run(p):
        plain_session(p, w, h)
        p.send(payload)
        p.drain()
    return run


def zrle_bomb():
    # 64x48 rectangle, but the stream inflates to 8 MB of run bytes.
    z = zlib.compressobj()
    data = z.compress(b"\x80" + b"\0\0\0" + b"\xff" * (8 << 20)) + z.flush(zlib.Z_SYNC_FLUSH)
    return update(rect(0, 0, 64, 48, 16) + struct.pack(">I", len(data)) + data)


def hextile_bad():
    # one 16x16 tile: background + 1 subrect at (10,10) of 8x8 -> past the tile's edge.
    return update(rect(0, 0, 16, 16, 5) + bytes([2 | 8]) + struct.pack("<I", 0x112233) +
                  bytes([1, (10 << 4) | 10, (7 << 4) | 7]))


def rre_bad():
    return update(rect(0, 0, 10, 10, 2) + struct.pack(">I", 1) + struct.pack("<I", 1) +
                  struct.pack("<I", 2) + struct.pack(">HHHH", 5, 5, 6, 1))


def truncated_handshake(p):
    p.send(b"RFB 003.008\n")
    p.recv(12)
    p.send(b"\x02\x02")  # claims two types, sends one, closes


def truncated_update(p):
    plain_session(p)
    p.send(update(rect(0, 0, 64, 48, 0)) + b"\0" * 100)
    p.s.shutdown(socket.SHUT_WR)
    p.drain()


def orderly_close(p):
    plain_session(p, 8, 8)
    p.send(update(rect(0, 0, 8, 8, 0) + raw_pixels(8, 8)))
    time.sleep(0.3)
    p.s.shutdown(socket.SHUT_WR)
    p.drain()


def cursor_session(p):
    """A 16x8 picture of one colour, a 3x2 cursor with hot spot (1,1) and mask 101/011,
    at pointer position (5,4), then bell and cut text."""
    encs = plain_session(p, 16, 8)
    if -239 not in encs or -232 not in encs:
        return "client did not ask for cursor updates"
    pix = [0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff]
    cursor = b"".join(struct.pack("<I", c) for c in pix) + bytes([0b10100000, 0b01100000])
    p.send(update(rect(0, 0, 16, 8, 0) + raw_pixels(16, 8, 0x101010),
                  rect(1, 1, 3, 2, -239) + cursor, rect(5, 4, 0, 0, -232)))
    p.send(b"\x02" + b"\x03\0\0\0" + struct.pack(">I", 6) + b"caf\xe9\nx")
    p.drain()


def silent(p):
    """Accepts and says nothing: the client must still be able to stop."""
    if p.drain(20):
        return None
    return "client did not close"


SCENARIOS = {
    "bad_version": sc_bad_version,
    "garbage_version": sc_garbage_version,
    "refused_38": sc_refused_38,
    "refused_33": sc_refused_33,
    "auth_fail_38": sc_auth_fail_38,
    "vncauth_33": sc_vncauth_33,
    "none_37": sc_none_37,
    "tight_noauth": sc_tight_noauth,
    "tight_vncauth": sc_tight_vncauth,
    "huge_desktop": sc_huge_desktop,
    "rect_outside": hostile_update(update(rect(60, 0, 10, 10, 0) + raw_pixels(10, 10))),
    "copyrect_outside": hostile_update(update(rect(0, 0, 10, 10, 1) + struct.pack(">HH", 60, 45))),
    "huge_cut_text": hostile_update(b"\x03\0\0\0" + struct.pack(">I", 0xFFFFFFF0) + b"abc"),
    "huge_zrle": hostile_update(update(rect(0, 0, 64, 48, 16) + struct.pack(">I", 0xFFFFFFFF) + b"x" * 100)),
    "zrle_bomb": hostile_update(zrle_bomb()),
    "zrle_garbage": hostile_update(update(rect(0, 0, 64, 48, 16) + struct.pack(">I", 8) + b"\xde\xad\xbe\xef" * 2)),
    "hextile_subrect": hostile_update(hextile_bad()),
    "rre_subrect": hostile_update(rre_bad()),
    "big_cursor": hostile_update(update(rect(0, 0, 1000, 1000, -239))),
    "unknown_encoding": hostile_update(update(rect(0, 0, 4, 4, 99))),
    "unknown_message": hostile_update(b"\xc8" + b"\0" * 20),
    "truncated_handshake": truncated_handshake,
    "truncated_update": truncated_update,
    "orderly_close": orderly_close,
    "cursor": cursor_session,
    "silent": silent,
}


def serve(conn, directory):
    try:
        with open(directory + "/scenario") as f:
            name = f.read().strip()
    except OSError:
        name = ""
    p = Peer(conn)
    try:
        why = SCENARIOS[name](p) if name in SCENARIOS else "unknown scenario"
    except Exception as e:  # the client went away early or answered wrongly
        why = "exception: %r" % (e,)
    finally:
        conn.close()
    with open(directory + "/script.log", "a") as f:
        f.write("%s %s\n" % (name, "ok" if why is None else "bad: " + why))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--dir", required=True)
    ap.add_argument("--lifetime", type=int, default=600)
    a = ap.parse_args()
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", a.port))
    srv.listen(8)
    srv.settimeout(1)
    end = time.time() + a.lifetime
    while time.time() < end:
        try:
            conn, _ = srv.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(conn, a.dir), daemon=True).start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
