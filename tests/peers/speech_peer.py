#!/usr/bin/env python3
"""The transcription endpoint of the recognition end-to-end test: an HTTP
server on 127.0.0.1 that takes the OpenAI-style multipart upload of a WAV
file, reads its header with soxi and transcribes it with Debian's
pocketsphinx_continuous (the en-us model and the grammar of spoken digits in
digits.gram),
answering {"text": transcript}. What it read (the text fields, the file
name, the type, the rate, channels and bits) is written to the echo file.
With PREFIX, the answer is PREFIX followed by the digits heard ("午饭" and
"three five" give "午饭35"), as a spoken bill reads.

    speech_peer.py PORT ECHO_FILE [PREFIX]
"""
import email.parser
import email.policy
import http.server
import json
import os
import subprocess
import sys
import tempfile

GRAMMAR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "digits.gram")


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], capture_output=True, check=True).stdout.decode().strip()


DIGITS = {"zero": 0, "oh": 0, "one": 1, "two": 2, "three": 3, "four": 4, "five": 5, "six": 6, "seven": 7,
          "eight": 8, "nine": 9}


class Handler(http.server.BaseHTTPRequestHandler):
    echo_file = ""
    prefix = ""

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % self.headers.get("Content-Type", "")).encode()
        message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
        fields, upload = {}, None
        for part in message.iter_parts():
            name = part.get_param("name", header="content-disposition")
            if part.get_filename() is not None:
                upload = (name, part.get_filename(), part.get_content_type(), part.get_payload(decode=True))
            else:
                fields[name] = part.get_payload(decode=True).decode("utf-8")
        with tempfile.NamedTemporaryFile(suffix=".wav", delete=False) as f:
            f.write(upload[3])
            path = f.name
        try:
            echo = {"fields": list(fields.items()), "field": upload[0], "file_name": upload[1], "type": upload[2],
                    "rate": soxi("-r", path), "channels": soxi("-c", path), "bits": soxi("-b", path)}
            out = subprocess.run(["pocketsphinx_continuous", "-infile", path, "-jsgf", GRAMMAR,
                                  "-logfn", os.devnull], capture_output=True, check=True).stdout.decode()
        finally:
            os.unlink(path)
        with open(self.echo_file, "w", encoding="utf-8") as f:
            json.dump(echo, f)
        text = " ".join(out.split())
        if self.prefix:
            text = self.prefix + "".join(str(DIGITS[w]) for w in out.split() if w in DIGITS)
        data = json.dumps({"text": text}, ensure_ascii=False).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    Handler.echo_file = sys.argv[2]
    Handler.prefix = sys.argv[3] if len(sys.argv) > 3 else ""
    http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
