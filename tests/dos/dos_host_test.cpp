// The DOS host's pure parts with the real viewer on the shared core: frames
// on a fake video memory (a row move one block move, only what differs
// written, cursor and attributes right) and the key path from fake DOS calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "console/dos/dos_host.h"
#include "console/escape/keys.h"
#include "tests/support/scripted_host.h"
#include "viewer/viewer.h"

using console::Arrival;
using console::DosInput;
using console::DosHost;
using console::TextVideo;
using Codes = std::vector<std::uint8_t>;

namespace {

struct Call {
    enum Kind { write, move, cursor } kind;
    int a, b, count;  // write: at, -, count; move: to, from, count; cursor: col, row, -
    bool operator==(const Call&) const = default;
};

std::string describe(const std::vector<Call>& calls) {
    std::string s;
    for (const Call& c : calls)
        s += (c.kind == Call::write ? "write(" : c.kind == Call::move ? "move(" : "cursor(") + std::to_string(c.a) + "," +
             std::to_string(c.b) + "," + std::to_string(c.count) + ") ";
    return s;
}

// Video memory as a mode set leaves it, and every call made on it.
constexpr int COLS = console::SCREEN_COLS;
constexpr std::size_t CELLS = console::SCREEN_COLS * console::SCREEN_ROWS;
class FakeVideo final : public TextVideo {
public:
    FakeVideo() { mem.fill(0x0720); }
    void read(int at, int count, std::uint16_t* out) override { std::copy_n(mem.begin() + at, count, out); }
    void write(int at, int count, const std::uint16_t* cells) override {
        calls.push_back({Call::write, at, 0, count});
        // The run's ends are cells that differ: nothing is written again
        // on either side of what changed.
        if (mem[at] == cells[0] || mem[at + count - 1] == cells[count - 1]) ++rewritten;
        std::copy_n(cells, count, mem.begin() + at);
    }
    void move(int to, int from, int count) override {
        calls.push_back({Call::move, to, from, count});
        const std::array<std::uint16_t, CELLS> was = mem;
        std::copy_n(was.begin() + from, count, mem.begin() + to);
    }
    void set_cursor(int col, int row) override {
        calls.push_back({Call::cursor, col, row, 0});
        cur_col = col;
        cur_row = row;
    }
    std::vector<Call> take() {
        std::vector<Call> c;
        c.swap(calls);
        return c;
    }

    std::array<std::uint16_t, CELLS> mem;
    std::vector<Call> calls;
    int rewritten = 0;
    int cur_col = 0, cur_row = 0;
};

// DOS standard input: a device whose keys come in bursts, each typed while
// the reader waits (a wait is a blocking read with nothing typed), or a file.
class FakeDos final : public DosInput {
public:
    explicit FakeDos(FakeVideo& video) : video_(video) {}

    int device_info() override { return device ? 0x80D3 : 0x0002; }  // the console, or a file on drive C
    bool code_waiting() override { return !typed_.empty(); }
    std::uint8_t read_code() override {
        if (typed_.empty()) {
            frames.push_back(video_.take());
            if (on_wait) on_wait();
            if (next_ < bursts.size()) typed_.assign(bursts[next_].begin(), bursts[next_].end());
            else typed_ = {27};  // the script is over: Esc
            ++next_;
        }
        const std::uint8_t c = typed_.front();
        typed_.pop_front();
        return c;
    }
    int read_file(std::uint8_t* buf, int size) override {
        const int n = std::min({size, chunk, static_cast<int>(file.size() - file_pos_)});
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(file_pos_), n, buf);
        file_pos_ += static_cast<std::size_t>(n);
        return n;
    }
    bool input_ready() override { return true; }
    void idle() override {}
    bool break_requested() override { return breaks > 0 && file_pos_ >= break_after && (--breaks, true); }
    void interrupt() override { ++interrupts; }
    // The codes still in the keyboard buffer, for the next program.
    Codes left() const { return Codes(typed_.begin(), typed_.end()); }
    // The same codes typed in one burst or redirected from a file.
    void give(const Codes& codes, bool typed) {
        device = typed;
        bursts = {codes};
        file = codes;
    }

