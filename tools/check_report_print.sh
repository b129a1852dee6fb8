#!/usr/bin/env bash
# Prints a report page to PDF in headless Chromium, on A4 and on Letter, and
# checks that it prints at a readable size: the body text at 8 pt or more,
# and no word past the edge of the paper. A page wider than the paper is
# shrunk as a whole by the browser, text and all, so the text size also
# catches a table or chart that does not fit. And that a table that goes on
# over a new sheet shows its header row again there, with its text: every
# sheet after the first begins with a heading, a chart, a paragraph of the
# page or a table's header row, never with a table's body rows.
#
#   tools/check_report_print.sh REPORT.html
#
# The text size is measured with pdftotext -bbox (poppler-utils) as the
# height of the words' boxes, against a page of 8 pt text in the same font
# printed the same way; what a sheet begins with, with pdftotext -raw, whose
# words come in the order they were drawn (a header row before the rows under
# it). Exits 77 (skipped) when Chromium or pdftotext is not installed:
# `bash tools/install_deps.sh test` installs them.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 REPORT.html" >&2
  exit 2
fi
page=$1
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ] || ! command -v pdftotext >/dev/null; then
  echo "SKIP: Chromium or pdftotext is not installed (bash tools/install_deps.sh test installs them)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The page and an 8 pt sample, each with the paper size added to its style.
python3 - "$page" "$work" <<'PY'
import re, sys
source, work = sys.argv[1], sys.argv[2]
page = open(source, "rb").read()
at = page.index(b"</style>")
font = re.search(rb"body\{[^}]*font:[^;}]*?([a-z-]*system-ui[^;}]*)", page).group(1)
for paper in ("A4", "letter"):
    size = b"@page{size:" + paper.encode() + b"}"
    open("%s/%s.html" % (work, paper), "wb").write(page[:at] + size + page[at:])
    open("%s/%s-8pt.html" % (work, paper), "wb").write(
        b'<!DOCTYPE html><html><head><meta charset="utf-8"><style>' + size +
        b"body{font:8pt " + font + b"}</style></head><body><p>Eight point Weapons 120 Gale Axe</p></body></html>")
PY

print_pdf() {
  timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --no-pdf-header-footer \
    --print-to-pdf="$work/$1.pdf" "file://$work/$1.html" 2> "$work/stderr.txt" ||
    { echo "FAIL: chromium could not print $1"; tail -n 20 "$work/stderr.txt"; exit 1; }
}

for paper in A4 letter; do
  print_pdf "$paper"
  print_pdf "$paper-8pt"
  pdftotext -bbox "$work/$paper.pdf" "$work/$paper.words"
  pdftotext -raw "$work/$paper.pdf" "$work/$paper.txt"
  pdftotext -bbox "$work/$paper-8pt.pdf" "$work/$paper-8pt.words"
  python3 - "$paper" "$work/$paper.words" "$work/$paper-8pt.words" <<'PY'
import collections, re, sys
paper, words_file, sample_file = sys.argv[1:]
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', re.S)
WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">')

def words(path):
    """(page width, page height, [(x0, y0, x1, y1)]) for each page."""
    return [(float(w), float(h), [tuple(map(float, m.groups())) for m in WORD.finditer(body)])
            for w, h, body in PAGE.findall(open(path, encoding="utf-8").read())]

pages = words(words_file)
sample = [y1 - y0 for _, _, boxes in words(sample_file) for _, y0, _, y1 in boxes]
if not pages or not sample:
    sys.exit("FAIL: %s: no text in the printed page or the 8 pt sample" % paper)
eight_points = min(sample)
heights = collections.Counter(round(y1 - y0, 1) for _, _, boxes in pages for _, y0, _, y1 in boxes)
body_text = heights.most_common(1)[0][0]
size = 8 * body_text / eight_points
outside = [(number + 1, box) for number, (width, height, boxes) in enumerate(pages)
           for box in boxes if box[0] < 0 or box[2] > width or box[1] < 0 or box[3] > height]
print("%s: %d pages, body text %.1f pt, %d words outside the paper" % (paper, len(pages), size, len(outside)))
if size < 8 * 0.98:
    sys.exit("FAIL: %s: the body text prints at %.1f pt, below 8 pt" % (paper, size))
if outside:
    sys.exit("FAIL: %s: words past the paper's edge, the first on page %d" % (paper, outside[0][0]))
PY
  python3 - "$paper" "$page" "$work/$paper.txt" <<'PY'
import html.parser, sys
paper, page, text_file = sys.argv[1:]

class Starts(html.parser.HTMLParser):
    """What a sheet may begin with: the texts of the headings, paragraphs
    and list items outside the tables, the charts' titles (drawn first), and
    each table's header row as its cells' words."""
    BLOCKS = {"h1", "h2", "h3", "p", "li", "dt", "dd", "title"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks, self.header_rows = [], []
        self.open, self.text, self.table_depth = None, None, 0

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.table_depth += 1
        elif tag == "thead":
            self.header_rows.append([])
        elif tag == "th" and self.header_rows:
            self.text = []
        elif tag in self.BLOCKS and self.table_depth == 0 and self.text is None:
            self.text, self.open = [], tag

    def handle_endtag(self, tag):
        if tag == "table":
            self.table_depth -= 1
        elif tag == "th" and self.text is not None:
            self.header_rows[-1].extend(" ".join(self.text).split())
            self.text = None
        elif tag == self.open and self.text is not None:
            self.blocks.append(" ".join(" ".join(self.text).split()))
            self.text, self.open = None, None

    def handle_data(self, data):
        if self.text is not None:
            self.text.append(data)

starts = Starts()
starts.feed(open(page, encoding="utf-8").read())
sheets = open(text_file, encoding="utf-8").read().split("\f")

def fits(line):
    words = line.split()
    # A block's first line, whole words only; one word alone must be all of
    # it (a row's first line may be its id alone, "1").
    if any(block and (line == block or line.startswith(block + " ") or
                      (len(words) > 1 and block.startswith(line + " "))) for block in starts.blocks):
        return True
    # A header cell's words may wrap onto a second line, but the row's first
    # cell always leads.
    return any(row and words[0] == row[0] and all(words.count(w) <= row.count(w) for w in words)
               for row in starts.header_rows)

for number, sheet in enumerate(sheets[1:], start=2):
    lines = [" ".join(line.split()) for line in sheet.split("\n") if line.strip()]
    if lines and not fits(lines[0]):
        sys.exit("FAIL: %s: sheet %d begins inside a table without its header row: %r" % (paper, number, lines[0]))
print("%s: every sheet after the first begins with a heading, a chart or a header row" % paper)
PY
done
echo "ok: the report prints on A4 and Letter with its body text at 8 pt or more, and every table" \
  "that goes on over a new sheet begins it with its header row"
