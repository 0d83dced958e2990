// The con_ operations: drawing goes to the screen model, keys come from
// the attached input loop, which shows the model whenever it waits.
#include "console/con.h"

#include "console/input_loop.h"
#include "console/key_codes.h"
#include "console/input_loop.h"
#include "console/key_codes.h"

namespace console {
namespace {
Screen the_screen;
CodeQueue the_queue;
InputLoop* the_loop = nullptr;
}  // namespace

Screen& con_screen() { return the_screen; }
CodeQueue& con_queue() { return the_queue; }
void con_attach(InputLoop* loop) { the_loop = loop; }

bool key_waiting() {
    if (the_queue.empty() && the_loop) the_loop->poll_input(the_queue);
    return !the_queue.empty();
}

int get_code() {
    while (!key_waiting() && the_loop) the_loop->wait_input(the_screen, the_queue);
    return the_queue.empty() ? ESC_CODE : the_queue.pop();  // no loop: nothing can ever come
}

}  // namespace console

using console::con_queue;
using console::con_screen;

void con_set_mode(int) { con_screen().set_mode(); }
void con_window(int left, int top, int right, int bottom) { con_screen().window(left, top, right, bottom); }
void con_goto(int col, int row) { con_screen().go_to(col, row); }
void con_clear() { con_screen().clear(); }
void con_clear_eol() { con_screen().clear_eol(); }
void con_write(const char* text) { con_screen().write(text); }
void con_insert_row() { con_screen().insert_row(); }
void con_delete_row() { con_screen().delete_row(); }
void con_set_fg(int colour) { con_screen().set_fg(colour); }
void con_set_bg(int colour) { con_screen().set_bg(colour); }

bool con_key_waiting() { return console::key_waiting(); }
int con_get_code() { return console::get_code(); }
