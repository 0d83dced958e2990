// The console operations the viewer draws with and reads keys from:
// drawing changes the screen model, keys come from the attached host.
#pragma once

void con_set_mode(int mode);
void con_window(int left, int top, int right, int bottom);
void con_goto(int col, int row);
void con_clear();
void con_clear_eol();
void con_write(const char* text);
void con_insert_row();
void con_delete_row();
void con_set_fg(int colour);
void con_set_bg(int colour);
bool con_key_waiting();
int con_get_code();
