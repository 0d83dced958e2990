// The pyte child: started with its end of a socket as stdin and stdout,
// fed the renderer's bytes, and asked for its whole screen when read.
#include "tests/support/pyte_screen.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test_support {
namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr,
                 "pyte_screen: %s\n(the check needs python3-pyte under /usr/bin/python3: "
                 "tools/need-packages.sh python3-pyte)\n",
                 why.c_str());
    std::abort();
}

// The script lies beside this file; builds name their sources by full path.
std::string script_path() {
    std::string path = __FILE__;
    return path.substr(0, path.rfind('.')) + ".py";
}

std::uint8_t colour_of(char code) {
    if (code == '.') return console::DEFAULT_COLOUR;
    if (code >= '0' && code <= '9') return static_cast<std::uint8_t>(code - '0');
    if (code >= 'a' && code <= 'f') return static_cast<std::uint8_t>(code - 'a' + 10);
    return 0xFE;  // something the reader never sends
}

}  // namespace

PyteScreen::PyteScreen(int cols, int rows) : Emulator(cols, rows) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) fail(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    const std::string script = script_path(), c = std::to_string(cols), r = std::to_string(rows);
    char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(c.c_str()), const_cast<char*>(r.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sv[1]);
    fd_ = sv[0];
    if (rc != 0) fail(std::string("cannot start /usr/bin/python3: ") + std::strerror(rc));
}

PyteScreen::~PyteScreen() {
    close(fd_);  // the child reads the end of its input and leaves
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void PyteScreen::send(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("the child stopped reading");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string PyteScreen::read(std::size_t n) const {
    while (pending_.size() < n) {
        char buf[65536];
        const ssize_t got = ::read(fd_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) fail("the child ended before answering");
        pending_.append(buf, static_cast<std::size_t>(got));
    }
    std::string taken = pending_.substr(0, n);
    pending_.erase(0, n);
    return taken;
}

void PyteScreen::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    std::string command = "F " + std::to_string(bytes.size()) + "\n";
    command += bytes;
    send(command);
    fresh_ = false;
}

void PyteScreen::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    send("R " + std::to_string(cols) + " " + std::to_string(rows) + "\n");
    fresh_ = false;
}

void PyteScreen::refresh() const {
    if (fresh_) return;
    send("D\n");
    if (std::sscanf(read(12).c_str(), "%d %d", &cursor_col_, &cursor_row_) != 2) fail("no cursor in the dump");
    // Each row: how many cells follow, their characters, foregrounds and
    // backgrounds; the cells after them are blank in default colours.
    const std::size_t width = static_cast<std::size_t>(cols_);
    codes_.assign(static_cast<std::size_t>(rows_), std::string(width, ' ') + std::string(2 * width, '.'));
    for (std::string& row : codes_) {
        const int n = std::atoi(read(5).c_str());
        if (n < 0 || n > cols_) fail("a row of the wrong width in the dump");
        const std::string cells = read(3 * static_cast<std::size_t>(n) + 1);
        for (std::size_t part = 0; part < 3; ++part) row.replace(part * width, n, cells, part * n, n);
    }
    fresh_ = true;
}

TermCell PyteScreen::cell(int col, int row) const {
    refresh();
    const std::string& codes = codes_[row - 1];
    return TermCell{static_cast<unsigned char>(codes[col - 1]), colour_of(codes[cols_ + col - 1]),
                    colour_of(codes[2 * cols_ + col - 1])};
}

int PyteScreen::cursor_col() const {
    refresh();
    return cursor_col_;
}

int PyteScreen::cursor_row() const {
    refresh();
    return cursor_row_;
}

}  // namespace test_support
