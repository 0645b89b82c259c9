#!/usr/bin/env python3
"""Starts and stops the viewer tests' peers on 127.0.0.1 (a ctest fixture).

  viewer_peers.py start DIR ENGINE_PEERS_PY ENGINE_SERVER DESKTOP_SERVER
      starts the engine's peers in DIR/engine (plain, auth with password "pass1234", the
      scripted server) and two desktop servers: "desktop" and "closing" (closes every client
      1.5 s after it connected); writes every port to DIR/ports.txt.
  viewer_peers.py stop DIR ENGINE_PEERS_PY
Every peer also stops by itself after LIFETIME seconds.
"""
import importlib.util
import os
import subprocess
import sys

# A backstop for servers a killed test run left behind: longer than a whole run may take (the
# stop fixture ends them), since the tests that use them may come last.
LIFETIME = 5400


def load_engine_peers(path):
    spec = importlib.util.spec_from_file_location("engine_peers", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def start(directory, engine_py, engine_server, desktop_server):
    engine = load_engine_peers(engine_py)
    stop(directory, engine_py)
    os.makedirs(directory, exist_ok=True)
    rc = engine.start(os.path.join(directory, "engine"), engine_server)
    with open(os.path.join(directory, "engine", "ports.txt")) as f:
        lines = [l.strip() for l in f if l.strip()]
    pids = []
    for name, extra in (("desktop", []), ("closing", ["--close-after-ms", "1500"])):
        port = engine.free_port()
        proc = subprocess.Popen([desktop_server, "--port", str(port), "--lifetime", str(LIFETIME)] + extra,
                                stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(directory, name + ".err"), "w"))
        pids.append(proc.pid)
        lines.append("%s=%d" % (name, port))
        if not engine.wait_listening(port):
            rc = 1
    with open(os.path.join(directory, "pids.txt"), "w") as f:
        f.write("\n".join(str(p) for p in pids) + "\n")
    with open(os.path.join(directory, "ports.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return rc


def stop(directory, engine_py):
    engine = load_engine_peers(engine_py)
    engine.stop(os.path.join(directory, "engine"))
    return engine.stop(directory)  # the same pid-file format


if __name__ == "__main__":
    if len(sys.argv) >= 6 and sys.argv[1] == "start":
        sys.exit(start(*sys.argv[2:6]))
    if len(sys.argv) >= 4 and sys.argv[1] == "stop":
        sys.exit(stop(sys.argv[2], sys.argv[3]))
    print(__doc__)
    sys.exit(2)
