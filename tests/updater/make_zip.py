#!/usr/bin/env python3
"""Builds a ZIP fixture: make_zip.py OUT [NAME=CONTENT | link:NAME=TARGET]..."""
import stat
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for spec in sys.argv[2:]:
        name, _, content = spec.partition("=")
        if name.startswith("link:"):
            info = zipfile.ZipInfo(name[len("link:"):])
            info.create_system = 3  # Unix, so the mode below counts
            info.external_attr = (stat.S_IFLNK | 0o777) << 16
            archive.writestr(info, content)
        else:
            archive.writestr(name, content)
