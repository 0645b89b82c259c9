#!/usr/bin/env python3
"""Scripted RFB server for the engine's tests: well-formed paths the real server cannot
offer (security type 16, protocol 3.3/3.7, a known cursor) and hostile input.

Listens on 127.0.0.1:PORT. Each connection runs the scenario named in DIR/scenario
(written by the test before it connects) and appends a line to DIR/script.log:
"<scenario> ok" when the client behaved as expected, "<scenario> bad: why" otherwise.
Stops by itself after --lifetime seconds.
"""
import argparse
import os
import socket
import struct
import subprocess
import sys
import threading
import time
import zlib

PASSWORD = b"pass1234"
DIRECTORY = "."  # set from --dir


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


# ---- Tight (7) ----

def compact(n):
    """Tight's compact length: 7 bits a byte, low bits first, at most three bytes."""
    out = bytes([(n & 0x7F) | (0x80 if n > 0x7F else 0)])
    if n > 0x7F:
        out += bytes([((n >> 7) & 0x7F) | (0x80 if n > 0x3FFF else 0)])
        if n > 0x3FFF:
            out += bytes([(n >> 14) & 0xFF])
    return out


def tpix(rgb):
    return bytes([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255])


class TightStreams:
    def __init__(self):
        self.z = [zlib.compressobj() for _ in range(4)]

    def reset(self, i):
        self.z[i] = zlib.compressobj()

    def data(self, i, raw):
        if len(raw) < 12:
            return raw
        c = self.z[i].compress(raw) + self.z[i].flush(zlib.Z_SYNC_FLUSH)
        return compact(len(c)) + c


def gradient_residues(pixels, w, h):
    out = bytearray()
    comp = lambda v, k: (v >> (16 - 8 * k)) & 255
    for y in range(h):
        for x in range(w):
            for k in range(3):
                left = comp(pixels[y * w + x - 1], k) if x else 0
                up = comp(pixels[(y - 1) * w + x], k) if y else 0
                upleft = comp(pixels[(y - 1) * w + x - 1], k) if x and y else 0
                pred = min(max(left + up - upleft, 0), 255)
                out.append((comp(pixels[y * w + x], k) - pred) & 255)
    return bytes(out)


def tight_forms(directory):
    """Every Tight form on a 64x48 picture; the expected picture goes to tight.raw."""
    W, H = 64, 48
    pic = [0] * (W * H)
    zs = TightStreams()
    rects = []

    def put(x, y, w, h, pixels):
        for j in range(h):
            for i in range(w):
                pic[(y + j) * W + x + i] = pixels[j * w + i]

    def noise(w, h, seed):
        state, out = seed, []
        for _ in range(w * h):
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            out.append((state >> 8) & 0xFFFFFF)
        return out

    # fill
    rects.append(rect(0, 0, W, H, 7) + b"\x80" + tpix(0x203040))
    put(0, 0, W, H, [0x203040] * (W * H))
    # copy filter, implicit, stream 0
    px = noise(16, 16, 1)
    rects.append(rect(0, 0, 16, 16, 7) + b"\x00" + zs.data(0, b"".join(tpix(c) for c in px)))
    put(0, 0, 16, 16, px)
    # copy filter named, stream 1
    px = noise(12, 10, 2)
    rects.append(rect(50, 38, 12, 10, 7) + b"\x50\x00" + zs.data(1, b"".join(tpix(c) for c in px)))
    put(50, 38, 12, 10, px)
    # two-colour palette, stream 2: one bit a pixel, rows padded to bytes
    pal = [0xff0000, 0x00ff00]
    idx = [((x * 7 + y * 3) >> 2) & 1 for y in range(10) for x in range(20)]
    bits = bytearray()
    for y in range(10):
        for bx in range(0, 20, 8):
            b = 0
            for i in range(8):
                if bx + i < 20:
                    b |= idx[y * 20 + bx + i] << (7 - i)
            bits.append(b)
    rects.append(rect(16, 0, 20, 10, 7) + b"\x60\x01\x01" + b"".join(tpix(c) for c in pal) +
                 zs.data(2, bytes(bits)))
    put(16, 0, 20, 10, [pal[i] for i in idx])
    # five-colour palette, stream 3: one byte a pixel
    pal = [0x000000, 0xffffff, 0x123456, 0xabcdef, 0x808000]
    idx = [(x + 2 * y) % 5 for y in range(16) for x in range(28)]
    rects.append(rect(36, 0, 28, 16, 7) + b"\x70\x01\x04" + b"".join(tpix(c) for c in pal) +
                 zs.data(3, bytes(idx)))
    put(36, 0, 28, 16, [pal[i] for i in idx])
    # gradient, stream 0 continued
    px = [((x * 6) << 16) | ((y * 8) << 8) | ((x * y + 40) & 255) for y in range(32) for x in range(40)]
    px[5 * 40 + 7] = 0xffffff  # a step the prediction misses
    rects.append(rect(0, 16, 40, 32, 7) + b"\x40\x02" + zs.data(0, gradient_residues(px, 40, 32)))
    put(0, 16, 40, 32, px)
    # data under 12 bytes comes uncompressed
    pal = [0x0000ff, 0xffff00]
    rects.append(rect(40, 16, 4, 2, 7) + b"\x60\x01\x01" + b"".join(tpix(c) for c in pal) +
                 bytes([0b10100000, 0b01010000]))
    put(40, 16, 4, 2, [pal[1], pal[0], pal[1], pal[0], pal[0], pal[1], pal[0], pal[1]])
    # stream 1 reset: the next data starts a new zlib stream
    zs.reset(1)
    px = noise(20, 20, 3)
    rects.append(rect(44, 16, 20, 20, 7) + b"\x52\x00" + zs.data(1, b"".join(tpix(c) for c in px)))
    put(44, 16, 20, 20, px)
    # stream 0 once more
    px = noise(10, 12, 4)
    rects.append(rect(40, 36, 10, 12, 7) + b"\x00" + zs.data(0, b"".join(tpix(c) for c in px)))
    put(40, 36, 10, 12, px)

    with open(directory + "/tight.raw.tmp", "wb") as f:
        f.write(struct.pack("<III", 0, W, H) + b"".join(struct.pack("<I", c) for c in pic))
    os.replace(directory + "/tight.raw.tmp", directory + "/tight.raw")
    return update(*rects)


