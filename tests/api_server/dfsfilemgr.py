"""dfsfilemgr: the dump file service of the test API server.

Default replies when no script matches "/dfsfilemgr" (scripts are taken first, in order):
  uploadDfsFile   signed POST, body = one shard of at most 10240 bytes. The first shard
                  (shard_num 1, no "id") opens a file and gets a new id; each later shard must
                  carry that id and the next number. Reply {"code": false, "id": ID}.
  updateDumpInfo  signed GET. When "id" names a file whose shards all arrived, "file_size" and
                  "file_md5" (upper-case hex) must match the joined shards. Reply {"code": false}.
Anything else gets {"code": true, "msg": WHY}; the request stays in the log either way.
"""
import hashlib

SHARD_SIZE = 10240


class DfsState:
    def __init__(self):
        self.files = {}  # id -> {"name", "count", "shards": [bytes, ...]}
        self.next_id = 1


def _params(pairs):
    out = {}
    for name, value in pairs:
        out.setdefault(name.decode("utf-8", "replace"), value.decode("utf-8", "replace"))
    return out


def _number(text):
    return int(text) if text.isdigit() else -1


def reply(dfs, method, pairs, body):
    """(status, JSON value) for one request to /dfsfilemgr; the caller holds the state lock."""
    params = _params(pairs)
    action = params.get("action", "")
    if action == "uploadDfsFile":
        return 200, _upload(dfs, method, params, body)
    if action == "updateDumpInfo":
        return 200, _register(dfs, method, params)
    return 200, {"code": True, "msg": "unknown action"}


def _fail(why):
    return {"code": True, "msg": why}


def _upload(dfs, method, params, body):
    if method != "POST":
        return _fail("upload needs POST")
    count, num = _number(params.get("shard_count", "")), _number(params.get("shard_num", ""))
    if count < 1 or num < 1 or num > count:
        return _fail("bad shard numbers")
    if not body or len(body) > SHARD_SIZE or (num < count and len(body) != SHARD_SIZE):
        return _fail("bad shard length %d" % len(body))
    if not params.get("file_name") or params.get("classify_id") != "0":
        return _fail("bad file fields")
    file_id = params.get("id")
    if num == 1:
        if file_id is not None:
            return _fail("first shard carries an id")
        file_id = "dfs-%d" % dfs.next_id
        dfs.next_id += 1
        dfs.files[file_id] = {"name": params["file_name"], "count": count, "shards": [body]}
        return {"code": False, "id": file_id}
    entry = dfs.files.get(file_id)
    if entry is None:
        return _fail("unknown id")
    if entry["count"] != count or len(entry["shards"]) != num - 1:
        return _fail("shard out of order")
    entry["shards"].append(body)
    return {"code": False, "id": file_id}


def _register(dfs, method, params):
    if method != "GET":
        return _fail("registration needs GET")
    entry = dfs.files.get(params.get("id", ""))
    if entry is not None and len(entry["shards"]) == entry["count"]:
        data = b"".join(entry["shards"])
        if params.get("file_size") != str(len(data)):
            return _fail("file_size differs")
        if params.get("file_md5") != hashlib.md5(data).hexdigest().upper():
            return _fail("file_md5 differs")
    return {"code": False}
