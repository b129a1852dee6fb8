#!/usr/bin/env bash
# Opens a report page in headless Chromium and checks, in the DOM the page
# leaves behind, that its script ran to the end without an uncaught error,
# that its charts are there and laid out with a size, and that sorting and
# the name filter work: a copy of the page is opened with a script added at
# its end that clicks a column heading twice and types into a filter, and
# notes what went wrong (so the page needs a table of three rows or more).
#
#   tools/check_report_in_browser.sh REPORT.html [EXPECTED_CHARTS]
#
# EXPECTED_CHARTS defaults to the number in expected_svg_count beside the
# page, when there is one. Exits 77 (skipped) when Chromium is not installed:
# `bash tools/install_deps.sh test` installs it.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 REPORT.html [EXPECTED_CHARTS]" >&2
  exit 2
fi
page=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
expected=${2:-}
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
copy="$work/report.html"
python3 - "$page" "$copy" "$interaction_check" <<'PY'
import sys
source, copy, script = sys.argv[1], sys.argv[2], sys.argv[3].encode()
page = open(source, "rb").read()
at = page.rindex(b"</body>")
open(copy, "wb").write(page[:at] + script + b"\n" + page[at:])
PY
url="file://$(url_path "$copy")"

# Root needs --no-sandbox; the rest keeps the browser off the network and
# away from any profile but a fresh one.
status=0
timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --enable-logging=stderr --v=0 \
  --dump-dom "$url" > "$work/dom.html" 2> "$work/stderr.txt" || status=$?

failed() {
  echo "FAIL: $*"
  echo "--- chromium's stderr (last lines) ---"
  tail -n 20 "$work/stderr.txt"
  exit 1
}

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

interaction=$(sed -n 's/.*data-interaction="\([^"]*\)".*/\1/p' <<< "$html_tag")
[ "$interaction" = ok ] || failed "sorting or filtering: ${interaction:-the check did not run}"

svgs=$(grep -o '<svg' "$work/dom.html" | wc -l)
drawn=$(sed -n 's/.*data-charts-drawn="\([0-9]*\)".*/\1/p' <<< "$html_tag")
if [ -n "$expected" ]; then
  [ "$svgs" -eq "$expected" ] || failed "$svgs charts in the DOM, expected $expected"
  [ "$drawn" = "$expected" ] || failed "$drawn charts laid out with a size, expected $expected"
fi
echo "ok: the page's script ran without error; sorting and filtering work;" \
  "$svgs charts, $drawn laid out (expected ${expected:-any})"
