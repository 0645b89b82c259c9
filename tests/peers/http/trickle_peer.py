#!/usr/bin/env python3
"""HTTP peers on 127.0.0.1 that take a request and answer it one byte at a time (a ctest fixture).

  trickle_peer.py start DIR [EVERY_MS]   starts two servers and writes DIR/ports.txt:
      head=N     the reply head never ends: "HTTP/1.1 200 OK\\r\\nX-Pad: " then one "a" per tick
      body=N     a whole head (Content-Length: 100000), then one body byte per tick
      first=N    the reply itself, from its first byte, one byte per tick (a head of 200 that
                 never ends)
      chunked=N  a chunked head, then chunks of one byte, each of their bytes one per tick
  trickle_peer.py stop DIR               ends the servers it started (by their recorded ids).
Each request read appends its server's name as a line to DIR/requests.log.
Each connection is served on its own thread; every byte goes out EVERY_MS (2000) apart, so no
single read ever waits long enough for a receive time-out. Each connection's trickle stops after
TRICKLE_SECONDS, every server after LIFETIME seconds.
"""
import os
import socket
import subprocess
import sys
import threading
import time

# A backstop for servers a killed test run left behind: longer than a whole run may take (the
# stop fixture ends them), since the tests that use them may come last.
LIFETIME = 5400
TRICKLE_SECONDS = 90
HERE = os.path.abspath(__file__)
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
from peer_processes import free_port, record_pids, stop_recorded, wait_listening  # noqa: E402


def read_request(conn):
    """Reads the request head and a body of its Content-Length; False when the peer went."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return False
        data += chunk
        if len(data) > 1 << 20:
            return False
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or b"0")
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return False
        rest += chunk
    return True


LOG_LOCK = threading.Lock()


def serve_connection(conn, mode, every, directory):
    try:
        conn.settimeout(60)
        if not read_request(conn):
            return
        with LOG_LOCK:
            with open(os.path.join(directory, "requests.log"), "a") as log:
                log.write(mode + "\n")
        if mode == "head":
            conn.sendall(b"HTTP/1.1 200 OK\r\nX-Pad: ")
            pattern = b"a"
        elif mode == "body":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Content-Length: 100000\r\n\r\n")
            pattern = b"a"
        elif mode == "first":
            pattern = b"HTTP/1.1 200 OK\r\nX-Pad: " + b"a" * 100000
        else:
            conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
            pattern = b"1\r\na\r\n" * 20000
        end = time.time() + TRICKLE_SECONDS
        sent = 0
        while time.time() < end:
            time.sleep(every)
            conn.sendall(pattern[sent % len(pattern):sent % len(pattern) + 1])
            sent += 1
    except OSError:
        pass
    finally:
        conn.close()


def serve(mode, port, every, directory):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    listener.settimeout(1)
    end = time.time() + LIFETIME
    while time.time() < end:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve_connection, args=(conn, mode, every, directory),
                         daemon=True).start()


def start(directory, every_ms):
    stop(directory)
    os.makedirs(directory, exist_ok=True)
    if os.path.exists(os.path.join(directory, "requests.log")):
        os.remove(os.path.join(directory, "requests.log"))
    lines, pids = [], []
    for mode in ("head", "body", "first", "chunked"):
        port = free_port()
        proc = subprocess.Popen([sys.executable, HERE, "serve", mode, str(port), str(every_ms), directory],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pids.append(proc.pid)
        if not wait_listening(port):
            print("trickle peer %s did not start" % mode, file=sys.stderr)
            return 1
        lines.append("%s=%d" % (mode, port))
    record_pids(directory, pids)
    with open(os.path.join(directory, "ports.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


def stop(directory):
    return stop_recorded(directory)

def main(argv):
    if len(argv) >= 3 and argv[1] == "start":
        return start(argv[2], int(argv[3]) if len(argv) > 3 else 2000)
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    if len(argv) == 6 and argv[1] == "serve":
        serve(argv[2], int(argv[3]), int(argv[4]) / 1000.0, argv[5])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
