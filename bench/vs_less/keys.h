// The keys it types, as xterm sends them, the walk through the
// manual, and what each key does to a program's view of the manual.
#pragma once

#include <string>
#include <vector>

namespace vs_less {

enum class Key { up, down, pgup, pgdn, home, end, esc, q };
enum class Kind { row, page, jump, noop };
inline constexpr int KIND_COUNT = 4;
extern const char* const KIND_NAME[KIND_COUNT];

const char* key_name(Key k);

// What xterm sends: arrows and Home/End in their SS3 forms while the
// program has asked for application cursor keys, CSI forms otherwise.
std::string key_bytes(Key k, bool app_cursor);

// The walk, the same keys for both.
std::vector<Key> script();

// A program's text window over the manual: its top row (1-based), moved as
// the program moves it. Ours shows 23 rows and pages 23; less shows 24 and
// pages 24. Tells what kind of move a key is for that program, and which
// row a one-row move brings in.
struct View {
    int top = 1, rows, last_top, page;
    View(int doc_rows, int window_rows) : rows(window_rows), last_top(doc_rows - window_rows + 1), page(window_rows) {}
    Kind step(Key k, int& new_row);
};

}  // namespace vs_less
