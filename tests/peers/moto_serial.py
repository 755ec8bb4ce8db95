#!/usr/bin/env python3
"""moto_server with one request at a time: moto's S3 backend is not safe
under concurrent requests (a listing iterates the key dictionary while
another request changes it and answers 500 with a KeyError), and the
cloud tests run several lanes against one moto at once. Every request
runs under one lock, the response body included; the server still takes
connections on threads, so a slow client holds nobody's socket.

Usage: moto_serial.py HOST PORT
"""
import sys
import threading

from werkzeug.serving import run_simple

from moto.moto_server.werkzeug_app import DomainDispatcherApplication, create_backend_app

LOCK = threading.Lock()


def serialized(app):
    def call(environ, start_response):
        with LOCK:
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
