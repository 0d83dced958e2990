// The entry, the screen frame and the main loop with its key dispatch.
#include "viewer/viewer.h"

#include "console/con.h"

std::int16_t top_row = 1;
std::int16_t drawn_top = 0;
std::int16_t last_top = 0;
std::int16_t key_code = 0;
std::int16_t ext_code = 0;
std::int16_t paint_row = 0;
std::int16_t paint_doc = 0;

void viewer_main() {
    last_top = LAST_TOP;
    draw_frame();
    run_viewer();
    con_clear();
}

void draw_frame() {
    con_set_mode(2);
    con_clear();
    con_set_bg(BAR_BG);
    con_set_fg(BAR_FG);
    con_write(TITLE_TEXT);
    con_goto(1, KEY_HELP_ROW);
    // One short of the row: the last cell of the last row is never
    // written, or the cursor would wrap below the screen and scroll it.
    con_write(KEY_HELP_TEXT);
    con_set_bg(TEXT_BG);
    con_set_fg(TEXT_FG);
}

void repaint_text_area() {
    for (paint_row = FIRST_TEXT_ROW; paint_row <= LAST_TEXT_ROW; ++paint_row) {
        paint_doc = static_cast<std::int16_t>(top_row + paint_row - FIRST_TEXT_ROW);
        con_goto(TEXT_COLUMN, paint_row);
        con_clear_eol();
        con_write(doc_rows[paint_doc]);
    }
}

void read_key() {
    key_code = 0;
    ext_code = 0;
    key_code = static_cast<std::int16_t>(con_get_code());
    if (con_key_waiting()) ext_code = static_cast<std::int16_t>(con_get_code());
}

void run_viewer() {
    while (key_code != ESC_CODE) {
        con_window(1, 1, SCREEN_WIDTH, SCREEN_HEIGHT);
        if (drawn_top != top_row) {
            repaint_text_area();
            drawn_top = top_row;
        }
        con_goto(1, KEY_HELP_ROW);
        read_key();
        if (ext_code == SCAN_DOWN) scroll_down_one();
        if (ext_code == SCAN_UP) scroll_up_one();
        if (ext_code == SCAN_PGUP) top_row = static_cast<std::int16_t>(top_row - TEXT_AREA_ROWS);
        if (ext_code == SCAN_HOME) top_row = 1;
        if (top_row < 1) top_row = 1;
        if (ext_code == SCAN_PGDN) top_row = static_cast<std::int16_t>(top_row + TEXT_AREA_ROWS);
        if (ext_code == SCAN_END) top_row = last_top;
        if (top_row > last_top) top_row = last_top;
    }
}
