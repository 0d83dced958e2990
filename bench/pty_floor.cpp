// The floor for vs_less: what any program costs in a pseudo-terminal, with
// none of the work. Writes its first argument (ours' first frame) at once,
// then takes the terminal raw and answers every read of keys with its
// second argument (ours' frame for one Down), until a read holds 'q'.
// Linked statically, so that no loading is counted either.
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

bool put(const char* p) {
    std::size_t left = std::strlen(p);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, left);
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !put(argv[1])) return 1;
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    char keys[256];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
        if (n <= 0) return 1;
        if (std::memchr(keys, 'q', static_cast<std::size_t>(n))) return 0;
        if (!put(argv[2])) return 1;
    }
}
