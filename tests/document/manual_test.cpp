// The manual's form: rows, pages and their footers, framed headings, and a
// contents list whose page numbers are where the headings really stand.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "document/doc_rows.h"
#include "tests/support/manual_rows.h"

using test_support::manual_rows;

namespace {
const std::regex heading(R"(^ *\/\*\*\*\* (.+) \*\*\*\*\/$)");
const std::regex footer(R"(^ +Quillabentrox V3\.6 User Manual - Page ([0-9]+)$)");
// The title must begin and end with a non-space, so the spaces before the dot leader stay out of
// the capture, and at least three dots are needed.
const std::regex entry(R"(^  (\S.*\S) \.{3,} +([0-9]+)$)");

std::string upper(std::string s) {
    // toupper is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

TEST(Manual, CompiledTableHoldsEveryRowWithItsLineFeed) {
    const auto& rows = manual_rows();
    // Both counts are asserted, not expected, because the loop and the fixed row numbers below
    // index by them.
    ASSERT_EQ(DOC_ROW_COUNT, 579);
    ASSERT_EQ(rows.size(), 579u);
    EXPECT_STREQ(doc_rows[0], "\n");
    for (int i = 0; i < DOC_ROW_COUNT; ++i) {
        SCOPED_TRACE(i);
        const std::string want = rows[i] + "\n";
        EXPECT_EQ(std::string(doc_rows[i]), want);
        EXPECT_LE(rows[i].size(), 65u);
        // Past the line feed, the rest of the fixed-width row must be zero bytes, which the string
        // comparison above stops short of.
        for (int b = static_cast<int>(want.size()); b < DOC_ROW_BYTES; ++b) ASSERT_EQ(doc_rows[i][b], '\0');
        for (char c : rows[i]) ASSERT_TRUE(c >= 32 && c <= 126);
    }
    EXPECT_EQ(rows[578], "");
}

TEST(Manual, ElevenPagesEachClosedByACentredFooterAndAnEmptyRow) {
    const auto& rows = manual_rows();
    int pages = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::smatch m;
        if (!std::regex_match(rows[i], m, footer)) {
            EXPECT_EQ(rows[i].find("Page "), std::string::npos) << "row " << i << " looks like a footer";
            continue;
        }
        ++pages;
        EXPECT_EQ(std::stoi(m[1]), pages) << "row " << i;
        const std::size_t text = rows[i].size() - rows[i].find_first_not_of(' ');
        // The division rounds down: a one-digit page makes 39 characters and needs 13 leading
        // spaces, a two-digit page makes 40 and needs 12.
        EXPECT_EQ(rows[i].size() - text, (65 - text) / 2) << "row " << i << " is not centred";
        ASSERT_LT(i + 1, rows.size());
        EXPECT_EQ(rows[i + 1], "") << "row " << i + 1;
    }
    EXPECT_EQ(pages, 11);
    EXPECT_TRUE(std::regex_match(rows[577], footer));
}

TEST(Manual, ContentsPagesAreWhereTheHeadingsStand) {
    const auto& rows = manual_rows();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[2], m, heading)) << "row 2 is the manual's heading";

    // Each heading's page: the number of the first footer after it.
    std::vector<std::pair<std::string, int>> headings;
    std::vector<std::pair<std::string, int>> contents;
    // Headings before this index already have their page; those from it on wait for the next
    // footer.
    std::size_t pending = 0;
    int page = 1;
    for (std::size_t i = 3; i < rows.size(); ++i) {
        if (std::regex_match(rows[i], m, heading)) {
            EXPECT_EQ(rows[i - 1].find_first_not_of(' '), std::string::npos) << "no empty row before heading " << i;
            EXPECT_EQ(rows[i + 1], "") << "no empty row after heading " << i;
            // The contents list does not list itself. Page 0 stands until a footer is reached, so
            // a heading after the last footer keeps it.
            if (m[1] != "CONTENTS") headings.push_back({m[1], 0});
        } else if (std::regex_match(rows[i], m, entry)) {
            contents.push_back({upper(m[1]), std::stoi(m[2])});
        } else if (std::regex_match(rows[i], m, footer)) {
            for (; pending < headings.size(); ++pending) headings[pending].second = page;
            ++page;
        }
        // Either half of the frame counts, so a heading with a broken frame or stray trailing text
        // fails here instead of being skipped.
        const bool framed = rows[i].find("/****") != std::string::npos || rows[i].find("****/") != std::string::npos;
        EXPECT_EQ(framed, std::regex_match(rows[i], heading)) << "row " << i << " is framed but not a heading";
    }
    // Without a minimum, two empty lists would compare equal and pass.
    ASSERT_GE(headings.size(), 10u);
    EXPECT_EQ(contents, headings);
}
