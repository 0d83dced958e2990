// Readers of /proc/PID: the file formats of proc(5), parsed where the
// pty tests and the benchmarks share them.
#include "procstat/proc_stats.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

namespace procstat {
namespace {

// The fields of /proc/PID/stat after the command name, numbered as in
// proc(5) (fields[3] is the state); empty when unreadable.
std::vector<std::string> stat_fields(pid_t pid) {
    const std::optional<std::string> text = file_text(pid, "stat");
    if (!text) return {};
    const std::size_t close = text->rfind(')');  // the name may hold spaces and parentheses
    if (close == std::string::npos) return {};
    std::vector<std::string> fields(3);
    std::istringstream rest(text->substr(close + 1));
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

// System calls in which a program blocks waiting for input.
const std::set<long>& waiting_calls() {
    static const std::set<long> calls = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
        SYS_ppoll, SYS_pselect6, SYS_epoll_pwait, SYS_read,
    };
    return calls;
}

}  // namespace

std::optional<std::string> file_text(pid_t pid, std::string_view file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(file));
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long cpu_ticks(pid_t pid) {
    const std::vector<std::string> f = stat_fields(pid);
    if (f.size() < 16) return -1;
    return std::atol(f[14].c_str()) + std::atol(f[15].c_str());
}

double cpu_ms(pid_t pid) {
    const long ticks = cpu_ticks(pid);
    if (ticks < 0) return -1;
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double run_ns(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    f >> ns;
    return ns;
}

long status_field(pid_t pid, std::string_view field) {
    const std::optional<std::string> text = file_text(pid, "status");
    if (!text) return -1;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 && line[field.size()] == ':')
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

long context_switches(pid_t pid) {
    const long voluntary = status_field(pid, "voluntary_ctxt_switches");
    const long forced = status_field(pid, "nonvoluntary_ctxt_switches");
    if (voluntary < 0 || forced < 0) return -1;
    return voluntary + forced;
}

bool waiting_for_input(pid_t pid) {
    const std::vector<std::string> f = stat_fields(pid);
    if (f.size() < 4 || f[3] != "S") return false;
    // Without access to the system call, the sleeping state has to do.
    const std::optional<std::string> call = file_text(pid, "syscall");
    if (!call || call->empty()) return true;
    char* rest = nullptr;
    const long number = std::strtol(call->c_str(), &rest, 10);
    if (rest == call->c_str()) return false;  // "running"
    if (number == SYS_read) return std::strtol(rest, nullptr, 16) == STDIN_FILENO;
    return waiting_calls().count(number) > 0;
}

}  // namespace procstat
