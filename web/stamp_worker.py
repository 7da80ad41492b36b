#!/usr/bin/env python3
"""Writes the service worker of a built site: web/sw.js with its VERSION set
to a digest of the files it keeps, so that the worker changes exactly when
one of them does.  Usage: stamp_worker.py SW_SOURCE SITE_DIR"""
import hashlib
import json
import os
import re
import sys

source, site = sys.argv[1], sys.argv[2]
text = open(source, encoding="utf-8").read()
files = json.loads(re.search(r"const FILES = (\[.*?\]);", text).group(1))
digest = hashlib.sha256()
for name in files:
    path = os.path.join(site, "index.html" if name == "./" else name)
    with open(path, "rb") as f:
        body = f.read()
    digest.update(f"{name}\0{len(body)}\0".encode())
    digest.update(body)
stamped, count = re.subn(r'const VERSION = "[^"]*";', f'const VERSION = "{digest.hexdigest()[:16]}";', text)
if count != 1:
    sys.exit(f"stamp_worker.py: no VERSION line in {source}")
with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
    f.write(stamped)
