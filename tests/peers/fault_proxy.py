#!/usr/bin/env python3
"""A small fault proxy on 127.0.0.1 in front of a WebDAV server.

  fault_proxy.py <listen-port> <upstream-port>

Requests are forwarded to 127.0.0.1:<upstream-port> over one upstream
connection per client connection. Control requests (never forwarded):
  POST /__proxy/rules   a JSON list of rules, replacing the current ones
  GET  /__proxy/stats   {"connections": n, "requests": [[method, path, authorization, if-match], ...],
                         "answered": [[method, path], ...] (the forwarded answers written whole),
                         "holding": requests held now or still being forwarded after their release}
  POST /__proxy/reset   no rules, counters zero
  POST /__proxy/release lets every held request go on
A rule matches on "method", "path_suffix" and "path_contains" (all optional) for "times"
requests (default 1, -1 for ever) and does its "action" ("headers" is an
object, or a list of [name, value] pairs where a name repeats):
  respond    answer "status" with "headers" and "body" (text, sent "repeat" times,
             default 1) without forwarding
  trickle    answer "status" with "headers", then the "body" one byte every
             "interval" seconds (its full length declared)
  forward    forward, then replace the status ("status") and headers ("headers")
  drop       forward the request, then close the connection without an answer
  cut        forward, send the answer's headers and only "keep" bytes of its body
  stall      wait "seconds" without answering, then close
  hold       wait for a release (at most "seconds", default 60), then forward
             and answer, or close without forwarding when "forward" is false;
             "holding" counts it until the forward has ended (reset keeps it)
  reset      close the connection with a TCP reset, without forwarding
"""
import http.client
import struct
import http.server
import json
import socket
import socketserver
import sys
import threading
import time

LOCK = threading.Lock()
RULES = []
STATS = {"connections": 0, "requests": [], "answered": [], "holding": 0}
UPSTREAM = 0
RELEASE = threading.Event()
HOP = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade"}


def header_pairs(rule):
    headers = rule.get("headers", {})
    return list(headers.items()) if isinstance(headers, dict) else [tuple(pair) for pair in headers]


def take_rule(method, path):
    with LOCK:
        for rule in RULES:
            if rule.get("method") and rule["method"] != method:
                continue
            if rule.get("path_suffix") and not path.split("?")[0].endswith(rule["path_suffix"]):
                continue
            if rule.get("path_contains") and rule["path_contains"] not in path.split("?")[0]:
                continue
            times = rule.get("times", 1)
            if times == 0:
                continue
            if times > 0:
                rule["times"] = times - 1
            return rule
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body leave in separate writes: without this, Nagle's
        # rule and the client's delayed acknowledgement cost 40 ms an answer.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with LOCK:
            STATS["connections"] += 1
        self.upstream = None

    def log_message(self, *args):
        pass

    def answer(self, status, headers, body):
        self.send_response_only(status)
        sent = set()
        for name, value in headers:
            self.send_header(name, value)
            sent.add(name.lower())
        if "content-length" not in sent:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.wfile.flush()

    def control(self, length):
        body = self.rfile.read(length) if length else b""
        global RULES, RELEASE
        if self.path == "/__proxy/release":
            with LOCK:
                RELEASE.set()
                RELEASE = threading.Event()
            self.answer(200, [], b"{}")
        elif self.path == "/__proxy/rules":
            with LOCK:
                RULES = json.loads(body or b"[]")
            self.answer(200, [], b"{}")
        elif self.path == "/__proxy/reset":
            with LOCK:
                RULES = []
                STATS["connections"] = 0
                STATS["requests"] = []
                STATS["answered"] = []
            self.answer(200, [], b"{}")
        else:
            with LOCK:
                text = json.dumps(STATS).encode()
            self.answer(200, [("Content-Type", "application/json")], text)

    def forward(self, body):
        if self.upstream is None:
            self.upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=60)
            self.upstream.connect()
            self.upstream.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP}
        self.upstream.request(self.command, self.path, body=body if body or self.command in ("PUT", "POST") else None,
                              headers=headers)
        resp = self.upstream.getresponse()
        data = resp.read()
        return resp.status, [(k, v) for k, v in resp.getheaders() if k.lower() not in HOP], data

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        if self.path.startswith("/__proxy/"):
            return self.control(length)
        body = self.rfile.read(length) if length else b""
        with LOCK:
            STATS["requests"].append([self.command, self.path, self.headers.get("Authorization", ""),
                                      self.headers.get("If-Match", "")])
        rule = take_rule(self.command, self.path)
        action = rule.get("action") if rule else None
        if action == "respond":
            self.answer(rule.get("status", 200), header_pairs(rule), rule.get("body", "").encode() * rule.get("repeat", 1))
            return
        if action == "trickle":
            data = rule.get("body", "").encode()
            self.send_response_only(rule.get("status", 200))
            for name, value in header_pairs(rule):
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.flush()
            try:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(rule.get("interval", 1))
            except OSError:
                pass
            self.close_connection = True
            return
        if action == "stall":
            time.sleep(rule.get("seconds", 5))
            self.close_connection = True
            return
        if action == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        if action == "hold":
            with LOCK:
                release = RELEASE
                STATS["holding"] += 1
            try:
                release.wait(rule.get("seconds", 60))
                if not rule.get("forward", True):
                    self.close_connection = True
                    return
                status, headers, data = self.forward(body)
            finally:
                with LOCK:
                    STATS["holding"] -= 1
        else:
            status, headers, data = self.forward(body)
        if action == "drop":
            self.close_connection = True
            return
        if action == "cut":
            self.send_response_only(status)
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data[: rule.get("keep", 0)])
            self.wfile.flush()
            self.close_connection = True
            return
        if action == "forward":
            status = rule.get("status", status)
            replace = {k.lower() for k, _ in header_pairs(rule)}
            headers = [(k, v) for k, v in headers if k.lower() not in replace] + header_pairs(rule)
        self.answer(status, headers, data)
        with LOCK:
            STATS["answered"].append([self.command, self.path])

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    UPSTREAM = int(sys.argv[2])
    Server(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