def sc_tight_forms(p):
    encs = plain_session(p, 64, 48)
    if encs[0] != 7:
        return "client did not prefer Tight"
    p.send(tight_forms(DIRECTORY))
    p.drain()


def split_pieces(directory):
    """Raw, Hextile and ZRLE on a 64x48 picture; the expected picture goes to split.raw."""
    W, H = 64, 48
    state = [7]

    def noise():
        state[0] = (state[0] * 1103515245 + 12345) & 0xFFFFFFFF
        return (state[0] >> 8) & 0xFFFFFF

    pic = [noise() if (x // 4 + y // 3) % 3 else 0x204060 for y in range(H) for x in range(W)]
    at = lambda x, y: pic[y * W + x]
    wire = lambda c: struct.pack("<I", c | 0xAA000000)  # padding bits set
    cpix = lambda c: struct.pack("<I", c)[:3]
    rects = [rect(0, 0, W, 16, 0) + b"".join(wire(at(x, y)) for y in range(16) for x in range(W))]
    # Hextile: raw tiles and background + coloured one-pixel-high subrectangles in turn
    data = bytearray()
    for n, tx in enumerate(range(0, W, 16)):
        if n % 2 == 0:
            data += b"\x01" + b"".join(wire(at(tx + x, 16 + y)) for y in range(16) for x in range(16))
            continue
        subs = [(x, y) for y in range(16) for x in range(16) if at(tx + x, 16 + y) != 0x204060]
        subs = subs[:255]
        for y in range(16):
            for x in range(16):
                if (x, y) not in subs:
                    pic[(16 + y) * W + tx + x] = 0x204060
        data += bytes([2 | 8 | 16]) + wire(0x204060) + bytes([len(subs)])
        for x, y in subs:
            data += wire(at(tx + x, 16 + y)) + bytes([(x << 4) | y, 0])
    rects.append(rect(0, 16, W, 16, 5) + bytes(data))
    # ZRLE: a raw tile, then a plain run-length tile whose runs cross rows
    z = zlib.compressobj()
    tiles = b"\x00" + b"".join(cpix(at(x, 32 + y)) for y in range(8) for x in range(W))
    data = z.compress(tiles) + z.flush(zlib.Z_SYNC_FLUSH)
    rects.append(rect(0, 32, W, 8, 16) + struct.pack(">I", len(data)) + data)
    runs = b"\x80"
    for i in range(0, W * 8, 40):
        n, c = min(40, W * 8 - i), 0x10000 * i % 0xFFFFFF
        runs += cpix(c) + bytes([n - 1])
        for k in range(i, i + n):
            pic[(40 + k // W) * W + k % W] = c
    data = z.compress(runs) + z.flush(zlib.Z_SYNC_FLUSH)
    rects.append(rect(0, 40, W, 8, 16) + struct.pack(">I", len(data)) + data)
    with open(directory + "/split.raw.tmp", "wb") as f:
        f.write(struct.pack("<III", 0, W, H) + b"".join(struct.pack("<I", c) for c in pic))
    os.replace(directory + "/split.raw.tmp", directory + "/split.raw")
    return update(*rects)


def sc_split_pieces(p):
    plain_session(p, 64, 48)
    # Pieces of an odd size, each in its own segment: pixels and tiles break across reads.
    p.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    data = split_pieces(DIRECTORY)
    for i in range(0, len(data), 61):
        p.send(data[i:i + 61])
        time.sleep(0.002)
    p.drain()


def tight_rect(payload, w=8, h=8):
    return update(rect(0, 0, w, h, 7) + payload)


def jpeg_of(w, h):
    """A real JPEG from the host's ImageMagick."""
    out = subprocess.run(["convert", "-size", "%dx%d" % (w, h), "xc:#336699", "jpeg:-"],
                         capture_output=True, check=True)
    return out.stdout


def tight_jpeg_wrong_size(p):
    plain_session(p)
    data = jpeg_of(16, 8)
    p.send(tight_rect(b"\x90" + compact(len(data)) + data))
    p.drain()


def tight_overflow():
    z = zlib.compressobj()
    data = z.compress(b"\0" * 300) + z.flush(zlib.Z_SYNC_FLUSH)
    return tight_rect(b"\x00" + compact(len(data)) + data)


def tight_short():
    z = zlib.compressobj()
    data = z.compress(b"\0" * 100) + z.flush(zlib.Z_SYNC_FLUSH)
    return tight_rect(b"\x00" + compact(len(data)) + data)


def tight_palette_index():
    z = zlib.compressobj()
    data = z.compress(bytes([0, 1, 2] * 5 + [7]) + b"\0" * 48) + z.flush(zlib.Z_SYNC_FLUSH)
    return tight_rect(b"\x40\x01\x02" + tpix(1) + tpix(2) + tpix(3) + compact(len(data)) + data)


def resize_twice():
    return update(rect(0, 0, 100, 100, -223), rect(0, 0, 1, 1, 0) + raw_pixels(1, 1),
                  rect(0, 0, 120, 100, -223), rect(0, 0, 1, 1, 0) + raw_pixels(1, 1))


# ---- floods: bounded counts, the client must stay bounded too ----

def update_flood(p):
    """300000 one-pixel updates, reading what the client sends back slowly (about 100 KB/s,
    a third of the update requests an unmerged client would send)."""
    p.s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    plain_session(p, 64, 48)
    done = threading.Event()

    def slow_reader():
        while not done.is_set():
            try:
                if not p.s.recv(1024):
                    return
            except OSError:
                return
            time.sleep(0.01)

    threading.Thread(target=slow_reader, daemon=True).start()
    one = update(rect(1, 1, 1, 1, 0) + raw_pixels(1, 1, 0x00ff00))
    p.s.settimeout(60)
    try:
        for _ in range(30):
            p.send(one * 10000)
        p.send(b"\x02")  # a bell marks the end
    finally:
        done.set()
    p.drain(30)


def event_flood(p):
    """200000 bells and 300 cut texts of 60000 bytes."""
    plain_session(p, 64, 48)
    p.s.settimeout(60)
    text = b"\x03\0\0\0" + struct.pack(">I", 60000)
    for i in range(300):
        p.send(b"\x02" * 666 + text + bytes([65 + i % 26]) * 60000)
    p.send(b"\x02" * 200)
    p.drain(30)


def resize_flood(p):
    """65535 desktop sizes (2048x2048 and 2047x2048) in one update, then a bell."""
    plain_session(p, 64, 48)
    p.s.settimeout(60)
    rects = [rect(0, 0, 2048 - (i & 1), 2048, -223) for i in range(65535)]
    p.send(struct.pack(">BxH", 0, 65535) + b"".join(rects))
    p.send(b"\x02")
    p.drain(30)


def huge_resize(p):
    """One resize to 8192x8192 (two pictures of 256 MB), then a bell; the connection stays."""
    plain_session(p, 64, 48)
    p.send(update(rect(0, 0, 8192, 8192, -223)) + b"\x02")
    p.drain(30)


def huge_resizes(p):
    """Ten updates that resize to 8192x8192 and 8192x8190 in turn, then a bell."""
    plain_session(p, 64, 48)
    for i in range(10):
        p.send(update(rect(0, 0, 8192, 8192 - 2 * (i & 1), -223)))
    p.send(b"\x02")
    p.drain(60)


def costly_rects(p):
    """A 4096x4096 desktop and one update of 65535 full-screen Tight fills (14 bytes each)."""
    plain_session(p, 4096, 4096)
    p.s.settimeout(60)
    fill = rect(0, 0, 4096, 4096, 7) + b"\x80" + tpix(0x112233)
    p.send(struct.pack(">BxH", 0, 65535) + fill * 65535)
    p.drain(30)


def zero_gradient(w, h):
    """A whole-picture Tight gradient of zero residues (all black) as one zlib piece."""
    z = zlib.compressobj(9)
    zeros = bytes(1 << 20)
    left = w * h * 3
    out = []
    while left > 0:
        n = min(left, len(zeros))
        out.append(z.compress(zeros[:n]))
        left -= n
    out.append(z.flush(zlib.Z_SYNC_FLUSH))
    return b"".join(out)


def costly_gradients(p):
    """An 8192x8192 desktop and one update of 12 whole-picture gradients (about 200 KB each)."""
    plain_session(p, 8192, 8192)
    p.s.settimeout(60)
    data = zero_gradient(8192, 8192)
    # Each one resets stream 0 (bit 0): the data is a new zlib stream every time.
    one = rect(0, 0, 8192, 8192, 7) + b"\x41\x02" + compact(len(data)) + data
    p.send(struct.pack(">BxH", 0, 12) + one * 12)
    p.drain(30)


# ---- a handshake that stalls ----

def stall_after_version(p):
    p.send(b"RFB 003.008\n")
    p.recv(12)
    p.drain(20)


def stall_in_server_init(p):
    handshake38(p)
    p.send(struct.pack(">I", 0))
    p.recv(1)
    p.send(server_init(64, 48)[:10])
    p.drain(20)


def drip_version(p):
    for b in b"RFB 003.008\n":
        p.send(bytes([b]))
        time.sleep(0.3)
    p.drain(20)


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
    "tight_forms": sc_tight_forms,
    "split_pieces": sc_split_pieces,
    "tight_bad_filter": hostile_update(tight_rect(b"\x40\x03" + b"\0" * 200)),
    "tight_palette_index": hostile_update(tight_palette_index()),
    "tight_zlib_garbage": hostile_update(tight_rect(b"\x00" + compact(8) + b"\xde\xad\xbe\xef" * 2)),
    "tight_zlib_overflow": hostile_update(tight_overflow()),
    "tight_zlib_short": hostile_update(tight_short()),
    "tight_jpeg_garbage": hostile_update(tight_rect(b"\x90" + compact(100) + b"\xff\xd8" + b"\x5a" * 98)),
    "tight_jpeg_wrong_size": tight_jpeg_wrong_size,
    "tight_length_cap": hostile_update(tight_rect(b"\x00" + compact(4194303) + b"x" * 100)),
    "tight_jpeg_length_cap": hostile_update(tight_rect(b"\x90" + compact(4194303) + b"x" * 100)),
    "tight_bad_compression": hostile_update(tight_rect(b"\xa0" + b"\0" * 100)),
    "tight_rect_outside": hostile_update(update(rect(60, 40, 8, 8, 7) + b"\x80" + tpix(0))),
    "resize_twice": hostile_update(resize_twice()),
    "update_flood": update_flood,
    "event_flood": event_flood,
    "resize_flood": resize_flood,
    "huge_resize": huge_resize,
    "huge_resizes": huge_resizes,
    "costly_rects": costly_rects,
    "costly_gradients": costly_gradients,
    "stall_after_version": stall_after_version,
    "stall_in_server_init": stall_in_server_init,
    "drip_version": drip_version,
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
    global DIRECTORY
    DIRECTORY = a.dir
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
