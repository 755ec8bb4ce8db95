#!/usr/bin/env python3
"""A verifying S3 proxy on 127.0.0.1 in front of moto_server.

  s3_proxy.py serve <listen-port> <upstream-port> <keys-file> <log-file>
  s3_proxy.py selftest

Every request is checked for AWS Signature Version 4 (header form) before it
is forwarded: the canonical request is rebuilt from the request line and the
headers as received, x-amz-content-sha256 must be the body's SHA-256 and
x-amz-date within 15 minutes of this machine's clock. A refusal is S3's 403
XML: SignatureDoesNotMatch, XAmzContentSHA256Mismatch, RequestTimeTooSkewed
or InvalidAccessKeyId; nothing refused reaches moto. The keys file holds
lines "<access key id> <secret>". The log file gets one line per request:
"<verdict> <method> <path>".

Control requests (never verified nor forwarded):
  POST /__proxy/rules   a JSON list of rules, replacing the current ones
  GET  /__proxy/stats   {"requests": [[method, path, region, verdict, if-match], ...]}
  POST /__proxy/reset   no rules, no requests
A rule matches a verified request on "method", "path_suffix",
"query_contains" and "unless_region" (all optional) for "times" requests
(default 1, -1 for ever) and does its "action":
  respond    answer "status" with "headers" and "body" (text) without forwarding
  forward    forward, then replace the status ("status") and set or remove
             (null) headers ("headers")
  alter      forward, then replace the body with "body" (text)
  cut        forward, send the answer's headers and only "keep" bytes of its body
  drop       forward, then close the connection without an answer
  pages      answer a truncated, empty ListObjectsV2 page whose token is new
             each time (an endless listing)

selftest checks the verifier on AWS's four published S3 examples and on
requests signed by botocore, and exits non-zero on any mismatch.
"""
import calendar
import hashlib
import hmac
import http.client
import http.server
import json
import socketserver
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()
RULES = []
REQUESTS = []
KEYS = {}
UPSTREAM = 0
LOG = None
SKEW_LIMIT_S = 15 * 60
EMPTY_SHA256 = hashlib.sha256(b"").hexdigest()
HOP = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade"}


# ---- Signature Version 4 -------------------------------------------------------

def aws_encode(text, keep_slash):
    safe = "-._~" + ("/" if keep_slash else "")
    return urllib.parse.quote(text, safe=safe)


def canonical_query(raw_query):
    pairs = []
    if raw_query:
        for part in raw_query.split("&"):
            name, _, value = part.partition("=")
            pairs.append((aws_encode(urllib.parse.unquote(name), False), aws_encode(urllib.parse.unquote(value), False)))
    pairs.sort()
    return "&".join("%s=%s" % p for p in pairs)


def parse_authorization(value):
    """(access key, date stamp, region, service, signed header names, signature) or None."""
    if not value or not value.startswith("AWS4-HMAC-SHA256 "):
        return None
    fields = {}
    for part in value[len("AWS4-HMAC-SHA256 "):].split(","):
        name, _, v = part.strip().partition("=")
        fields[name] = v
    try:
        key, date, region, service, terminal = fields["Credential"].split("/")
        if terminal != "aws4_request":
            return None
        return key, date, region, service, fields["SignedHeaders"].split(";"), fields["Signature"]
    except (KeyError, ValueError):
        return None


def signing_key(secret, date, region, service):
    k = hmac.new(("AWS4" + secret).encode(), date.encode(), hashlib.sha256).digest()
    for step in (region, service, "aws4_request"):
        k = hmac.new(k, step.encode(), hashlib.sha256).digest()
    return k


def amz_time_s(text):
    try:
        return calendar.timegm(time.strptime(text, "%Y%m%dT%H%M%SZ"))
    except (TypeError, ValueError):
        return None


