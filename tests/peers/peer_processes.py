"""What the test peers' start and stop scripts share: a free loopback port, waiting until a
server listens on it, and ending the servers a start recorded in DIR/pids.txt."""
import os
import signal
import socket
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_listening(port, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return True
        except OSError:
            time.sleep(0.1)
    return False


def record_pids(directory, pids):
    with open(os.path.join(directory, "pids.txt"), "w") as f:
        f.write("\n".join(str(p) for p in pids) + "\n")


def stop_recorded(directory):
    path = os.path.join(directory, "pids.txt")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        for line in f:
            try:
                os.kill(int(line), signal.SIGTERM)
            except (ValueError, OSError):
                pass
    os.remove(path)
    return 0
