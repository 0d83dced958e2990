// One-row moves: shift the rows on screen with a row delete or insert in
// a window that leaves out the key-help bar, then draw the one new row.
#include "console/con.h"
#include "viewer/viewer.h"

void scroll_down_one() {
    if (top_row >= last_top) return;
    con_window(1, 1, SCREEN_WIDTH, LAST_TEXT_ROW);
    con_goto(1, FIRST_TEXT_ROW);
    con_delete_row();
    con_window(1, 1, SCREEN_WIDTH, SCREEN_HEIGHT);
    ++top_row;
    con_goto(TEXT_COLUMN, LAST_TEXT_ROW);
    con_clear_eol();
    con_write(doc_rows[top_row + TEXT_AREA_ROWS - 1]);
    drawn_top = top_row;
}

void scroll_up_one() {
    if (top_row <= 1) return;
    con_window(1, 1, SCREEN_WIDTH, LAST_TEXT_ROW);
    con_goto(1, FIRST_TEXT_ROW);
    con_insert_row();
    --top_row;
    con_goto(TEXT_COLUMN, FIRST_TEXT_ROW);
    con_clear_eol();
    con_write(doc_rows[top_row]);
    // The window stays without the key-help bar; the main loop restores it.
    drawn_top = top_row;
}