def verify(method, target, headers, body, keys, now_s):
    """None when the request is correctly signed, else (S3 error code, message).

    `target` is the request line's target as received; `headers` maps lower-cased
    names to the values as received."""
    auth = parse_authorization(headers.get("authorization"))
    if auth is None:
        return "AccessDenied", "missing or malformed AWS4-HMAC-SHA256 authorization"
    key, date, region, service, names, signature = auth
    if key not in keys:
        return "InvalidAccessKeyId", "unknown access key"
    amz_date = headers.get("x-amz-date", "")
    stamp = amz_time_s(amz_date)
    if stamp is None or not amz_date.startswith(date):
        return "AccessDenied", "bad x-amz-date"
    if abs(stamp - now_s) > SKEW_LIMIT_S:
        return "RequestTimeTooSkewed", "The difference between the request time and the current time is too large."
    payload_hash = headers.get("x-amz-content-sha256", "")
    if payload_hash != "UNSIGNED-PAYLOAD" and payload_hash != hashlib.sha256(body).hexdigest():
        return "XAmzContentSHA256Mismatch", "The provided 'x-amz-content-sha256' header does not match what was computed."
    if "host" not in names or "x-amz-date" not in names or names != sorted(names):
        return "SignatureDoesNotMatch", "signed headers incomplete or unsorted"
    path, _, query = target.partition("?")
    canonical_headers = ""
    for name in names:
        if name not in headers:
            return "SignatureDoesNotMatch", "signed header %s missing" % name
        canonical_headers += "%s:%s\n" % (name, " ".join(headers[name].split()))
    canonical_uri = aws_encode(urllib.parse.unquote(path), True) or "/"
    canonical = "\n".join([method, canonical_uri, canonical_query(query), canonical_headers, ";".join(names),
                           payload_hash])
    scope = "%s/%s/%s/aws4_request" % (date, region, service)
    to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope, hashlib.sha256(canonical.encode()).hexdigest()])
    expected = hmac.new(signing_key(keys[key], date, region, service), to_sign.encode(), hashlib.sha256).hexdigest()
    if not hmac.compare_digest(expected, signature):
        return "SignatureDoesNotMatch", "The request signature we calculated does not match the signature you provided."
    return None


def region_of(headers):
    auth = parse_authorization(headers.get("authorization"))
    return auth[2] if auth else ""


def error_xml(code, message):
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%s</Code><Message>%s</Message>"
            "<RequestId>zm-proxy</RequestId></Error>" % (code, message)).encode()


# ---- the proxy -----------------------------------------------------------------

def take_rule(method, target, region):
    path, _, query = target.partition("?")
    with LOCK:
        for rule in RULES:
            if rule.get("method") and rule["method"] != method:
                continue
            if rule.get("path_suffix") and not urllib.parse.unquote(path).endswith(rule["path_suffix"]):
                continue
            if rule.get("query_contains") and rule["query_contains"] not in urllib.parse.unquote(query):
                continue
            if rule.get("unless_region") and rule["unless_region"] == region:
                continue
            times = rule.get("times", 1)
            if times == 0:
                continue
            if times > 0:
                rule["times"] = times - 1
            return rule
    return None