    bool device = true;
    std::vector<Codes> bursts;
    Codes file;
    int chunk = 1 << 20;
    std::vector<std::vector<Call>> frames;  // the calls of each frame shown before a wait
    std::function<void()> on_wait;
    int interrupts = 0;
    int breaks = 0;                // Ctrl-Breaks to come, once break_after bytes of the file are read
    std::size_t break_after = 0;

private:
    FakeVideo& video_;
    std::deque<std::uint8_t> typed_;
    std::size_t next_ = 0;
    std::size_t file_pos_ = 0;
};

// The viewer run to its end through the DOS host; the last frame as the
// host's close shows it.
struct DosRun {
    FakeVideo video;
    FakeDos dos{video};
    std::vector<Call> last;
    std::vector<Call> after_waits;  // the calls after the last wait, before the last frame

    void run(std::uint8_t normal = 0x07) {
        test_support::reset_viewer();
        DosHost io(dos, video, console::con_screen(), normal);
        console::InputLoop loop(io);
        console::con_attach(&loop);
        viewer_main();
        after_waits = video.take();
        io.show(console::con_screen());
        last = video.take();
        console::con_attach(nullptr);
    }
};

// The model's screen as video memory should hold it, worked out here from
// the colours: the start's attribute, blink cleared, where the model has
// its default colours.
std::string video_mismatch(const FakeVideo& v, std::uint8_t normal) {
    const console::Screen& s = console::con_screen();
    for (int r = 1; r <= console::SCREEN_ROWS; ++r)
        for (int c = 1; c <= console::SCREEN_COLS; ++c) {
            const console::Cell& cell = s.at(c, r);
            const int fg = cell.fg == console::DEFAULT_COLOUR ? normal & 0x0F : cell.fg;
            const int bg = cell.bg == console::DEFAULT_COLOUR ? (normal >> 4) & 0x07 : cell.bg;
            const int want = (bg * 16 + fg) << 8 | cell.ch, got = v.mem[static_cast<std::size_t>((r - 1) * console::SCREEN_COLS + c - 1)];
            if (want != got)
                return "col " + std::to_string(c) + " row " + std::to_string(r) + ": " + std::to_string(got) +
                       " for " + std::to_string(want);
        }
    if (v.cur_col != s.cursor_col() || v.cur_row != s.cursor_row()) return "cursor";
    return "";
}

namespace k = test_support::key;
const Codes x{'x'}, f1{0, 59}, enter{13};

}  // namespace

TEST(DosVideo, EveryFrameIsTheModelAndOnlyWhatDiffersIsWritten) {
    const Codes keys[] = {k::up, k::down, k::pgup, k::pgdn, k::home, k::end, x};
    std::mt19937 rng(16);
    for (std::uint8_t normal : {0x07, 0x9E, 0x1E}) {
        DosRun r;
        for (int i = 0; i < 400; ++i) r.dos.bursts.push_back(keys[rng() % std::size(keys)]);
        int frames = 0;
        r.dos.on_wait = [&] {
            ++frames;
            ASSERT_EQ(video_mismatch(r.video, normal), "") << "frame " << frames;
        };
        r.run(normal);
        EXPECT_EQ(frames, 401);
        EXPECT_EQ(video_mismatch(r.video, normal), "");
        EXPECT_EQ(r.video.rewritten, 0);
    }
}

TEST(DosVideo, TheCursorIsSetOnceAFrameAndTheEndIsABlankScreen) {
    DosRun r;
    r.run(0x9E);  // blink set: the reader's normal colours are 0x1E
    const std::vector<Call>& first = r.dos.frames.at(0);
    EXPECT_EQ(std::count(first.begin(), first.end(), Call{Call::cursor, 1, SCREEN_HEIGHT, 0}), 1) << describe(first);
    // After Esc: every cell blank in the text colours, the cursor home.
    for (std::uint16_t cell : r.video.mem) ASSERT_EQ(cell, 0x0720);
    EXPECT_EQ(r.video.cur_col, 1);
    EXPECT_EQ(r.video.cur_row, 1);
}

