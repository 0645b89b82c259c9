#!/usr/bin/env python3
"""Checks of the test API server itself, against the running fixture (port file given)."""
import base64
import http.client
import json
import subprocess
import sys
import time
import unittest
import urllib.parse

PORT = 0
SECRET = ""


def request(method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
    conn.request(method, path, body=body, headers=headers or {})
    reply = conn.getresponse()
    try:
        data = reply.read()
    except http.client.IncompleteRead as cut:
        data = ("cut", cut.partial)
    conn.close()
    return reply, data


def control(path, value=b""):
    body = value if isinstance(value, bytes) else json.dumps(value).encode()
    reply, _ = request("POST", path, body)
    assert reply.status == 200, path


def openssl_signature(text):
    digest = subprocess.run(["openssl", "dgst", "-sha1", "-hmac", SECRET + "&", "-binary"],
                            input=text.encode(), capture_output=True, check=True).stdout
    return base64.b64encode(digest).decode()


class ApiServerTest(unittest.TestCase):
    def setUp(self):
        control("/_reset")

    def test_signatures(self):
        good = urllib.parse.quote(openssl_signature("GET&%2F&a%3D1%26b%3Dx%2520y"), safe="")
        cases = [("good", "/statistics?a=1&b=x%20y&signature=" + good, 200, "ok"),
                 ("bad", "/statistics?a=1&b=x%20y&signature=AAAA", 403, "bad"),
                 ("value changed", "/statistics?a=2&b=x%20y&signature=" + good, 403, "bad"),
                 ("missing", "/updatemgr?a=1", 403, "none"),
                 ("unsigned plain path", "/update_tst/updatedesc.xml", 404, "none")]
        for label, path, status, verdict in cases:
            reply, _ = request("GET", path)
            self.assertEqual(reply.status, status, label)
        log = json.loads(request("GET", "/_log")[1])
        self.assertEqual([e["signature"] for e in log], [c[3] for c in cases])
        self.assertEqual(log[0]["params"], [["a", "1"], ["b", "x y"],
                                            ["signature", urllib.parse.unquote(good)]])

    def test_ranges(self):
        control("/_file?path=/files/d.bin", bytes(range(100)))
        cases = [("none", None, 200, bytes(range(100)), None),
                 ("closed", "bytes=10-19", 206, bytes(range(10, 20)), "bytes 10-19/100"),
                 ("open", "bytes=90-", 206, bytes(range(90, 100)), "bytes 90-99/100"),
                 ("suffix", "bytes=-5", 206, bytes(range(95, 100)), "bytes 95-99/100"),
                 ("end past size", "bytes=98-500", 206, bytes([98, 99]), "bytes 98-99/100"),
                 ("start past size", "bytes=100-", 416, b"", "bytes */100")]
        for label, wanted, status, data, content_range in cases:
            reply, body = request("GET", "/files/d.bin", headers={"Range": wanted} if wanted else {})
            self.assertEqual(reply.status, status, label)
            self.assertEqual(body, data, label)
            self.assertEqual(reply.getheader("Content-Length"), str(len(data)), label)
            self.assertEqual(reply.getheader("Content-Range"), content_range, label)

    def test_faults(self):
        data = bytes(range(200))
        control("/_file?path=/files/f.bin", data)
        control("/_faults", {"ignore_range": True})
        reply, body = request("GET", "/files/f.bin", headers={"Range": "bytes=10-"})
        self.assertEqual((reply.status, body), (200, data))
        control("/_faults", {"omit_length": True})
        reply, body = request("GET", "/files/f.bin")
        self.assertIsNone(reply.getheader("Content-Length"))
        self.assertEqual(body, data)
        control("/_faults", {"cut_short": True})
        reply, body = request("GET", "/files/f.bin")
        self.assertEqual(reply.getheader("Content-Length"), "200")
        self.assertEqual(body, ("cut", data[:100]))
        control("/_faults", {"wrong_bytes": True})
        reply, body = request("GET", "/files/f.bin")
        self.assertEqual(len(body), 200)
        self.assertNotEqual(body, data)

    def test_scripts_in_order_and_counted(self):
        control("/_script", [{"path": "/s", "status": 201, "body": "one", "times": 2},
                             {"path": "/s", "status": 500, "body": {"code": True}}])
        results = [request("POST", "/s", b"x") for _ in range(4)]
        self.assertEqual([r.status for r, _ in results], [201, 201, 500, 404])
        self.assertEqual(results[2][1], b'{"code": true}')
        log = json.loads(request("GET", "/_log")[1])
        self.assertEqual([e["seq"] for e in log], [1, 2, 3, 4])
        self.assertEqual(log[0]["body"], "x")

    def test_stall_after_headers(self):
        control("/_script", {"path": "/stall", "body": "late", "stall_ms": 1500})
        conn = http.client.HTTPConnection("127.0.0.1", PORT, timeout=10)
        conn.request("GET", "/stall")
        started = time.monotonic()
        reply = conn.getresponse()
        headers_after = time.monotonic() - started
        body = reply.read()
        body_after = time.monotonic() - started
        conn.close()
        self.assertEqual((reply.status, body), (200, b"late"))
        self.assertLess(headers_after, 1.0)
        self.assertGreaterEqual(body_after, 1.4)


if __name__ == "__main__":
    with open(sys.argv.pop(1)) as f:
        PORT = int(f.read())
    SECRET = sys.argv.pop(1)
    unittest.main(verbosity=2)