def log_line(verdict, method, target):
    with LOCK:
        if LOG:
            LOG.write("%s %s %s\n" % (verdict, method, target))
            LOG.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        self.upstream = None

    def log_message(self, *args):
        pass

    def answer(self, status, headers, body, length=None):
        self.send_response_only(status)
        sent = set()
        for name, value in headers:
            self.send_header(name, value)
            sent.add(name.lower())
        if "content-length" not in sent:
            self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)
        self.wfile.flush()

    def control(self, body):
        global RULES, REQUESTS
        if self.path == "/__proxy/rules":
            with LOCK:
                RULES = json.loads(body or b"[]")
        elif self.path == "/__proxy/reset":
            with LOCK:
                RULES = []
                REQUESTS = []
        else:
            with LOCK:
                text = json.dumps({"requests": REQUESTS}).encode()
            return self.answer(200, [("Content-Type", "application/json")], text)
        self.answer(200, [("Content-Type", "application/json")], b"{}")

    def forward(self, body):
        if self.upstream is None:
            self.upstream = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=60)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP}
        self.upstream.request(self.command, self.path, body=body if body or self.command in ("PUT", "POST") else None,
                              headers=headers)
        resp = self.upstream.getresponse()
        data = resp.read()
        return resp.status, [(k, v) for k, v in resp.getheaders() if k.lower() not in HOP], data

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.path.startswith("/__proxy/"):
            return self.control(body)
        headers = {}
        for name, value in self.headers.items():
            name = name.lower()
            headers[name] = headers[name] + "," + value if name in headers else value
        refusal = verify(self.command, self.path, headers, body, KEYS, time.time())
        region = region_of(headers)
        verdict = "verified" if refusal is None else "refused:" + refusal[0]
        with LOCK:
            REQUESTS.append([self.command, self.path, region, verdict, headers.get("if-match", "")])
        log_line(verdict, self.command, self.path)
        if refusal is not None:
            return self.answer(403, [("Content-Type", "application/xml")], error_xml(*refusal))
        rule = take_rule(self.command, self.path, region)
        action = rule.get("action") if rule else None
        if action == "pages":
            with LOCK:
                rule["served"] = rule.get("served", 0) + 1
                token = "page-%d" % rule["served"]
            return self.answer(200, [("Content-Type", "application/xml")], (
                "<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>%s</NextContinuationToken>"
                "</ListBucketResult>" % token).encode())
        if action == "respond":
            return self.answer(rule.get("status", 200), list(rule.get("headers", {}).items()),
                               rule.get("body", "").encode())
        status, upstream_headers, data = self.forward(body)
        if action == "drop":
            self.close_connection = True
            return
        if action == "cut":
            self.send_response_only(status)
            for name, value in upstream_headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data[: rule.get("keep", 0)])
            self.wfile.flush()
            self.close_connection = True
            return
        if action == "alter":
            data = rule.get("body", "").encode()
            upstream_headers = [(k, v) for k, v in upstream_headers if k.lower() not in ("content-length", "etag")]
        if action == "forward":
            status = rule.get("status", status)
            replace = {k.lower(): v for k, v in rule.get("headers", {}).items()}
            upstream_headers = [(k, v) for k, v in upstream_headers if k.lower() not in replace]
            upstream_headers += [(k, v) for k, v in rule.get("headers", {}).items() if v is not None]
        head_length = None
        if self.command == "HEAD":
            head_length = next((v for k, v in upstream_headers if k.lower() == "content-length"), "0")
            upstream_headers = [(k, v) for k, v in upstream_headers if k.lower() != "content-length"]
        self.answer(status, upstream_headers, data, head_length)

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.handle_any
        raise AttributeError(name)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


# ---- the verifier's own check --------------------------------------------------

AWS_KEYS = {"AKIAIOSFODNN7EXAMPLE": "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"}
AWS_NOW = calendar.timegm((2013, 5, 24, 0, 0, 0))
AWS_AUTH = ("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
            "SignedHeaders=%s,Signature=%s")
AWS_EXAMPLES = [
    ("GET", "/test.txt", {"range": "bytes=0-9"}, b"", "host;range;x-amz-content-sha256;x-amz-date",
     "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"),
    ("PUT", "/test%24file.text", {"date": "Fri, 24 May 2013 00:00:00 GMT", "x-amz-storage-class": "REDUCED_REDUNDANCY"},
     b"Welcome to Amazon S3.", "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
     "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"),
    ("GET", "/?lifecycle", {}, b"", "host;x-amz-content-sha256;x-amz-date",
     "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"),
    ("GET", "/?max-keys=2&prefix=J", {}, b"", "host;x-amz-content-sha256;x-amz-date",
     "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"),
]


