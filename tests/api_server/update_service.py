"""Update service section of the test API server: parameter-set checks for the updater's
signed requests and generated replies for checkUpdate, the update description and
checksysdetails. Scripts (/_script) still take precedence over everything here.

Control: POST /_update with an object (replaces the previous one; /_reset clears it):
  "release":     {"version", "isupdate", "updatetype", "remark", "code" (0), "package": a
                  served /_file path (its size and CRC-32 become "filesize"/"file_crc32" and
                  its address "url"), "filename"}
  "description": [{"name": FullPathName, "path": a served /_file path, "md5": optional
                  override, "size": optional override}]  -> /update_tst/updatedesc.xml
  "sysdetails":  true/false -> "code" of the checksysdetails reply
"""
import hashlib
import re
import zlib
from xml.sax.saxutils import quoteattr

COMMON = {"format", "version", "accessKeyId", "signMethod", "signVersion", "signNonce",
          "timeStamp", "reqId", "taskTimeOut", "signature"}
REPORT = {"action", "type", "cpu_id", "current_version", "user_id", "remark", "result",
          "new_version", "machine_id"}
EXPECTED = {
    ("/updatemgr", "checkUpdate"): COMMON | {"action", "userid", "machineid", "cpuid",
                                             "classifyid", "ver", "status"},
    ("/statistics", "install"): COMMON | REPORT,
    ("/statistics", "update"): COMMON | REPORT,
    ("/statistics", "abnormal"): COMMON | REPORT,
    ("/statistics", "uninstall"): COMMON | REPORT,
    ("/statistics", "sysdetails"): COMMON | {"action", "type", "cpu_id", "soft_version",
                                             "arch_type", "sys_version", "bits", "cpu", "mem",
                                             "disk"},
    ("/statistics", "checksysdetails"): COMMON | {"action", "type", "cpu_id"},
}
FIXED = {"format": "json", "version": "2014-05-15", "signMethod": "HMAC-SHA1",
         "signVersion": "1.0", "taskTimeOut": "30"}
REQ_ID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
TIME_STAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")


def check_params(path, pairs):
    """"ok", "" (not an update service request) or a text naming what is wrong."""
    params = {}
    duplicates = set()
    for name, value in pairs:
        name = name.decode("utf-8", "replace")
        if name in params:
            duplicates.add(name)
        params[name] = value.decode("utf-8", "replace")
    expected = EXPECTED.get((path, params.get("action")))
    if expected is None:
        return "" if path not in ("/updatemgr", "/statistics") else "unknown action"
    problems = []
    missing = sorted(expected - params.keys())
    extra = sorted(params.keys() - expected)
    if missing:
        problems.append("missing: " + ",".join(missing))
    if extra:
        problems.append("extra: " + ",".join(extra))
    if duplicates:
        problems.append("duplicate: " + ",".join(sorted(duplicates)))
    for name, value in FIXED.items():
        if params.get(name) != value:
            problems.append("%s=%r" % (name, params.get(name)))
    if not REQ_ID.match(params.get("reqId", "")):
        problems.append("reqId")
    if not TIME_STAMP.match(params.get("timeStamp", "")):
        problems.append("timeStamp")
    return "; ".join(problems) or "ok"


def _action(pairs):
    for name, value in pairs:
        if name == b"action":
            return value.decode("utf-8", "replace")
    return None


def default_reply(state, path, pairs, port):
    """(status, body, headers) generated from the /_update settings, or None."""
    update = getattr(state, "update", None) or {}
    base = "http://127.0.0.1:%d" % port
    if path == "/updatemgr" and _action(pairs) == "checkUpdate" and "release" in update:
        release = update["release"]
        data = {k: release[k] for k in ("version", "isupdate", "updatetype", "remark")
                if k in release}
        package = release.get("package")
        if package in state.files:
            content = state.files[package]
            data["url"] = base + package
            data["filename"] = release.get("filename", package.rsplit("/", 1)[-1])
            data["filesize"] = str(len(content))
            data["file_crc32"] = str(zlib.crc32(content) & 0xFFFFFFFF)
        body = {"code": release.get("code", 0), "data": data}
        return 200, _json(body), None
    if path == "/update_tst/updatedesc.xml" and "description" in update:
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<update>"]
        for item in update["description"]:
            content = state.files.get(item.get("path"), b"")
            md5 = item.get("md5", hashlib.md5(content).hexdigest())
            size = item.get("size", len(content))
            lines.append("  <file FullPathName=%s MD5=%s DownUrl=%s Size=%s/>" % (
                quoteattr(item["name"]), quoteattr(md5), quoteattr(base + item.get("path", "")),
                quoteattr(str(size))))
        lines.append("</update>")
        return 200, "\n".join(lines).encode("utf-8"), {"Content-Type": "text/xml"}
    if path == "/statistics" and _action(pairs) == "checksysdetails" and "sysdetails" in update:
        return 200, _json({"code": bool(update["sysdetails"]), "data": {}}), None
    return None


def _json(value):
    import json
    return json.dumps(value, ensure_ascii=False).encode("utf-8")
