// Build step: turns manual.txt (document rows 1 on, one a line) into the
// compiled-in table, with the never-shown empty row 0 in front. Every row
// is checked; a bad one stops the build with its file, line and reason.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MAX_TEXT = 65;
constexpr int ROW_BYTES = 80;
constexpr std::size_t TEXT_AREA_ROWS = 23;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_doc_table manual.txt out.cpp out.h\n";
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(source, "cannot be read");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    if (!text.empty() && text.back() != '\n') return fail(source, "the last line has no line feed");

    std::vector<std::string> rows{""};  // row 0
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string row = text.substr(start, end - start);
        const std::string where = source + ":" + std::to_string(rows.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(row[i]);
            if (c < 32 || c > 126)
                return fail(where + ":" + std::to_string(i + 1),
                            "character " + std::to_string(c) + " is not printable ASCII");
        }
        if (row.size() > MAX_TEXT)
            return fail(where, "row is " + std::to_string(row.size()) + " characters, over " +
                                   std::to_string(MAX_TEXT));
        rows.push_back(row);
        start = end + 1;
    }
    const std::size_t file_rows = rows.size() - 1;  // row 0 is the table's, not the file's
    if (file_rows < TEXT_AREA_ROWS)
        return fail(source, "has " + std::to_string(file_rows) + " rows; the reader needs at least " +
                                std::to_string(TEXT_AREA_ROWS) + " (a whole text area)");

    std::ofstream cpp(argv[2]), h(argv[3]);
    h << "// Generated from manual.txt by make_doc_table: do not edit.\n"
         "#pragma once\n\n"
      << "constexpr int DOC_ROW_COUNT = " << rows.size() << ";\n"
      << "constexpr int DOC_ROW_BYTES = " << ROW_BYTES << ";\n\n"
      << "// Each row: its text, its line feed, NUL padding. Row 0 is never shown.\n"
         "extern const char doc_rows[DOC_ROW_COUNT][DOC_ROW_BYTES];\n";
    cpp << "// Generated from manual.txt by make_doc_table: do not edit.\n"
           "#include \"document/doc_rows.h\"\n\n"
           "const char doc_rows[DOC_ROW_COUNT][DOC_ROW_BYTES] = {\n";
    for (const std::string& row : rows) cpp << "    " << literal(row) << ",\n";
    cpp << "};\n";
    if (!cpp || !h) return fail(argv[2], "cannot be written");
    return 0;
}