def selftest():
    failures = []
    for method, target, extra, body, names, signature in AWS_EXAMPLES:
        headers = dict(extra, **{"host": "examplebucket.s3.amazonaws.com", "x-amz-date": "20130524T000000Z",
                                 "x-amz-content-sha256": hashlib.sha256(body).hexdigest(),
                                 "authorization": AWS_AUTH % (names, signature)})
        if verify(method, target, headers, body, AWS_KEYS, AWS_NOW) is not None:
            failures.append("AWS example %s %s refused" % (method, target))
        bad = dict(headers, authorization=AWS_AUTH % (names, signature[:-1] + ("0" if signature[-1] != "0" else "1")))
        if verify(method, target, bad, body, AWS_KEYS, AWS_NOW) != (
                "SignatureDoesNotMatch",
                "The request signature we calculated does not match the signature you provided."):
            failures.append("AWS example %s %s with a wrong signature accepted" % (method, target))
    if verify("PUT", "/test%24file.text", dict(headers, **{"x-amz-content-sha256": EMPTY_SHA256}), b"x", AWS_KEYS,
              AWS_NOW)[0] != "XAmzContentSHA256Mismatch":
        failures.append("a wrong payload hash accepted")
    if verify("GET", "/?lifecycle", headers, b"", AWS_KEYS, AWS_NOW + 16 * 60)[0] != "RequestTimeTooSkewed":
        failures.append("a skewed clock accepted")

    from botocore.auth import S3SigV4Auth
    from botocore.awsrequest import AWSRequest
    from botocore.credentials import Credentials
    keys = {"AKIDEXAMPLE": "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"}
    creds = Credentials("AKIDEXAMPLE", keys["AKIDEXAMPLE"])
    base = "http://127.0.0.1:9000/zorvel-test"
    cases = [
        ("GET", base + "?list-type=2&max-keys=1000&prefix=Zorvelmoor%2F&delimiter=%2F", b""),
        ("GET", base + "?list-type=2&continuation-token=1%2Fabc%3D%3D&prefix=Zorvelmoor%2Fsync%2F&delimiter=%2F", b""),
        ("PUT", base + "/Zorvelmoor/sync/attachments/%E6%94%B6%E6%8D%AE%201.jpg", b"\x00\x01bytes"),
        ("PUT", base + "/Zorvelmoor/test%24file.text", b"Welcome"),
        ("DELETE", base + "/Zorvelmoor/a~b.zorvel", b""),
        ("HEAD", base + "/Zorvelmoor/sync/head.json", b""),
    ]
    for region in ("us-east-1", "eu-west-3", "auto"):
        for method, url, body in cases:
            request = AWSRequest(method=method, url=url, data=body, headers={"content-type": "application/json"})
            S3SigV4Auth(creds, "s3", region).add_auth(request)
            prepared = request.prepare()
            parts = urllib.parse.urlsplit(prepared.url)
            target = parts.path + ("?" + parts.query if parts.query else "")
            headers = {k.lower(): v.decode() if isinstance(v, bytes) else v for k, v in prepared.headers.items()}
            headers["host"] = parts.netloc
            refusal = verify(method, target, headers, body, keys, time.time())
            if refusal is not None:
                failures.append("botocore %s %s (%s) refused: %s" % (method, target, region, refusal[0]))
            tampered = target.replace("Zorvelmoor", "Zorvelmoos", 1)
            if verify(method, tampered, headers, body, keys, time.time()) is None:
                failures.append("botocore %s %s (%s) accepted with another path" % (method, target, region))
    for line in failures:
        sys.stderr.write(line + "\n")
    print("s3_proxy selftest: %d AWS examples, %d botocore requests, %d failures"
          % (len(AWS_EXAMPLES), 3 * len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "selftest":
        sys.exit(selftest())
    if len(sys.argv) != 6 or sys.argv[1] != "serve":
        sys.stderr.write(__doc__)
        sys.exit(2)
    UPSTREAM = int(sys.argv[3])
    for line in open(sys.argv[4]):
        if line.strip():
            k, s = line.split()
            KEYS[k] = s
    LOG = open(sys.argv[5], "a")
    Server(("127.0.0.1", int(sys.argv[2])), Handler).serve_forever()