TEST(DosVideo, TheFirstFrameTakesTheStartsColours) {
    DosRun r;
    r.dos.on_wait = [&] {
        if (r.dos.frames.size() != 1) return;
        const auto at = [&](int c, int row) { return r.video.mem[static_cast<std::size_t>((row - 1) * COLS + c - 1)]; };
        EXPECT_EQ(at(1, 1), (BAR_BG << 4 | BAR_FG) << 8 | ' ');  // title bar: in its colours
        EXPECT_EQ(at(COLS, 1), 0x1E00 | ' ');  // its last column: the first clear's
        EXPECT_EQ(at(2, 12), 0x1E00 | ' ');  // the margin likewise
        EXPECT_EQ(at(COLS, SCREEN_HEIGHT), 0x1E00 | ' ');
        EXPECT_EQ(at(4, 3) & 0xFF00, (TEXT_BG << 4 | TEXT_FG) << 8);  // text: in its colours
    };
    r.run(0x9E);
    EXPECT_EQ(r.dos.frames.size(), 1u);
}

TEST(DosVideo, OneRowMoveIsOneBlockMovePlusOneRowWritten) {
    DosRun r;
    r.dos.bursts = {k::down, k::down, k::up};
    r.run();
    ASSERT_EQ(r.dos.frames.size(), 4u);  // the start, then one a key
    struct Want {
        Call move;
        int row;  // the one row written
    };
    // The text area's rows but the one opened, one row up or down.
    const Call up{Call::move, (FIRST_TEXT_ROW - 1) * COLS, FIRST_TEXT_ROW * COLS, (TEXT_AREA_ROWS - 1) * COLS};
    const Call down{Call::move, FIRST_TEXT_ROW * COLS, (FIRST_TEXT_ROW - 1) * COLS, (TEXT_AREA_ROWS - 1) * COLS};
    const Want want[] = {{up, LAST_TEXT_ROW}, {up, LAST_TEXT_ROW}, {down, FIRST_TEXT_ROW}};
    for (int i = 0; i < 3; ++i) {
        const std::vector<Call>& f = r.dos.frames[static_cast<std::size_t>(i + 1)];
        ASSERT_EQ(f.size(), 2u) << "frame " << i + 1 << ": " << describe(f);  // the cursor stays put
        EXPECT_EQ(f[0], want[i].move) << describe(f);
        EXPECT_EQ(f[1].kind, Call::write);
        EXPECT_EQ(f[1].a / COLS + 1, want[i].row) << describe(f);
        EXPECT_LE(f[1].a + f[1].count, want[i].row * COLS) << describe(f);
    }
}

TEST(DosVideo, KeysThatChangeNothingWriteNothing) {
    DosRun r;
    r.dos.bursts = {x, k::home, k::up, k::pgup, f1, enter, k::end, k::end, k::down, k::pgdn, x};
    r.run();
    ASSERT_EQ(r.dos.frames.size(), 12u);
    for (std::size_t i : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u})
        EXPECT_EQ(r.dos.frames[i], std::vector<Call>{}) << "frame " << i << ": " << describe(r.dos.frames[i]);
    EXPECT_GT(r.dos.frames[7].size(), 0u);  // End moved
}

// The host loop over the DOS host's key path, once the fake is set up.
struct LoopOver {
    DosHost io;
    console::InputLoop loop{io};
    console::CodeQueue& queue = console::con_queue();

    LoopOver(FakeDos& dos, FakeVideo& video) : io(dos, video, console::con_screen(), 0x07) { queue.clear(); }
    void wait() { loop.wait_input(console::con_screen(), queue); }
};

// What the host loop hands the viewer: the queue's codes after one wait.
Codes codes_after_wait(FakeDos& dos) {
    FakeVideo video;
    LoopOver loop(dos, video);
    loop.wait();
    Codes got;
    while (!loop.queue.empty()) got.push_back(loop.queue.pop());
    return got;
}

