#!/usr/bin/env python3
"""Starts and stops the engine tests' peers on 127.0.0.1 (a ctest fixture).

  peers.py start DIR VNC_SERVER   starts two libvncserver test servers (no password and
                                  password "pass1234") and the scripted server; writes
                                  DIR/ports.txt ("plain=N", "auth=N", "script=N").
  peers.py stop DIR               ends the processes it started (by their recorded ids).
Every peer also stops by itself after LIFETIME seconds.
"""
import os
import subprocess
import sys

# A backstop for servers a killed test run left behind: longer than a whole run may take (the
# stop fixture ends them), since the tests that use them may come last.
LIFETIME = 5400
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from peer_processes import free_port, record_pids, stop_recorded, wait_listening  # noqa: E402


def start(directory, server):
    stop(directory)
    os.makedirs(directory, exist_ok=True)
    ports, pids = {}, []
    for name, extra in (("plain", []), ("auth", ["--password", "pass1234"])):
        sub = os.path.join(directory, name)
        os.makedirs(sub, exist_ok=True)
        port = free_port()
        proc = subprocess.Popen([server, "--port", str(port), "--dir", sub, "--lifetime",
                                 str(LIFETIME)] + extra, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(sub, "server.err"), "w"))
        pids.append(proc.pid)
        ports[name] = port
    sub = os.path.join(directory, "script")
    os.makedirs(sub, exist_ok=True)
    port = free_port()
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "scripted_server.py"), "--port",
                             str(port), "--dir", sub, "--lifetime", str(LIFETIME)],
                            stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(sub, "server.err"), "w"))
    pids.append(proc.pid)
    ports["script"] = port
    record_pids(directory, pids)
    # The probe connections count as clients; the servers log and forget them.
    ok = all(wait_listening(p) for p in ports.values())
    with open(os.path.join(directory, "ports.txt"), "w") as f:
        for name, port in ports.items():
            f.write("%s=%d\n" % (name, port))
    return 0 if ok else 1


def stop(directory):
    return stop_recorded(directory)

if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "start":
        sys.exit(start(sys.argv[2], sys.argv[3]))
    if len(sys.argv) >= 3 and sys.argv[1] == "stop":
        sys.exit(stop(sys.argv[2]))
    print(__doc__)
    sys.exit(2)
