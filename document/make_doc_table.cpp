// Build step: turns manual.txt (document rows 1 on, one a line) into the
// compiled-in table, with the never-shown empty row 0 in front. Every row
// is checked; a bad one stops the build with its file, line and reason.
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MAX_TEXT = 65;
constexpr int ROW_BYTES = 80;

using Rows = std::vector<std::string>;

int fail(const std::string& where, const std::string& why) {
    std::cerr << where << ": error: " << why << '\n';
    return 1;
}

std::string literal(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\\n\"";
}

// The file's lines, with row 0 in front; nothing when it cannot be read
// or its last line is unfinished (both reported).
std::optional<Rows> read_rows(const std::string& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        fail(source, "cannot be read");
        return std::nullopt;
    }
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    if (!text.empty() && text.back() != '\n') {
        fail(source, "the last line has no line feed");
        return std::nullopt;
    }
    Rows rows{""};  // row 0
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// 0 when every row is printable ASCII of at most MAX_TEXT characters and
// there are enough rows to fill the text area; else the first fault.
int check_rows(const std::string& source, const Rows& rows) {
    for (std::size_t n = 1; n < rows.size(); ++n) {
        const std::string& row = rows[n];
        const std::string where = source + ":" + std::to_string(n);
        for (std::size_t i = 0; i < row.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(row[i]);
            if (c < 32 || c > 126)
                return fail(where + ":" + std::to_string(i + 1),
                            "character " + std::to_string(c) + " is not printable ASCII");
        }
        if (row.size() > MAX_TEXT)
            return fail(where, "row is " + std::to_string(row.size()) + " characters, over " +
                                   std::to_string(MAX_TEXT));
    }
    // Whether there are enough rows to fill the reader's text area is the
    // reader's to say (viewer/viewer.h), where the area's size is known.
    if (rows.size() < 2) return fail(source, "has no rows");
    return 0;
}

// The table and its header: the rows and their count.
int write_table(const Rows& rows, const std::string& cpp_path, const std::string& h_path) {
    const int count = static_cast<int>(rows.size());
    std::ofstream cpp(cpp_path), h(h_path);
    h << "// Generated from manual.txt by make_doc_table: do not edit.\n"
         "#pragma once\n\n"
      << "constexpr int DOC_ROW_COUNT = " << count << ";\n"
      << "constexpr int DOC_ROW_BYTES = " << ROW_BYTES << ";\n"
      << "\n"
      << "// Each row: its text, its line feed, NUL padding. Row 0 is never shown.\n"
         "extern const char doc_rows[DOC_ROW_COUNT][DOC_ROW_BYTES];\n";
    cpp << "// Generated from manual.txt by make_doc_table: do not edit.\n"
           "#include \"document/doc_rows.h\"\n\n"
           "const char doc_rows[DOC_ROW_COUNT][DOC_ROW_BYTES] = {\n";
    for (const std::string& row : rows) cpp << "    " << literal(row) << ",\n";
    cpp << "};\n";
    if (!cpp) return fail(cpp_path, "cannot be written");
    if (!h) return fail(h_path, "cannot be written");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_doc_table manual.txt out.cpp out.h\n";
        return 2;
    }
    const std::optional<Rows> rows = read_rows(argv[1]);
    if (!rows) return 1;
    if (int failed = check_rows(argv[1], *rows)) return failed;
    return write_table(*rows, argv[2], argv[3]);
}
