#!/usr/bin/env python3
"""The WebDAV peers of the cloud tests: Apache httpd with mod_dav in three
flavours (mtime-size ETags, digest ETags, TLS with a self-signed
certificate) and our fault proxy in front of the first.

  webdav_peers.py start <state-dir>   writes <state-dir>/peers.env and starts
  webdav_peers.py stop <state-dir>    stops every process named in its PID files

Each server runs from a directory under /tmp (the www-data workers must
enter it); peers.env names the ports, the user and the password.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

MODULES = ["mpm_event", "authn_core", "authz_core", "auth_basic", "authn_file", "authz_user", "dav", "dav_fs",
           "headers", "mime", "dir", "alias", "setenvif", "ssl", "socache_shmcb"]
USER = "zm"
PASSWORD = "p@ss w0rd"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.05)
    return False


def write_env(state, values):
    with open(os.path.join(state, "peers.env.new"), "w") as f:
        f.write("".join("%s=%s\n" % item for item in values.items()))
    os.replace(os.path.join(state, "peers.env.new"), os.path.join(state, "peers.env"))


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)  # what a crashed earlier run may have left
    # Under /tmp, not the build tree: the www-data workers must enter every
    # parent directory, and a checkout under /root is closed to them.
    root = tempfile.mkdtemp(prefix="zm-webdav-")
    os.chmod(root, 0o755)
    # Named at once, so that the cleanup finds whatever starts below even
    # when a later step fails.
    write_env(state, {"root": root})
    ports = {"plain": free_port(), "digest": free_port(), "tls": free_port()}
    for name in ("plain", "digest", "tls", "lock"):
        path = os.path.join(root, name)
        os.makedirs(path)
        os.chmod(path, 0o777)
    subprocess.run(["htpasswd", "-b", "-m", "-c", os.path.join(root, "htpasswd"), USER, PASSWORD], check=True,
                   capture_output=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-keyout", os.path.join(root, "key.pem"), "-out",
                    os.path.join(root, "cert.pem")], check=True, capture_output=True)
    loads = "\n".join("LoadModule %s_module /usr/lib/apache2/modules/mod_%s.so" % (m, m) for m in MODULES)

    def vhost(name, extra):
        return """
<VirtualHost 127.0.0.1:{port}>
    DocumentRoot {root}/{name}
    {extra}
    <Directory {root}/{name}>
        Dav On
        AllowOverride None
        Options None
        AuthType Basic
        AuthName "zm"
        AuthUserFile {root}/htpasswd
        Require valid-user
    </Directory>
</VirtualHost>
""".format(port=ports[name], root=root, name=name, extra=extra)

    conf = """ServerRoot {root}
{loads}
User www-data
Group www-data
ServerName 127.0.0.1
PidFile {root}/httpd.pid
ErrorLog {root}/error.log
LogLevel warn
DAVLockDB {root}/lock/DAVLock
TypesConfig /etc/mime.types
Timeout 30
KeepAlive On
MaxKeepAliveRequests 0
KeepAliveTimeout 30
StartServers 1
ServerLimit 2
ThreadsPerChild 25
MaxRequestWorkers 50
Listen 127.0.0.1:{plain}
Listen 127.0.0.1:{digest}
Listen 127.0.0.1:{tls}
{v1}{v2}{v3}
""".format(root=root, loads=loads, plain=ports["plain"], digest=ports["digest"], tls=ports["tls"],
           v1=vhost("plain", ""), v2=vhost("digest", "FileETag Digest"),
           v3=vhost("tls", "SSLEngine on\n    SSLCertificateFile %s/cert.pem\n    SSLCertificateKeyFile %s/key.pem"
                    % (root, root)))
    with open(os.path.join(root, "httpd.conf"), "w") as f:
        f.write(conf)
    run = subprocess.run(["apache2", "-f", os.path.join(root, "httpd.conf"), "-k", "start"], capture_output=True,
                         text=True, env=dict(os.environ, APACHE_RUN_DIR=root, APACHE_LOCK_DIR=root))
    if run.returncode != 0:
        sys.stderr.write(run.stdout + run.stderr)
        return 1
    for p in ports.values():
        if not wait_port(p):
            sys.stderr.write(open(os.path.join(root, "error.log")).read())
            return 1
    proxy_port = free_port()
    proxy = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                           "fault_proxy.py"), str(proxy_port), str(ports["plain"])],
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(root, "proxy.log"), "w"),
                             start_new_session=True)
    with open(os.path.join(root, "proxy.pid"), "w") as f:
        f.write(str(proxy.pid))
    if not wait_port(proxy_port):
        return 1
    write_env(state, {"root": root, "plain": ports["plain"], "digest": ports["digest"], "tls": ports["tls"],
                      "proxy": proxy_port, "user": USER, "password": PASSWORD})
    return 0


def stop(state):
    env = os.path.join(state, "peers.env")
    if not os.path.exists(env):
        return 0
    values = dict(line.strip().split("=", 1) for line in open(env) if "=" in line)
    root = values.get("root", "")
    for pidfile in ("proxy.pid", "httpd.pid"):
        path = os.path.join(root, pidfile)
        try:
            pid = int(open(path).read().strip())
        except (OSError, ValueError):
            continue
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            continue
        for attempt in range(200):
            try:
                os.kill(pid, signal.SIGKILL if attempt == 150 else 0)
                time.sleep(0.05)
            except ProcessLookupError:
                break
    os.remove(env)
    if root.startswith(tempfile.gettempdir() + "/zm-webdav-"):
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
