#!/usr/bin/env python3
"""moto_server with one request at a time: moto's S3 backend is not safe
under concurrent requests (a listing iterates the key dictionary while
another request changes it and answers 500 with a KeyError), and the
cloud tests run several lanes against one moto at once. Every request
runs under one lock, the response body included; the server still takes
connections on threads, so a slow client holds nobody's socket.

A POST to /_zm/put-many with {"bucket": …, "keys": […], "body": "…"} puts
one object per key straight into moto's backend (the tests' seeding of
thousands of objects; moto's own PUT costs milliseconds each) and answers
204, or 404 when no account has the bucket.

Usage: moto_serial.py HOST PORT
"""
import json
import sys
import threading

from werkzeug.serving import run_simple

from moto.moto_server.werkzeug_app import DomainDispatcherApplication, create_backend_app

LOCK = threading.Lock()


PUT_MANY = "/_zm/put-many"


def put_many(environ, start_response):
    from moto.s3.models import s3_backends
    request = json.loads(environ["wsgi.input"].read(int(environ.get("CONTENT_LENGTH") or 0)))
    for account in list(s3_backends.keys()):
        backend = s3_backends[account]["global"]
        if request["bucket"] in backend.buckets:
            for key in request["keys"]:
                backend.put_object(request["bucket"], key, request["body"].encode())
            start_response("204 No Content", [])
            return [b""]
    start_response("404 Not Found", [])
    return [b""]


def serialized(app):
    def call(environ, start_response):
        with LOCK:
            if environ.get("REQUEST_METHOD") == "POST" and environ.get("PATH_INFO") == PUT_MANY:
                return put_many(environ, start_response)
            return [b"".join(app(environ, start_response))]
    return call


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    main_app = DomainDispatcherApplication(create_backend_app)
    main_app.debug = True
    run_simple(sys.argv[1], int(sys.argv[2]), serialized(main_app), threaded=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
