// The reader's own logic: the entry, the frame, the main loop and the
// one-row moves, as free functions over a few global integers.
#pragma once

#include <cstdint>

#include "console/key_codes.h"
#include "console/screen.h"
#include "document/doc_rows.h"

// The screen is the console model's (console/screen.h), so the two sizes
// cannot differ; the text area is what the two bars leave of it.
constexpr std::int16_t SCREEN_WIDTH = console::SCREEN_COLS;
constexpr std::int16_t SCREEN_HEIGHT = console::SCREEN_ROWS;
constexpr std::int16_t TEXT_AREA_ROWS = SCREEN_HEIGHT - 2;

// The screen around the text area: the title bar above it, the key-help
// bar below, and a margin before each row's text.
constexpr std::int16_t TITLE_ROW = 1;
constexpr std::int16_t FIRST_TEXT_ROW = TITLE_ROW + 1;
constexpr std::int16_t LAST_TEXT_ROW = FIRST_TEXT_ROW + TEXT_AREA_ROWS - 1;
constexpr std::int16_t KEY_HELP_ROW = LAST_TEXT_ROW + 1;
constexpr std::int16_t TEXT_COLUMN = 4;  // columns 1 to 3 are the margin
static_assert(KEY_HELP_ROW == SCREEN_HEIGHT, "the text area and its bars fill the screen");

// The largest top row: the last text area ends on the manual's last row.
constexpr std::int16_t LAST_TOP = DOC_ROW_COUNT - TEXT_AREA_ROWS;
static_assert(LAST_TOP >= 1, "the manual is shorter than one text area");

// The bars, a row each but its last cell, which is never written.
constexpr const char* TITLE_TEXT = "                        Quillabentrox V3.6 Documentation                       ";
constexpr const char* KEY_HELP_TEXT = "    Press Up, Down, PageUp, PageDown, Home, or End to move, or Esc to exit!    ";
constexpr int text_length(const char* text) {
    int n = 0;
    while (text[n] != '\0') ++n;
    return n;
}
static_assert(text_length(TITLE_TEXT) == SCREEN_WIDTH - 1 && text_length(KEY_HELP_TEXT) == SCREEN_WIDTH - 1,
              "each bar fills its row but the last cell");
// Their colours and the text area's, as the console's colour numbers: the
// bars black on light gray, the text light gray on black.
constexpr std::int16_t BAR_FG = 0, BAR_BG = 7;
constexpr std::int16_t TEXT_FG = 7, TEXT_BG = 0;

extern std::int16_t top_row;    // document row on screen row 2
extern std::int16_t drawn_top;  // top_row the text area last showed
extern std::int16_t last_top;   // largest top_row
extern std::int16_t key_code;   // first code of the last key
extern std::int16_t ext_code;   // code waiting right behind it, or 0
extern std::int16_t paint_row;  // repaint's screen row
extern std::int16_t paint_doc;  // repaint's document row

void viewer_main();
void draw_frame();
// The main loop: its key dispatch tests scan codes in ext_code and Esc in
// key_code, by their names in console/key_codes.h.
void run_viewer();
void repaint_text_area();
void read_key();
void scroll_down_one();
void scroll_up_one();