TEST(DosKeys, ExtendedKeysGiveTheCodesEveryHostGives) {
    // What a terminal sends for each key, decoded as the Unix host does.
    const struct {
        std::string terminal;
        Codes dos;
    } cases[] = {
        {"\x1b[A", k::up},   {"\x1b[B", k::down}, {"\x1b[5~", k::pgup}, {"\x1b[6~", k::pgdn}, {"\x1b[H", k::home},
        {"\x1b[F", k::end},  {"\x1bOP", f1},      {"\x1b[1;5H", {0, 119}}, {"x", x},            {"\r", enter},
    };
    for (const auto& c : cases) {
        console::KeyDecoder decoder;
        console::KeyDecoder::Codes decoded;
        for (char b : c.terminal) decoder.feed(static_cast<std::uint8_t>(b), 0, decoded);
        decoder.finish(decoded);
        ASSERT_EQ(Codes(decoded.begin(), decoded.end()), c.dos) << "the terminal's " << c.terminal.substr(1);
        for (bool device : {true, false}) {
            FakeVideo video;
            FakeDos dos(video);
            dos.give(c.dos, device);
            EXPECT_EQ(codes_after_wait(dos), c.dos) << (device ? "typed: " : "redirected: ") << c.terminal.substr(1);
        }
    }
}

TEST(DosKeys, AnExtendedKeyIsNeverSplitAcrossReads) {
    // Typed keys are read one key at a time (see below), a file's as far
    // as there is room.
    const struct {
        Codes file;
        std::size_t room;
        int chunk;  // the most bytes a DOS file read gives; below 64, a file's case only
        std::vector<Codes> reads, typed_reads;
    } cases[] = {
        {{0, 80, 0, 81}, 3, 64, {{0, 80}, {0, 81}}, {{0, 80}, {0, 81}}},
        {{'x', 0, 80}, 2, 64, {{'x'}, {0, 80}}, {{'x'}, {0, 80}}},
        {{'x', 0, 80, 'y'}, 3, 64, {{'x', 0, 80}, {'y'}}, {{'x'}, {0, 80}, {'y'}}},
        {{0, 80, 'y'}, 64, 1, {{0, 80}, {'y'}}, {}},
    };
    for (const auto& c : cases) {
        for (bool device : {true, false}) {
            if (device && c.chunk < 64) continue;
            FakeVideo video;
            FakeDos dos(video);
            dos.give(c.file, device);
            dos.chunk = c.chunk;
            DosHost io(dos, video, console::con_screen(), 0x07);
            for (const Codes& want : device ? c.typed_reads : c.reads) {
                Arrival in;
                in.room = c.room;
                EXPECT_TRUE(io.read(-1, in));
                EXPECT_EQ(Codes(in.codes.begin(), in.codes.end()), want) << (device ? "typed" : "redirected");
            }
        }
    }
}

TEST(DosKeys, TheEndOfRedirectedInputReadsAsEsc) {
    FakeVideo video;
    FakeDos dos(video);
    dos.device = false;
    dos.file = {0, 81};
    dos.chunk = 1;
    LoopOver loop(dos, video);
    Codes got;
    for (int i = 0; i < 4; ++i) {
        loop.wait();
        got.push_back(loop.queue.pop());
    }
    EXPECT_EQ(got, (Codes{0, 81, 27, 27}));
    EXPECT_TRUE(loop.loop.ended());
}

TEST(DosKeys, CtrlCEndsOnceTheCodesBeforeItAreTakenAndCtrl2DoesNot) {
    const struct {
        Codes input;
        Codes delivered;  // the codes the reader gets before the end
        int interrupts;
    } cases[] = {
        {{3}, {}, 1},
        {{'x', 0, 80, 3, 'y'}, {'x', 0, 80}, 1},
        {{0, 3, 'y'}, {0, 3, 'y'}, 0},  // Ctrl-2: 0 then scan code 3
    };
    for (const auto& c : cases) {
        for (bool device : {true, false}) {
            FakeVideo video;
            FakeDos dos(video);
            dos.give(c.input, device);
            DosHost io(dos, video, console::con_screen(), 0x07);
            Codes got;
            bool open = true;
            for (int i = 0; i < 4 && open; ++i) {
                Arrival in;
                in.room = 64;
                open = io.read(i == 0 ? -1 : 0, in);
                got.insert(got.end(), in.codes.begin(), in.codes.end());
            }
            EXPECT_EQ(got, c.delivered) << (device ? "typed" : "redirected");
            EXPECT_EQ(dos.interrupts, c.interrupts) << (device ? "typed" : "redirected");
        }
    }
}

