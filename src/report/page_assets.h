// The style sheet and the script of the report page, kept inline so the page
// is one file that needs nothing else. The tables and charts are plain HTML
// and SVG; the script only adds sorting and the name filter, so the page reads
// the same without it.
#pragma once

#include <string_view>

// The print block has to stay last: its rules win over screen rules of equal weight only by coming
// later. `ol.stock li.changed` is repeated there because `.changed` alone is too weak to override
// its blue. `[data-js]` needs !important, since the script unhides those elements when it runs.
// The script also relies on names styled here: it finds `table.changes`, `td.key` and `.count`,
// and sets the aria-sort that draws the arrow after a header's button, so rename them in both. As
// a raw string, escapes such as \25B2 reach the browser unchanged.
inline constexpr std::string_view PAGE_STYLE = R"css(
*{box-sizing:border-box}
html{color-scheme:light}
body{margin:0 auto;max-width:1180px;padding:16px 20px 48px;color:#1f2328;background:#fff;
  font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
h1{font-size:24px;margin:8px 0 12px}
h2{font-size:20px;margin:36px 0 8px;padding-bottom:4px;border-bottom:2px solid #d0d7de}
h3{font-size:16px;margin:24px 0 8px}
.count{font-size:13px;font-weight:normal;color:#57606a;margin-left:6px}
dl.run{display:grid;grid-template-columns:max-content 1fr;gap:4px 16px;margin:0 0 12px}
dl.run dt{font-weight:600}
dl.run dd{margin:0;overflow-wrap:anywhere}
code{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;font-size:13px;
  background:#f6f8fa;padding:1px 4px;border-radius:4px}
nav ul{margin:4px 0;padding-left:20px}
.legend{color:#57606a}
.filter input{font:inherit;padding:4px 8px;width:min(320px,100%);border:1px solid #8c959f;border-radius:6px}
.charts{display:flex;flex-wrap:wrap;gap:12px;margin:8px 0}
.charts svg{max-width:100%;height:auto;border:1px solid #d0d7de;border-radius:6px;background:#fff;
  font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
.table-wrap{overflow-x:auto}
table.changes{border-collapse:collapse;font-variant-numeric:tabular-nums;margin:4px 0 8px}
th,td{padding:3px 10px;border-bottom:1px solid #eaeef2;text-align:right;white-space:nowrap}
th{background:#f6f8fa;font-weight:600}
th.key,td.key{text-align:left}
th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
tbody tr:nth-child(even){background:#f9fafb}
.up{color:#1a7f37}
.down{color:#cf222e}
/* 4.5:1 or more on white and on the striped rows */
.same{color:#656d76}
.changed{color:#0550ae}
.delta{font-size:12px;margin-left:6px}
.empty{color:#57606a;font-style:italic}
ul.settings{margin:0 0 12px;padding-left:20px}
ul.settings .setting{margin-left:10px;white-space:nowrap}
ol.stock{margin:0;padding-left:22px}
ol.stock li.changed{color:#0550ae}
@media print{
/* A4 and Letter alike: the page's width is about 7 inches; nothing may be
   wider, or the browser shrinks the whole page and its text with it. */
@page{margin:12mm}
body{max-width:none;padding:0;color:#000;font-size:9pt}
h1{font-size:15pt}
h2{font-size:13pt;margin-top:18pt}
h3{font-size:11pt}
.count,code,.delta{font-size:8.5pt}
dl.run dd,code{word-break:break-all}
.filter,nav,[data-js]{display:none!important}
.up,.down,.same,.changed,.count,.legend,.empty,ol.stock li.changed{color:#000}
tbody tr:nth-child(even){background:none}
tr,svg{break-inside:avoid;page-break-inside:avoid}
thead{display:table-header-group}
/* Chromium paints no button in a header row it repeats on a new page: the
   sort buttons' boxes go, their text stays. */
th button{display:contents}
h2,h3{break-after:avoid;page-break-after:avoid}
.table-wrap{overflow:visible}
table.changes{width:100%}
th,td{white-space:normal;overflow-wrap:break-word;padding:2pt 3pt}
td.key:first-child{white-space:nowrap}
.delta{display:block;margin:0}
ul.settings .setting{white-space:normal}
.charts{display:block}
.charts svg{display:block;width:100%;margin:0 0 8pt}
code{background:none}
}
)css";

// Sets data-ready="yes" on <html> when it has run, and data-error to the
// message of any uncaught error, so that a browser check can read both from
// the page's DOM; data-charts-drawn counts the charts laid out with a size.
inline constexpr std::string_view PAGE_SCRIPT = R"js(
(function () {
  'use strict';
  var root = document.documentElement;
  window.addEventListener('error', function (event) {
    root.setAttribute('data-error', String(event.message || 'script error'));
  });
  var each = function (list, action) { Array.prototype.forEach.call(list, action); };
  var collator = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});
  var records = function (n) { return n === 1 ? '1 record' : n + ' records'; };

  // Numbers sort by their new value, text by natural order; empty cells go
  // last either way, and equal rows keep their order.
  function sortTable(table, column, header) {
    var numeric = header.getAttribute('data-sort') === 'number';
    var ascending = header.getAttribute('aria-sort') !== 'ascending';
    var body = table.tBodies[0];
    var rows = Array.prototype.map.call(body.rows, function (row, index) {
      var cell = row.cells[column];
      var value = numeric ? parseFloat(cell.getAttribute('data-new')) : cell.textContent;
      return {row: row, index: index, value: value};
    });
    rows.sort(function (a, b) {
      if (numeric && (isNaN(a.value) || isNaN(b.value))) {
        if (isNaN(a.value) && isNaN(b.value)) return a.index - b.index;
        return isNaN(a.value) ? 1 : -1;
      }
      var order = numeric ? a.value - b.value : collator.compare(a.value, b.value);
      if (order === 0) return a.index - b.index;
      return ascending ? order : -order;
    });
    each(header.parentNode.cells, function (cell) { cell.removeAttribute('aria-sort'); });
    header.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
    var sorted = document.createDocumentFragment();
    rows.forEach(function (entry) { sorted.appendChild(entry.row); });
    body.appendChild(sorted);
  }

  each(document.querySelectorAll('table.changes'), function (table) {
    if (!table.tHead || !table.tBodies.length) return;
    each(table.tHead.rows[0].cells, function (header, column) {
      var button = document.createElement('button');
      button.type = 'button';
      button.title = 'Sort by this column';
      while (header.firstChild) button.appendChild(header.firstChild);
      header.appendChild(button);
      button.addEventListener('click', function () { sortTable(table, column, header); });
    });
  });

  // Hides the rows whose id and name do not hold the text typed.
  each(document.querySelectorAll('input[data-filter]'), function (input) {
    var area = input.closest('section.area');
    input.addEventListener('input', function () {
      var wanted = input.value.trim().toLowerCase();
      each(area.querySelectorAll('section.game-table'), function (section) {
        var shown = 0;
        each(section.querySelectorAll('tbody tr'), function (row) {
          var key = Array.prototype.map.call(row.querySelectorAll('td.key'), function (cell) {
            return cell.textContent;
          }).join(' ').toLowerCase();
          row.hidden = wanted !== '' && key.indexOf(wanted) < 0;
          if (!row.hidden) shown += 1;
        });
        var count = section.querySelector('.count');
        var total = Number(count.getAttribute('data-total'));
        count.textContent = wanted === '' ? records(total) : shown + ' of ' + records(total);
      });
    });
  });

  each(document.querySelectorAll('[data-js]'), function (element) { element.hidden = false; });
  var drawn = Array.prototype.filter.call(document.querySelectorAll('svg.chart'), function (svg) {
    var box = svg.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  });
  root.setAttribute('data-charts-drawn', String(drawn.length));
  root.setAttribute('data-ready', 'yes');
})();
)js";
