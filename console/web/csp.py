#!/usr/bin/env python3
# Prints the Content-Security-Policy a built page works under, for whoever
# publishes it: the page asks for nothing, so nothing is allowed but its
# own scripts and style (by their hashes, which change with every build),
# WebAssembly, and the data: URLs of its icon and its program, which it
# holds (the program's is fetched, and decoded by hand when that fails).
# Usage: console/web/csp.py PAGE
import base64
import hashlib
import re
import sys


def hashes(page, tag):
    """The CSP source for the hash of each inline element of that tag."""
    return ["'sha256-%s'" % base64.b64encode(hashlib.sha256(body.encode()).digest()).decode()
            for body in re.findall(r"<%s>(.*?)</%s>" % (tag, tag), page, re.S)]


def policy(page, wasm=True):
    """The policy for the page's text; wasm=False leaves WebAssembly out."""
    scripts = hashes(page, "script") + (["'wasm-unsafe-eval'"] if wasm else [])
    return "default-src 'none'; script-src %s; style-src %s; img-src data:; connect-src data:" % (
        " ".join(scripts), " ".join(hashes(page, "style")))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: csp.py PAGE")
    with open(sys.argv[1], encoding="utf-8") as f:
        print(policy(f.read()))
