// The command line: which arguments run the reader, which answer and exit,
// which are errors, and what each answer says.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/arguments.h"
#include "viewer/viewer.h"

namespace {

ArgumentsVerdict read(std::vector<std::string> args) {
    std::vector<const char*> argv{"quillabentrox-doc"};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return read_arguments(static_cast<int>(argv.size()) - 1, argv.data());
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Arguments, NoneRunsTheReader) {
    const auto v = read({});
    EXPECT_TRUE(v.run);
    EXPECT_TRUE(v.kitty_keys);
    EXPECT_EQ(v.out, "");
    EXPECT_EQ(v.err, "");
    // A lone -- ends the options, of which there are then none.
    struct Run {
        std::vector<std::string> args;
        bool kitty_keys;
    };
    for (const Run& r : {Run{{"--"}, true}, Run{{"--no-kitty-keys"}, false}, Run{{"--no-kitty-keys", "--"}, false},
                         Run{{"--no-kitty-keys", "--no-kitty-keys"}, false}}) {
        SCOPED_TRACE(r.args[0] + (r.args.size() > 1 ? " " + r.args[1] : ""));
        const auto w = read(r.args);
        EXPECT_TRUE(w.run);
        EXPECT_EQ(w.kitty_keys, r.kitty_keys);
        EXPECT_EQ(w.out + w.err, "");
    }
    // A program started with an empty argv (execve allows it) runs too.
    const char* none[] = {nullptr};
    EXPECT_TRUE(read_arguments(0, none).run);
}

enum class Answer { Help, Version, Error };

struct Case {
    std::vector<std::string> args;
    Answer answer;
    std::string named;  // for an error, the argument it names
};

TEST(Arguments, EachCommandLineGetsItsAnswer) {
    const std::vector<Case> cases = {
        {{"-h"}, Answer::Help, ""},
        {{"--help"}, Answer::Help, ""},
        {{"-V"}, Answer::Version, ""},
        {{"--version"}, Answer::Version, ""},
        {{"--version", "--help"}, Answer::Help, ""},
        {{"-V", "-V"}, Answer::Version, ""},
        // Near misses and abbreviations are not taken for the real thing.
        {{"-v"}, Answer::Error, "-v"},
        {{"--vers"}, Answer::Error, "--vers"},
        {{"-help"}, Answer::Error, "-help"},
        {{"--help=1"}, Answer::Error, "--help=1"},
        {{"-hV"}, Answer::Error, "-hV"},
        // After the end of the options nothing is one: there are no operands.
        {{"--", "--help"}, Answer::Error, "--help"},
        {{"--", "--"}, Answer::Error, "--"},
        {{"--", "x"}, Answer::Error, "x"},
        {{"--no-kitty-keys", "--", "-V"}, Answer::Error, "-V"},
        {{"--no-kitty-key"}, Answer::Error, "--no-kitty-key"},
        {{"-"}, Answer::Error, "-"},
        {{""}, Answer::Error, ""},
        {{"manual.txt"}, Answer::Error, "manual.txt"},
        // A stray argument is an error even beside a good one, and the
        // first stray one is the one named.
        {{"--help", "x"}, Answer::Error, "x"},
        {{"y", "--version", "z"}, Answer::Error, "y"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += "'" + a + "' ";
        SCOPED_TRACE(line);
        const auto v = read(c.args);
        EXPECT_FALSE(v.run);
        switch (c.answer) {
        case Answer::Help:
            EXPECT_EQ(v.status, 0);
            EXPECT_EQ(first_line(v.out), "Usage: quillabentrox-doc [-h | --help | -V | --version]");
            EXPECT_EQ(v.err, "");
            break;
        case Answer::Version:
            EXPECT_EQ(v.status, 0);
            EXPECT_EQ(first_line(v.out), "quillabentrox-doc " QDOC_VERSION);
            EXPECT_EQ(v.err, "");
            break;
        case Answer::Error:
            EXPECT_EQ(v.status, 2);
            EXPECT_EQ(v.out, "");
            EXPECT_EQ(v.err, "quillabentrox-doc: unknown argument '" + c.named +
                                 "'; try 'quillabentrox-doc --help'\n");
            break;
        }
    }
}

// Printable ASCII lines of at most 79 characters, each ended by a new line.
void expect_plain_within_79_columns(const std::string& text) {
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
        for (char ch : line) EXPECT_TRUE(ch >= ' ' && ch <= '~') << line;
    }
}

// The usage names every key the reader takes, as its key bar does, and
// where to read more; all of it is plain text that fits an 80-column
// terminal.
TEST(Arguments, HelpNamesTheKeysAndTheManualPage) {
    const std::string help = read({"--help"}).out;
    // The screen's size and the page move as the reader has them.
    const std::string size = std::to_string(SCREEN_WIDTH) + " columns by " + std::to_string(SCREEN_HEIGHT) + " rows";
    const std::string page = std::to_string(TEXT_AREA_ROWS) + " rows, a screenful";
    const std::vector<std::string> words = {"Up, Down", "PageUp, PageDown", "Home, End", "Esc", size, page,
                                            "man quillabentrox-doc", "-V, --version", "--no-kitty-keys", "Ctrl-L"};
    for (const std::string& word : words) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    expect_plain_within_79_columns(help);
}

// The version's copyright line is the one in LICENSE, so the two cannot
// drift apart; then comes the licence line.
TEST(Arguments, VersionCarriesTheLicencesCopyrightLine) {
    std::ifstream licence(QDOC_LICENSE_PATH);
    ASSERT_TRUE(licence) << QDOC_LICENSE_PATH;
    std::string copyright;
    for (std::string line; std::getline(licence, line);) {
        if (line.rfind("Copyright (c) ", 0) == 0) {
            copyright = line;
            break;
        }
    }
    ASSERT_FALSE(copyright.empty());
    EXPECT_EQ(read({"-V"}).out,
              "quillabentrox-doc " QDOC_VERSION "\n" + copyright +
                  "\nFree software under the MIT licence, whose text is installed with it in\n"
                  "share/doc/quillabentrox-doc: LICENSE, or copyright from the Debian package.\n");
}

// Both answers are plain text that fits an 80-column terminal.
TEST(Arguments, AnswersArePlainTextWithin79Columns) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const std::string out = read({option}).out;
        ASSERT_FALSE(out.empty());
        expect_plain_within_79_columns(out);
    }
}

}  // namespace
