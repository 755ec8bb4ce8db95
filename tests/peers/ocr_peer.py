#!/usr/bin/env python3
"""The OCR endpoint of the recognition end-to-end test: an HTTP server on
127.0.0.1 that takes an image as a multipart upload or as Base64 JSON, runs
Debian's tesseract (chi_sim, --psm 6) over it and answers in the shape of a
common OCR service: {"words_result": [{"words": line}, ...],
"words_result_num": n}. What it read of the request (the field, the file
name and the type) is written to the echo file as JSON.

    ocr_peer.py PORT ECHO_FILE
"""
import base64
import email.parser
import email.policy
import http.server
import json
import os
import subprocess
import sys
import tempfile


def read_upload(content_type, body):
    """(field, file name, type, bytes) of the request body."""
    if content_type.startswith("multipart/form-data"):
        head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % content_type).encode()
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        for part in message.iter_parts():
            if part.get_filename() is not None:
                return (part.get_param("name", header="content-disposition"), part.get_filename(),
                        part.get_content_type(), part.get_payload(decode=True))
        raise ValueError("no file part")
    document = json.loads(body.decode("utf-8"))
    field = next(key for key, value in document.items() if key != "file_name" and isinstance(value, str))
    return field, document.get("file_name"), content_type, base64.b64decode(document[field])


def recognise(image):
    with tempfile.NamedTemporaryFile(suffix=".img", delete=False) as f:
        f.write(image)
        path = f.name
    try:
        # One thread: tesseract's OpenMP workers spin against each other on a
        # loaded machine and take many times longer than one thread alone.
        out = subprocess.run(["tesseract", path, "stdout", "-l", "chi_sim", "--psm", "6"],
                             capture_output=True, check=True,
                             env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.decode("utf-8")
    finally:
        os.unlink(path)
    return [line.strip() for line in out.splitlines() if line.strip()]


class Handler(http.server.BaseHTTPRequestHandler):
    echo_file = ""

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            field, name, kind, image = read_upload(self.headers.get("Content-Type", ""), body)
            lines = recognise(image)
        except Exception as error:  # the test sees the status and the text
            self.answer(400, {"error_code": 400, "error_msg": str(error)})
            return
        with open(self.echo_file, "w", encoding="utf-8") as f:
            json.dump({"field": field, "file_name": name, "type": kind, "bytes": len(image)}, f)
        self.answer(200, {"words_result": [{"words": line} for line in lines], "words_result_num": len(lines)})

    def answer(self, status, document):
        data = json.dumps(document, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    Handler.echo_file = sys.argv[2]
    http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
