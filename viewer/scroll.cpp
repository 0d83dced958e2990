// One-row moves: shift the rows on screen with a row delete or insert in
// a window that leaves out the key-help bar, then draw the one new row.
#include "console/con.h"
#include "document/doc_rows.h"
#include "viewer/viewer.h"

void scroll_down_one() {
    if (top_row >= last_top) return;
    con_window(1, 1, 80, 24);
    con_goto(1, 2);
    con_delete_row();
    con_window(1, 1, 80, 25);
    ++top_row;
    con_goto(4, 24);
    con_clear_eol();
    con_write(doc_rows[top_row + 22]);
    drawn_top = top_row;
}

void scroll_up_one() {
    if (top_row <= 1) return;
    con_window(1, 1, 80, 24);
    con_goto(1, 2);
    con_insert_row();
    --top_row;
    con_goto(4, 2);
    con_clear_eol();
    con_write(doc_rows[top_row]);
    // The window stays at rows 1 to 24; the main loop restores it.
    drawn_top = top_row;
}
