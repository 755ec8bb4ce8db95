#!/usr/bin/env python3
"""Form encoding as Python's standard library writes and reads it.

Input (the JSON file named by the first argument):
  {"encode": [[[name, value], ...], ...], "links": [[[name, value], ...], ...]}
Output on stdout:
  {"encoded": [urlencode(pairs, quote_via=quote_plus), ...],
   "decoded": [parse_qsl(encoded, keep_blank_values=True), ...],
   "links": ["zorvelmoor://newbill?" + urlencode(pairs, quote_via=quote_plus), ...]}
"""
import json
import sys
from urllib.parse import parse_qsl, quote_plus, urlencode


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    def tuples(pairs):
        return [(name, value) for name, value in pairs]

    encoded = [urlencode(tuples(pairs), quote_via=quote_plus) for pairs in data["encode"]]
    decoded = [parse_qsl(e, keep_blank_values=True) for e in encoded]
    links = ["zorvelmoor://newbill?" + urlencode(tuples(pairs), quote_via=quote_plus) for pairs in data["links"]]
    json.dump({"encoded": encoded, "decoded": decoded, "links": links}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
