#!/usr/bin/env python3
"""Checks of the test API server's dump file service (dfsfilemgr.py) on its own."""
import hashlib
import unittest

import dfsfilemgr


def pairs(**params):
    return [(k.encode(), v.encode()) for k, v in params.items()]


def shard(dfs, num, count, body, file_id=None, method="POST"):
    params = dict(action="uploadDfsFile", classify_id="0", file_name="a.dmp",
                  shard_count=str(count), shard_num=str(num))
    if file_id is not None:
        params["id"] = file_id
    return dfsfilemgr.reply(dfs, method, pairs(**params), body)[1]


class DfsFileMgrTest(unittest.TestCase):
    def test_upload_in_order_then_register(self):
        dfs = dfsfilemgr.DfsState()
        data = bytes(range(256)) * 90  # 23040 bytes: 10240 + 10240 + 2560
        first = shard(dfs, 1, 3, data[:10240])
        self.assertEqual(first, {"code": False, "id": "dfs-1"})
        self.assertFalse(shard(dfs, 2, 3, data[10240:20480], "dfs-1")["code"])
        self.assertFalse(shard(dfs, 3, 3, data[20480:], "dfs-1")["code"])
        md5 = hashlib.md5(data).hexdigest().upper()
        register = dict(action="updateDumpInfo", id="dfs-1", file_size=str(len(data)))
        ok = dfsfilemgr.reply(dfs, "GET", pairs(file_md5=md5, **register), b"")[1]
        self.assertEqual(ok, {"code": False})
        for wrong in (md5.lower(), md5[:-1] + "0", ""):
            self.assertTrue(dfsfilemgr.reply(dfs, "GET", pairs(file_md5=wrong, **register),
                                             b"")[1]["code"], wrong)
        bad_size = dict(register, file_size=str(len(data) - 1))
        self.assertTrue(dfsfilemgr.reply(dfs, "GET", pairs(file_md5=md5, **bad_size), b"")[1]["code"])
        self.assertTrue(dfsfilemgr.reply(dfs, "POST", pairs(file_md5=md5, **register), b"")[1]["code"])

    def test_protocol_faults_are_refused(self):
        dfs = dfsfilemgr.DfsState()
        full = b"x" * 10240
        self.assertTrue(shard(dfs, 1, 2, full, method="GET")["code"])
        self.assertTrue(shard(dfs, 1, 2, b"")["code"])
        self.assertTrue(shard(dfs, 1, 2, full + b"x")["code"])
        self.assertTrue(shard(dfs, 1, 2, b"short")["code"])          # not the last: full size
        self.assertTrue(shard(dfs, 1, 2, full, "dfs-9")["code"])     # first shard with an id
        self.assertTrue(shard(dfs, 3, 2, full)["code"])
        self.assertEqual(shard(dfs, 1, 3, full)["id"], "dfs-1")
        self.assertTrue(shard(dfs, 2, 3, full)["code"])              # no id
        self.assertTrue(shard(dfs, 2, 3, full, "dfs-2")["code"])     # unknown id
        self.assertTrue(shard(dfs, 3, 3, b"end", "dfs-1")["code"])   # skips shard 2
        self.assertFalse(shard(dfs, 2, 3, full, "dfs-1")["code"])
        self.assertTrue(dfsfilemgr.reply(dfs, "GET", pairs(action="other"), b"")[1]["code"])


if __name__ == "__main__":
    unittest.main()
