// An emulator child: started with its end of a socket as stdin and stdout,
// fed the renderer's bytes, and asked for its whole screen when read.
#include "tests/support/child_screen.h"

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

std::uint8_t colour_of(char code) {
    if (code == '.') return console::DEFAULT_COLOUR;
    if (code >= '0' && code <= '9') return static_cast<std::uint8_t>(code - '0');
    if (code >= 'a' && code <= 'f') return static_cast<std::uint8_t>(code - 'a' + 10);
    return 0xFE;  // something the reader never sends
}

}  // namespace

std::string support_file(const char* name) {
    const std::string here = __FILE__;  // builds name their sources by full path
    return here.substr(0, here.rfind('/') + 1) + name;
}

[[noreturn]] void ChildScreen::fail(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n(%s)\n", name_.c_str(), why.c_str(), needs_.c_str());
    std::abort();
}

ChildScreen::ChildScreen(int cols, int rows, std::string name, std::string needs, std::vector<std::string> args)
    : Emulator(cols, rows), name_(std::move(name)), needs_(std::move(needs)) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) fail(std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(sv[1]);
    fd_ = sv[0];
    if (rc != 0) fail("cannot start " + args[0] + ": " + std::strerror(rc));
}

ChildScreen::~ChildScreen() { end(); }

void ChildScreen::end() {
    if (pid_ < 0) return;
    close(fd_);  // the child reads the end of its input and leaves
    fd_ = -1;
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

void ChildScreen::send(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("the child stopped reading");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string ChildScreen::read(std::size_t n) const {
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

void ChildScreen::feed(std::string_view bytes) {
    if (bytes.empty()) return;
    std::string command = "F " + std::to_string(bytes.size()) + "\n";
    command += bytes;
    send(command);
    fresh_ = false;
}

void ChildScreen::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    send("R " + std::to_string(cols) + " " + std::to_string(rows) + "\n");
    fresh_ = false;
}

void ChildScreen::refresh() const {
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

TermCell ChildScreen::cell(int col, int row) const {
    refresh();
    const std::string& codes = codes_[row - 1];
    return TermCell{static_cast<unsigned char>(codes[col - 1]), colour_of(codes[cols_ + col - 1]),
                    colour_of(codes[2 * cols_ + col - 1])};
}

int ChildScreen::cursor_col() const {
    refresh();
    return cursor_col_;
}

int ChildScreen::cursor_row() const {
    refresh();
    return cursor_row_;
}

}  // namespace test_support