// Only the console's input device is the keyboard; NUL has nothing to
// read, at once; another device (AUX) is read a byte at a time, a file as
// far as it goes; the end of either reads as Esc.
TEST(DosKeys, OnlyTheConsoleIsTheKeyboardAndNulIsEmpty) {
    using console::Source;
    const struct {
        const char* what;
        int info;  // int 21h AX=4400h's device information
        Source source;
    } cases[] = {
        {"CON", 0x80D3, Source::keyboard},   {"NUL", 0x8084, Source::empty}, {"AUX", 0x80C0, Source::device},
        {"a device at its end", 0x8080, Source::empty}, {"a file", 0x0002, Source::file},
        {"a failed call", -1, Source::file},
    };
    for (const auto& c : cases) EXPECT_EQ(console::source_of(c.info), c.source) << c.what;

    // NUL as DosHost reads it: nothing, so the reader leaves at its first wait.
    class Nul final : public DosInput {
    public:
        int device_info() override { return 0x8084; }
        bool code_waiting() override { return true; }  // the key services on NUL: "waiting", for ever
        std::uint8_t read_code() override {
            ++reads;
            return 0;
        }
        bool break_requested() override { return false; }
        bool input_ready() override { return true; }
        void idle() override {}
        int read_file(std::uint8_t* buf, int size) override {  // zeros for ever, as DOSBox gives
            ++reads;
            for (int i = 0; i < size; ++i) buf[i] = 0;
            return size;
        }
        void interrupt() override {}
        int reads = 0;
    } nul;
    FakeVideo video;
    DosHost io(nul, video, console::con_screen(), 0x07);
    Arrival in;
    in.room = 64;
    EXPECT_FALSE(io.read(-1, in));
    EXPECT_TRUE(in.codes.empty());
    EXPECT_EQ(nul.reads, 0);
}

TEST(DosKeys, BiosKeysGiveTheCodesDosGives) {
    const struct {
        const char* what;
        unsigned key;  // int 16h: scan code high, character low
        Codes codes;
    } cases[] = {
        {"x", 0x2D78, {'x'}},
        {"Esc", 0x011B, {27}},
        {"Enter", 0x1C0D, {13}},
        {"Ctrl-C", 0x2E03, {3}},
        {"Ctrl-Break's 0000h", 0x0000, {3}},
        {"Down", 0x5000, {0, 80}},
        {"grey PageDown", 0x51E0, {0, 81}},
        {"F11", 0x8500, {0, 133}},
        {"Alt-X", 0x2D00, {0, 45}},
        {"Ctrl-2", 0x0300, {0, 3}},
        {"the character E0h from Alt and the keypad", 0x00E0, {0xE0}},
        {"Alt and the keypad: 7", 0x0007, {7}},
    };
    for (const auto& c : cases) {
        const console::KeyCodes k = console::codes_of_key(c.key);
        Codes got{k.first};
        if (k.second) got.push_back(k.second);
        EXPECT_EQ(got, c.codes) << c.what;
    }
}

