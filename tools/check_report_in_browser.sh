#!/usr/bin/env bash
# Opens a report page in headless Chromium and checks, in the DOM the page
# leaves behind, that its script ran to the end without an uncaught error,
# that its charts are there and laid out with a size, and that sorting and
# the name filter work: a copy of the page is opened with a script added at
# its end that clicks a column heading twice and types into a filter, and
# notes what went wrong (so the page needs a table of three rows or more).
#
#   tools/check_report_in_browser.sh [--accessibility] REPORT.html [EXPECTED_CHARTS]
#
# With --accessibility, axe-core (from npm, at the version that
# tests/web/package-lock.json pins) then checks the page, with a table
# sorted, and must find no violation of any of its rules; and once more with
# the print style in force, on a copy whose "@media print" rules apply on
# screen (in the cascade's order, as on paper).
#
# EXPECTED_CHARTS defaults to the number in expected_svg_count beside the
# page, when there is one. Exits 77 (skipped) when Chromium is not installed:
# `bash tools/install_deps.sh test` installs it; or, with --accessibility,
# when axe-core is not: `bash tools/install_deps.sh page` installs it.
set -euo pipefail

accessibility=no
if [ "${1:-}" = --accessibility ]; then
  accessibility=yes
  shift
fi
if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 [--accessibility] REPORT.html [EXPECTED_CHARTS]" >&2
  exit 2
fi
page=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=${2:-}
axe=$(cd "$(dirname "$0")/.." && pwd)/tests/web/node_modules/axe-core/axe.min.js
if [ "$accessibility" = yes ] && [ ! -f "$axe" ]; then
  echo "SKIP: axe-core is not installed (bash tools/install_deps.sh page installs it)"
  exit 77
fi
if [ -z "$expected" ] && [ -f "$(dirname "$page")/expected_svg_count" ]; then
  expected=$(tr -d '[:space:]' < "$(dirname "$page")/expected_svg_count")
fi

chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIP: Chromium is not installed (bash tools/install_deps.sh test installs it)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A path in a file URL: every byte but the plainly safe ones percent-encoded.
url_path() {
  local LC_ALL=C path=$1 out="" c i
  for (( i = 0; i < ${#path}; i++ )); do
    c=${path:i:1}
    case $c in
      [A-Za-z0-9._~/-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}

# Runs after the page's own script, in the copy only.
interaction_check=$(cat <<'JS'
<script>
(function () {
  'use strict';
  var root = document.documentElement, problems = [];
  var list = function (items) { return Array.prototype.slice.call(items); };
  var table = list(document.querySelectorAll('table.changes')).filter(function (t) {
    return t.tBodies[0].rows.length >= 3 && t.querySelector('th[data-sort=number] button');
  })[0];
  if (!table) {
    problems.push('no table with rows and a number column');
  } else {
    var headers = list(table.tHead.rows[0].cells);
    var column = headers.findIndex(function (h) { return h.getAttribute('data-sort') === 'number'; });
    var values = function () {
      return list(table.tBodies[0].rows).map(function (row) {
        return parseFloat(row.cells[column].getAttribute('data-new'));
      }).filter(function (value) { return !isNaN(value); });
    };
    var ordered = function (numbers, ascending) {
      return numbers.every(function (n, i) { return i === 0 || (ascending ? numbers[i - 1] <= n : numbers[i - 1] >= n); });
    };
    var button = headers[column].querySelector('button');
    button.click();
    if (!ordered(values(), true) || headers[column].getAttribute('aria-sort') !== 'ascending')
      problems.push('a click did not sort ascending');
    button.click();
    if (!ordered(values(), false) || headers[column].getAttribute('aria-sort') !== 'descending')
      problems.push('a second click did not sort descending');

    var area = table.closest('section.area');
    var input = area.querySelector('input[data-filter]');
    var rows = list(area.querySelectorAll('tbody tr'));
    var key = function (row) {
      return list(row.querySelectorAll('td.key')).map(function (c) { return c.textContent; }).join(' ').toLowerCase();
    };
    var type = function (text) { input.value = text; input.dispatchEvent(new Event('input')); };
    if (!input || input.closest('[hidden]')) {
      problems.push('no filter shown');
    } else {
      var wanted = key(rows[0]).split(' ').pop();
      type(wanted.toUpperCase());
      if (rows[0].hidden || rows.some(function (row) { return !row.hidden && key(row).indexOf(wanted) < 0; }))
        problems.push('the filter showed rows without "' + wanted + '" or hid one with it');
      type('no record is called this');
      if (rows.some(function (row) { return !row.hidden; })) problems.push('the filter left rows shown');
      type('');
      if (rows.some(function (row) { return row.hidden; })) problems.push('an empty filter left rows hidden');
    }
  }
  root.setAttribute('data-interaction', problems.length ? problems.join('; ') : 'ok');
})();
</script>
JS
)
# Runs after the page's own script and the check above: axe-core over the
# whole page; data-axe on <html> is "ok" or the violations, each with its
# first element and what would fix it.
axe_check=$(cat <<'JS'
<script>
(function () {
  'use strict';
  var root = document.documentElement;
  axe.run(document, {resultTypes: ['violations']}).then(function (results) {
    root.setAttribute('data-axe', results.violations.length === 0 ? 'ok' : results.violations.map(function (rule) {
      var first = rule.nodes[0];
      return rule.id + ' (' + rule.impact + ', ' + rule.nodes.length + ' elements; the first ' +
        first.target.join(' ') + ': ' + first.failureSummary.replace(/\s+/g, ' ') + ')';
    }).join('; '));
  }, function (error) {
    root.setAttribute('data-axe', 'axe-core failed: ' + error);
  });
})();
</script>
JS
)

# A copy of the page, with the scripts in the files named added at its end
# and, for "print", the print style's rules applying on screen.
#   make_copy COPY screen|print SCRIPT_FILE...
make_copy() {
  python3 - "$page" "$@" <<'PY'
import sys
source, copy, media = sys.argv[1:4]
script = b"\n".join(open(name, "rb").read() for name in sys.argv[4:])
page = open(source, "rb").read()
if media == "print":
    style = page.index(b"<style>")
    at = page.index(b"@media print{", style, page.index(b"</style>"))
    page = page[:at] + b"@media all{" + page[at + len(b"@media print{"):]
at = page.rindex(b"</body>")
open(copy, "wb").write(page[:at] + script + b"\n" + page[at:])
PY
}

failed() {
  echo "FAIL: $*"
  echo "--- chromium's stderr (last lines) ---"
  tail -n 20 "$work/stderr.txt"
  exit 1
}

# Opens a copy and leaves its DOM in $work/dom.html and its <html> tag in
# $html_tag, having checked that the page's script ran to its end. Root
# needs --no-sandbox; the rest keeps the browser off the network and away
# from any profile but a fresh one. The virtual time budget lets axe-core's
# timers run before the DOM is taken.
open_copy() {
  local status=0
  timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --enable-logging=stderr --v=0 --virtual-time-budget=60000 \
    --dump-dom "file://$(url_path "$1")" > "$work/dom.html" 2> "$work/stderr.txt" || status=$?
  [ "$status" -eq 0 ] || failed "chromium ended with status $status"
  [ -s "$work/dom.html" ] || failed "chromium dumped no DOM"
  html_tag=$(grep -o -m1 '<html[^>]*>' "$work/dom.html" || true)
  if grep -q 'data-error=' <<< "$html_tag"; then
    failed "the page's script reported an error: $html_tag"
  fi
  grep -q 'data-ready="yes"' <<< "$html_tag" || failed "the page's script did not finish: $html_tag"
  if grep -q 'Uncaught' "$work/stderr.txt"; then
    failed "an uncaught error in the console: $(grep -m1 'Uncaught' "$work/stderr.txt")"
  fi
}

attribute() {
  python3 -c 'import html, re, sys
found = re.search(" %s=\"([^\"]*)\"" % sys.argv[1], sys.argv[2])
print(html.unescape(found.group(1)) if found else "")' "$1" "$html_tag"
}

axe_verdict() {
  local verdict
  verdict=$(attribute data-axe)
  [ "$verdict" = ok ] || failed "axe-core, $1: ${verdict:-it did not finish}"
}

printf '%s\n' "$interaction_check" > "$work/interaction.js"
printf '%s\n' "$axe_check" > "$work/axe-check.js"
{ echo '<script>'; cat "$axe"; echo '</script>'; } > "$work/axe.js"
scripts=("$work/interaction.js")
[ "$accessibility" = yes ] && scripts+=("$work/axe.js" "$work/axe-check.js")
make_copy "$work/report.html" screen "${scripts[@]}"
open_copy "$work/report.html"
interaction=$(attribute data-interaction)
[ "$interaction" = ok ] || failed "sorting or filtering: ${interaction:-the check did not run}"
[ "$accessibility" = yes ] && axe_verdict "on screen"

# The charts in the DOM, not counting the scripts' text.
svgs=$(python3 -c 'import re, sys
print(re.sub(r"<script>.*?</script>", "", open(sys.argv[1], encoding="utf-8").read(), flags=re.S).count("<svg"))' \
  "$work/dom.html")
drawn=$(sed -n 's/.*data-charts-drawn="\([0-9]*\)".*/\1/p' <<< "$html_tag")
if [ -n "$expected" ]; then
  [ "$svgs" -eq "$expected" ] || failed "$svgs charts in the DOM, expected $expected"
  [ "$drawn" = "$expected" ] || failed "$drawn charts laid out with a size, expected $expected"
fi
if [ "$accessibility" = yes ]; then
  make_copy "$work/print.html" print "$work/axe.js" "$work/axe-check.js"
  open_copy "$work/print.html"
  axe_verdict "with the print style"
  echo "ok: axe-core $(sed -n 's/^\/\*! axe v\([0-9.]*\).*/\1/p' "$axe" | head -n 1) finds no violation" \
    "on screen (a table sorted) or with the print style"
fi
echo "ok: the page's script ran without error; sorting and filtering work;" \
  "$svgs charts, $drawn laid out (expected ${expected:-any})"
