#!/usr/bin/python3
"""Makes "Harmolo User Guide.pdf" from docs/user-guide.md with python3-markdown and weasyprint.

Usage: /usr/bin/python3 docs/make-guide.py OUT.pdf VERSION
The pictures are taken from docs/pictures (scripts/screenshots.sh makes them). The same input gives
the same bytes: the creation and modification dates come from SOURCE_DATE_EPOCH (0 without it).
"""
import datetime
import html
import os
import re
import sys

import markdown
import weasyprint

here = os.path.dirname(os.path.abspath(__file__))


def body_html(text, version):
    body = markdown.markdown(text, extensions=["tables", "attr_list"], output_format="html5")
    body = body.replace("{version}", html.escape(version))
    # A paragraph holding only a picture is centred and kept whole.
    body = re.sub(r"<p>(<img [^>]*>)</p>", r'<p class="picture">\1</p>', body)
    # The skins' table has no heading row: a grid of pictures with their names under them.
    body = re.sub(r"<table>\s*<thead>\s*<tr>\s*<th></th>\s*<th></th>\s*</tr>\s*</thead>", '<table class="skins">', body)
    body = body.replace("<table>\n<thead>\n<tr>\n<th>Group</th>", '<table class="dictionary">\n<thead>\n<tr>\n<th>Group</th>')
    return body


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-guide.py OUT.pdf VERSION")
    out, version = sys.argv[1], sys.argv[2]
    with open(os.path.join(here, "user-guide.md"), encoding="utf-8") as f:
        text = f.read()
    stamp = datetime.datetime.fromtimestamp(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), datetime.timezone.utc)
    when = stamp.strftime("%Y-%m-%dT%H:%M:%SZ")
    page = (
        '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">'
        "<title>Harmolo User Guide</title>"
        '<meta name="author" content="Kelvane">'
        f'<meta name="dcterms.created" content="{when}">'
        f'<meta name="dcterms.modified" content="{when}">'
        '<meta name="generator" content="Harmolo docs/make-guide.py">'
        f"</head><body>{body_html(text, version)}</body></html>"
    )
    doc = weasyprint.HTML(string=page, base_url=here + os.sep)
    css = weasyprint.CSS(filename=os.path.join(here, "guide.css"))
    doc.write_pdf(out, stylesheets=[css])


if __name__ == "__main__":
    main()