// Standard input from a serial port (AUX): bytes come when they come, and
// a read of the port with nothing there would wait inside DOS, where no
// key reaches the reader. So the frame is drawn before anything is read,
// each byte is looked for before it is read and read alone (one key a
// read: as from the keyboard, what comes behind the code right behind Esc
// is left for the next program), the reader idles meanwhile,
// and a Ctrl-Break typed while it waits ends it with the frame kept.
TEST(DosKeys, ASerialPortIsReadAByteAtATimeOnceItHasOne) {
    class SerialPort final : public DosInput {
    public:
        explicit SerialPort(FakeVideo& video) : video_(video) {}
        int device_info() override { return 0x80C0; }
        bool code_waiting() override { return false; }
        std::uint8_t read_code() override { return 0; }
        bool input_ready() override { return !ready.empty(); }
        void idle() override {
            if (idles == 0) drawn_before_waiting = !video_.calls.empty();
            if (static_cast<std::size_t>(idles) < arrivals.size()) ready.insert(ready.end(), arrivals[idles].begin(), arrivals[idles].end());
            ++idles;
        }
        int read_file(std::uint8_t* buf, int size) override {
            sizes.push_back(size);
            if (ready.empty()) return 0;  // a blocking read, here the port's end
            buf[0] = ready.front();
            ready.pop_front();
            return 1;
        }
        bool break_requested() override { return break_after_idles > 0 && idles >= break_after_idles; }
        void interrupt() override { ++interrupts; }

        std::vector<Codes> arrivals;  // what has come by each idle
        std::deque<std::uint8_t> ready;
        int break_after_idles = 0;
        int idles = 0, interrupts = 0;
        bool drawn_before_waiting = false;
        std::vector<int> sizes;

    private:
        FakeVideo& video_;
    };
    const struct {
        const char* what;
        std::vector<Codes> arrivals;
        int break_after_idles;
        Codes screen_after;  // the codes whose screen is the last frame
        Codes left;
    } cases[] = {
        {"PageDown, its scan code late, then Esc and a command", {{}, {0}, {}, {81}, {27, 'd', 'i', 'r', 13}}, 0, {0, 81}, {'i', 'r', 13}},
        {"nothing on the port, then Ctrl-Break", {}, 4, {}, {}},
        {"Down, then Ctrl-Break", {{0, 80}}, 3, {0, 80}, {}},
    };
    for (const auto& c : cases) {
        FakeVideo video;
        SerialPort port(video);
        port.arrivals = c.arrivals;
        port.break_after_idles = c.break_after_idles;
        test_support::reset_viewer();
        DosHost io(port, video, console::con_screen(), 0x07);
        console::InputLoop loop(io);
        console::con_attach(&loop);
        viewer_main();
        console::con_attach(nullptr);
        EXPECT_TRUE(port.drawn_before_waiting) << c.what;
        for (int size : port.sizes) EXPECT_EQ(size, 1) << c.what;
        EXPECT_EQ(Codes(port.ready.begin(), port.ready.end()), c.left) << c.what;
        EXPECT_EQ(port.interrupts, c.break_after_idles ? 1 : 0) << c.what;
        if (c.break_after_idles) {  // the frame kept: the model's after the codes read
            DosRun want;  // the same keys typed: the frame at the wait after them
            if (!c.screen_after.empty()) want.dos.bursts = {c.screen_after};
            std::array<std::uint16_t, CELLS> frame{};
            int waits = 0;
            want.dos.on_wait = [&] {
                if (++waits == (c.screen_after.empty() ? 1 : 2)) frame = want.video.mem;
            };
            want.run();
            EXPECT_EQ(video.mem, frame) << c.what;
        }
    }
}

// A Ctrl-Break typed while a redirected file is read: the codes read
// before it are taken, then the program ends with the frame kept.
TEST(DosKeys, CtrlBreakEndsARedirectedFile) {
    FakeVideo video;
    FakeDos dos(video);
    dos.give({0, 81, 0, 80, 0, 81}, false);
    dos.chunk = 2;
    dos.breaks = 1;
    dos.break_after = 4;
    DosHost io(dos, video, console::con_screen(), 0x07);
    Codes got;
    for (int i = 0; i < 6 && dos.interrupts == 0; ++i) {
        Arrival in;
        in.room = 2;
        io.read(-1, in);
        got.insert(got.end(), in.codes.begin(), in.codes.end());
    }
    EXPECT_EQ(got, (Codes{0, 81, 0, 80}));
    EXPECT_EQ(dos.interrupts, 1);
}

// What is typed behind Esc stays in the keyboard buffer for the next
// program: the reader takes the one code right behind a key with it (how
// it reads a two-code key) and no more. And a frame is drawn only once the
// keys typed at once are taken: a look at the buffer, not a read.
TEST(DosKeys, KeysTypedBehindEscStayInTheKeyboardBuffer) {
    const struct {
        const char* name;
        Codes typed;
        Codes left;
    } cases[] = {
        {"a command behind Esc", {27, 'd', 'i', 'r', 13}, {'i', 'r', 13}},
        {"behind moves and Esc", {0, 80, 0, 80, 27, 'c', 'l', 's', 13}, {'l', 's', 13}},
        {"behind Esc and an extended key", {27, 0, 72, 'v', 'e', 'r'}, {'v', 'e', 'r'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DosRun r;
        r.dos.bursts = {c.typed};
        r.run();
        EXPECT_EQ(r.dos.left(), c.left);
        EXPECT_EQ(describe(r.after_waits), "") << "frames drawn while keys waited";
    }
}
