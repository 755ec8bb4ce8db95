#!/usr/bin/env python3
"""The three loopback engines of the engine settings end to end, one HTTP
server on 127.0.0.1 per process (Python's standard library only). Each keeps
what it was sent in OUT_DIR for the script to check:

  ocr     the request's headers (ocr-headers.json) and raw body (ocr-body.bin);
          the posted image runs through Debian's tesseract (its exit status
          and text in ocr-tesseract.json) and the answer has the shape of a
          common OCR service, {"words_result": [{"words": line}], ...};
  speech  the headers and body likewise, the posted file as speech-upload.wav
          (for soxi); the answer is {"text": "好的"};
  ai      the headers, and the body read with json into ai-body.json; the
          answer is an OpenAI-style chat completion whose reply is "OK".

A request the peer cannot read is answered 400 with the reason, so the
application shows a failure rather than a success.

    engine_peers.py ocr|speech|ai PORT OUT_DIR
"""
import email.parser
import email.policy
import http.server
import json
import os
import subprocess
import sys


def multipart_parts(content_type, body):
    """The parts of a multipart/form-data body, through Python's email parser."""
    head = ("Content-Type: %s\r\nMIME-Version: 1.0\r\n\r\n" % content_type).encode()
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    if not message.is_multipart():
        raise ValueError("not a multipart body")
    return list(message.iter_parts())


def first_file_part(parts):
    for part in parts:
        if part.get_filename() is not None:
            return part
    raise ValueError("no file part")


def run_tesseract(path):
    """(exit status, text) of tesseract over the image at `path`."""
    # One thread: tesseract's OpenMP workers spin against each other on a
    # loaded machine.
    done = subprocess.run(["tesseract", path, "stdout", "--psm", "6"], capture_output=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return done.returncode, done.stdout.decode("utf-8", "replace")


class EngineHandler(http.server.BaseHTTPRequestHandler):
    kind = ""
    out_dir = ""

    def keep(self, name, data):
        with open(os.path.join(self.out_dir, name), "wb") as f:
            f.write(data)

    def keep_json(self, name, document):
        self.keep(name, json.dumps(document, ensure_ascii=False).encode("utf-8"))

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        headers = {key.lower(): value for key, value in self.headers.items()}
        headers[":path"] = self.path
        self.keep_json(self.kind + "-headers.json", headers)
        self.keep(self.kind + "-body.bin", body)
        try:
            answer = getattr(self, "answer_" + self.kind)(headers.get("content-type", ""), body)
        except (ValueError, KeyError, OSError) as error:
            self.answer(400, {"error": {"message": str(error)}})
            return
        self.answer(200, answer)

    def answer_ocr(self, content_type, body):
        image = first_file_part(multipart_parts(content_type, body)).get_payload(decode=True)
        path = os.path.join(self.out_dir, "ocr-upload.img")
        with open(path, "wb") as f:
            f.write(image)
        status, text = run_tesseract(path)
        self.keep_json("ocr-tesseract.json", {"status": status, "text": text})
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        return {"words_result": [{"words": line} for line in lines], "words_result_num": len(lines)}

    def answer_speech(self, content_type, body):
        upload = first_file_part(multipart_parts(content_type, body)).get_payload(decode=True)
        self.keep("speech-upload.wav", upload)
        return {"text": "好的"}

    def answer_ai(self, content_type, body):
        document = json.loads(body.decode("utf-8"))
        self.keep_json("ai-body.json", document)
        return {"id": "chatcmpl-e2e", "object": "chat.completion", "model": document.get("model", ""),
                "choices": [{"index": 0, "finish_reason": "stop",
                             "message": {"role": "assistant", "content": "OK"}}]}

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
    if len(sys.argv) != 4 or sys.argv[1] not in ("ocr", "speech", "ai"):
        sys.exit("usage: engine_peers.py ocr|speech|ai PORT OUT_DIR")
    EngineHandler.kind = sys.argv[1]
    EngineHandler.out_dir = sys.argv[3]
    http.server.HTTPServer(("127.0.0.1", int(sys.argv[2])), EngineHandler).serve_forever()
