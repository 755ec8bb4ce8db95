#!/usr/bin/env python3
"""The S3 peers of the cloud tests: moto (its own signature check off, one
request at a time through moto_serial.py) behind our verifying proxy
(s3_proxy.py), both on free ports of 127.0.0.1.

  s3_peers.py start <state-dir>   starts both, creates the bucket "zorvel-test"
                                  through moto, writes <state-dir>/s3.env
  s3_peers.py stop <state-dir>    stops both by the PIDs s3.env names

s3.env names the endpoint (the proxy), moto's own port, the bucket, the key
pair, the proxy's log file and the PIDs. moto and botocore/boto3 are the ones
of the python3 running this script.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

BUCKET = "zorvel-test"
ACCESS_KEY = "AKIDZORVELTEST"
SECRET_KEY = "zorvel/Test+Secret=Key0123456789abcdefghij"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, timeout=30.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def stop_pid(pid):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(100):
        try:
            os.kill(pid, 0)
            time.sleep(0.05)
        except ProcessLookupError:
            return
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)
    root = tempfile.mkdtemp(prefix="zm-s3-")
    moto_port = free_port()
    env = dict(os.environ, AWS_ACCESS_KEY_ID=ACCESS_KEY, AWS_SECRET_ACCESS_KEY=SECRET_KEY,
               AWS_DEFAULT_REGION="us-east-1")
    env.pop("INITIAL_NO_AUTH_ACTION_COUNT", None)
    serial = os.path.join(os.path.dirname(os.path.abspath(__file__)), "moto_serial.py")
    moto = subprocess.Popen([sys.executable, serial, "127.0.0.1", str(moto_port)], stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(root, "moto.log"), "w"), env=env, start_new_session=True)
    pids = [moto.pid]
    with open(os.path.join(root, "keys"), "w") as f:
        f.write("%s %s\n" % (ACCESS_KEY, SECRET_KEY))
    proxy_port = free_port()
    log = os.path.join(root, "proxy.log")
    proxy = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "s3_proxy.py"),
                              "serve", str(proxy_port), str(moto_port), os.path.join(root, "keys"), log],
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "proxy.err"), "w"),
                             start_new_session=True)
    pids.append(proxy.pid)
    with open(os.path.join(state, "s3.env"), "w") as f:
        f.write("root=%s\nendpoint=http://127.0.0.1:%d\nmoto=%d\nproxy=%d\nbucket=%s\naccess_key=%s\nsecret_key=%s\n"
                "proxy_log=%s\npids=%s\n" % (root, proxy_port, moto_port, proxy_port, BUCKET, ACCESS_KEY, SECRET_KEY,
                                             log, ",".join(map(str, pids))))
    if not wait_port(moto_port) or not wait_port(proxy_port):
        sys.stderr.write(open(os.path.join(root, "moto.log")).read())
        stop(state)
        return 1
    import boto3
    from botocore.config import Config
    s3 = boto3.client("s3", endpoint_url="http://127.0.0.1:%d" % moto_port, region_name="us-east-1",
                      aws_access_key_id=ACCESS_KEY, aws_secret_access_key=SECRET_KEY,
                      config=Config(s3={"addressing_style": "path"}))
    s3.create_bucket(Bucket=BUCKET)
    return 0


def stop(state):
    env = os.path.join(state, "s3.env")
    if not os.path.exists(env):
        return 0
    values = dict(line.strip().split("=", 1) for line in open(env) if "=" in line)
    for pid in values.get("pids", "").split(","):
        if pid.strip().isdigit():
            stop_pid(int(pid))
    os.remove(env)
    root = values.get("root", "")
    if root.startswith(os.path.join(tempfile.gettempdir(), "zm-s3-")):
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
