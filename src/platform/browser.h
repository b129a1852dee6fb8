// What the web page's worker tells the browser's part of the platform layer
// (browser.cpp), and what it asks of it. Before a run the worker hands in the
// folder as it is: every entry's name, and for a file its size, date and the
// number of the JS File that holds its bytes. The run then works on that
// folder in memory: what it creates, writes, renames and removes lies over
// the files handed in, nothing is written anywhere, and every such step is
// noted in order. After the run the worker carries the steps out, in that
// order, on the real folder, so the folder goes through the very states the
// native tool's system calls would take it through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::browser {

// Forgets the folder and the steps of the last run.
void clear_folder();
// A file of the folder, its bytes in the worker's File number `handed`;
// `modified` in milliseconds since the epoch.
void add_file(const std::string& name, std::int64_t size, std::int64_t modified, int handed);
void add_folder(const std::string& name);
// Whether the page holds the lock of the folder's archive (a Web Lock) for
// this run: then every lock the run asks for is its own.
void set_lock_held(bool held);

// The steps of the run, in order, as a JSON array. Each step is an object
// with "op" and the names it works on:
//   {"op":"create","name":N}                      a new empty file
//   {"op":"write","name":N,"offset":O,"data":B}   B: the bytes in base64
//   {"op":"resize","name":N,"size":S}
//   {"op":"copy","from":F,"name":N,"length":L}    F's first L bytes into N
//   {"op":"flush","name":N}                        N's writes reach the disk
//   {"op":"close","name":N}
//   {"op":"rename","from":F,"name":N}              F renamed over N
//   {"op":"remove","name":N}
std::string steps_json();
// How many steps the run has noted so far.
std::size_t step_count();

// The file at `name` as the run leaves it, as the JSON array of its pieces
// in order: {"handed":H,"offset":O,"length":L} for bytes of a handed file,
// {"zeros":L}, or {"data":B} (base64). "null" when there is no such file.
std::string pieces_json(const std::string& name);

}  // namespace platform::browser
