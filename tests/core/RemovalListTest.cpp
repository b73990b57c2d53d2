/*
 * Feeds lists to the reader from memory and checks which rows it accepts, the exact reason it
 * gives for a bad one, and how rows are put into groups. Line builds a row with seven
 * tab-separated fields, so a case can spoil one field and leave the others good.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "removal/RemovalList.h"

namespace vz {
namespace {

std::string Line(const std::string& checksum, const std::string& size, const std::string& date,
                 const std::string& folder = "/data/", const std::string& name = "name") {
    // The leading fields are the shade, 0, and the check mark, 1.
    return "0\t1\t" + checksum + "\t" + size + "\t" + date + "\t" + folder + "\t" + name;
}

const std::string Good = Line("907060870", "1.50 KB", "06/15/2021 13:45:30");

// The list as a stream: `text` read as a file would be.
bool Read(const std::string& text, std::vector<std::vector<GroupMember>>& groups,
          std::string& error) {
    // The stream reads the caller's string in place, which has to live until fclose. Passing the
    // size lets a NUL byte inside the text reach the reader; the mode "r" is what makes the
    // const_cast harmless.
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(in, nullptr);
    const bool read = ReadRemovalList(in, groups, error);
    std::fclose(in);
    return read;
}

// Each bad line, as the second of three, stops the list with its number and the reason.
TEST(RemovalListTest, EveryLineMustBeARowTheScannerCouldHaveWritten) {
    // Two bytes longer than PATH_MAX even before the name is added.
    const std::string longPath = "/" + std::string(PATH_MAX, 'd') + "/";
    const struct {
        std::string line;
        const char* problem;  // "" for a good row
    } cases[] = {
        {Good, ""},
        {Line("0", "999 Bytes", "2021-06-15"), ""},
        {Line("4294967295", "1,50 MB", "15.06.2021"), ""},
        {Line("1",
              "1\xd9\xab"
              "50 KB",
              "15/06/2021 13:45:30"),
         ""},  // an Arabic separator
        {Good.substr(0, Good.size() - 2) + std::string(1, '\0') + "e", "it holds a NUL byte"},
        {Line("1", "1 Bytes", "1", "/data/", "a\\x00b"), "its path holds a NUL byte"},
        {Good + "\r", "it ends with a carriage return"},
        {Line("1", "1 Bytes", "1", "/data/", "a\rb"), "it holds a raw carriage return"},
        {"0\t1\tnot a row", "its fields are not those of a row"},
        {"", "its fields are not those of a row"},
        {Line("-1", "1 Bytes", "1"), "its checksum is not a CRC-32 in decimal"},
        {Line("4294967296", "1 Bytes", "1"), "its checksum is not a CRC-32 in decimal"},
        {Line("0907", "1 Bytes", "1"), "its checksum is not a CRC-32 in decimal"},
        {Line("", "1 Bytes", "1"), "its checksum is not a CRC-32 in decimal"},
        {Line("1", "1 KB", "1"), "its size is not written as vevizodav-scan writes it"},
        {Line("1", "1.5 KB", "1"), "its size is not written as vevizodav-scan writes it"},
        {Line("1", "1.50 GB", "1"), "its size is not written as vevizodav-scan writes it"},
        {Line("1", "1.50KB", "1"), "its size is not written as vevizodav-scan writes it"},
        {Line("1", " Bytes", "1"), "its size is not written as vevizodav-scan writes it"},
        {Line("1", "1 Bytes", ""), "its date is not a date"},
        {Line("1", "1 Bytes", "yesterday"), "its date is not a date"},
        {Line("1", "1 Bytes", "06/15\x1b[2K/2021"), "its date is not a date"},
        {Line("1", "1 Bytes", std::string(65, '1')), "its date is not a date"},
        {Line("1", "1 Bytes", "1", longPath), "its path is longer than PATH_MAX"},
        {Line("1", "1 Bytes", "1", "/d/", std::string(LongestRow, 'n')),
         "it is longer than any row"},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<GroupMember>> groups;
        std::string error;
        const bool read = Read(Good + "\n" + c.line + "\n" + Good + "\n", groups, error);
        if (c.problem[0] == '\0') {
            EXPECT_TRUE(read) << c.line << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.line;
        EXPECT_EQ(error, std::string("line 2 is not a row of vevizodav-scan: ") + c.problem)
            << c.line;
    }
}

TEST(RemovalListTest, RowsOfOneShadeInARunAreOneGroup) {
    // Shades 0, 0, 1, 1 make two groups of two. The last name is written as a backslash, "t" and
    // "y", which the reader turns into a tab and "y".
    const std::string text =
        "0\t0\t1\t1 Bytes\t1\t/a/\tx\n0\t1\t1\t1 Bytes\t1\t/b/\tx\n"
        "1\t0\t2\t2 Bytes\t1\t/a/\ty\n1\t1\t2\t2 Bytes\t1\t/b/\t\\ty";
    std::vector<std::vector<GroupMember>> groups;
    std::string error;
    ASSERT_TRUE(Read(text, groups, error)) << error;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1][1].path, "/b/\ty");  // the last line needs no line break
    EXPECT_TRUE(groups[1][1].checked);
    EXPECT_FALSE(groups[0][0].checked);
}

}  // namespace
}  // namespace vz
