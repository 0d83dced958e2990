// The web host: keys from the page's keydown events, frames drawn as the
// page's rows. The reader's loop waits for a key as on every host; here
// the wait hands the browser back its thread (ASYNCIFY) until one comes.
#include <emscripten.h>

#include "console/host.h"
#include "console/input_loop.h"
#include "console/key_codes.h"
#include "console/web/page_rows.h"
#include "console/web/web_keys.h"

// The page's side (page.html passes it in as qdocPage).
EM_JS(void, page_set_row, (int row, const char* markup), { Module.qdocPage.setRow(row, UTF8ToString(markup)); });
EM_JS(void, page_move_rows, (int top, int bottom, int count), { Module.qdocPage.moveRows(top, bottom, count); });
EM_JS(void, page_shown, (), { Module.qdocPage.shown(); });
EM_JS(void, page_ended, (), { Module.qdocPage.ended(); });
EM_ASYNC_JS(void, page_wait_key, (), { await new Promise(function(wake) { Module.qdocWake = wake; }); });

namespace console {
namespace {

constexpr std::uint8_t NORMAL = 0x07;  // the page's own colours: light gray on black

// Keys that came and the reader has not yet read. Whole keys only: one
// that does not fit is dropped, as a full keyboard buffer drops it.
CodeQueue typed;
char key_name[64];

class WebHost final : public HostIo {
public:
    std::int64_t now_ms() override { return 0; }  // no decoder: time never matters
    void service() override {}
    void show(Screen& screen) override {
        rows_.update(
            screen, [](int top, int bottom, int count) { page_move_rows(top, bottom, count); },
            [](int row, const std::string& markup) { page_set_row(row, markup.c_str()); });
        page_shown();
    }
    bool read(int timeout_ms, Arrival& in) override {
        if (typed.empty() && timeout_ms != 0) page_wait_key();
        // An extended key's two codes go on together.
        while (!typed.empty() && in.codes.size() + 2 <= in.room) {
            const std::uint8_t code = typed.pop();
            in.codes.push_back(code);
            if (code == EXTENDED_KEY && !typed.empty()) in.codes.push_back(typed.pop());
        }
        return true;
    }

private:
    PageRows rows_{NORMAL};
};

WebHost* host = nullptr;
InputLoop* loop = nullptr;

}  // namespace

void host_open() {
    static WebHost io;
    static InputLoop the_loop(io);
    host = &io;
    loop = &the_loop;
    con_attach(loop);
}

void host_close() {
    host->show(con_screen());
    con_attach(nullptr);
    page_ended();
}

}  // namespace console

extern "C" {

// Where the page writes a keydown's key (UTF-8, NUL-terminated).
EMSCRIPTEN_KEEPALIVE char* qdoc_key_name() { return console::key_name; }
EMSCRIPTEN_KEEPALIVE int qdoc_key_name_size() { return sizeof console::key_name; }

// A keydown, its key in qdoc_key_name(): its codes queued for the reader.
// Returns 1 when the page keeps the key from the browser. Called while
// the reader waits, so it only queues; the page then wakes the reader.
EMSCRIPTEN_KEEPALIVE int qdoc_key(int mods) {
    const console::WebKey k = console::web_key(console::key_name, mods);
    if (k.count > 0 && console::typed.room() >= k.count)
        for (int i = 0; i < k.count; ++i) console::typed.push(k.codes[i]);
    return k.taken ? 1 : 0;
}

// 1 when the page keeps the key in qdoc_key_name() from the browser; it
// queues nothing (for keys that wait for an instance still starting).
EMSCRIPTEN_KEEPALIVE int qdoc_key_taken(int mods) { return console::web_key(console::key_name, mods).taken ? 1 : 0; }

// 1 when keys are waiting for the reader.
EMSCRIPTEN_KEEPALIVE int qdoc_keys_waiting() { return console::typed.empty() ? 0 : 1; }

}
