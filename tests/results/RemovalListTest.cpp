/*
 * Feeds hand-written removal lists, held in memory, to ReadRemovalList and checks which it
 * accepts, how rows become groups and which error stops a bad list. Two forms are covered:
 * tab-separated rows, where runs of matching rows form the groups, and CSV under a header, where a
 * column gives the group. In each test a text becomes a stream, the reader fills a ListedFiles,
 * and its contents or the error are inspected. An invalid row fails the whole list, whereas a row
 * too long to act on is set aside and reading goes on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "removal/VerifiedRemoval.h"
#include "results/RemovalList.h"

namespace vz {
namespace {

// Builds a row of shade, checked mark, checksum, size, date, folder and name, with shade 0 and a
// set mark. Line("1", "1 Bytes", "1") gives "0\t1\t1\t1 Bytes\t1\t/data/\tname". Nothing is
// escaped and no line break is added, so a bad value reaches the reader as it is.
std::string Line(const std::string& checksum, const std::string& size, const std::string& date,
                 const std::string& folder = "/data/", const std::string& name = "name") {
    return "0\t1\t" + checksum + "\t" + size + "\t" + date + "\t" + folder + "\t" + name;
}

const std::string Good = Line("907060870", "1.50 KB", "06/15/2021 13:45:30");

// The list as a stream: `text` read as a file would be.
bool Read(const std::string& text, std::vector<std::vector<GroupMember>>& groups,
          std::string& error) {
    // The cast is needed because fmemopen takes a writable pointer, though mode "r" only reads.
    // Passing the size lets a NUL byte inside the text reach the reader instead of ending it.
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    EXPECT_NE(in, nullptr);
    ListedFiles list;
    const bool read = ReadRemovalList(in, list, error);
    std::fclose(in);
    // A group covers the files from begin up to, but not including, end. This copying also runs
    // after a failed read, so the groups mean something only when true is returned.
    for (const ResultGroup& group : list.result.groups) {
        groups.emplace_back();
        for (std::uint32_t i = group.begin; i < group.end; ++i)
            groups.back().push_back(
                GroupMember{list.result.Path(i), list.result.files[i].checked, std::nullopt});
    }
    return read;
}

// Each bad line, as the second of three, stops the list with its number and the reason.
TEST(RemovalListTest, EveryLineMustBeARowTheScannerCouldHaveWritten) {
    // The checksums walk the edges of 32 bits: 0 and 4294967295 pass, while 4294967296, a sign, a
    // leading zero and an empty field fail. Bytes are whole numbers; KB and MB need two decimals.
    // A drive before the colon and the final word "catalogue" must come together, and such a row
    // must be unchecked.
    const struct {
        // A std::string, since one row holds a NUL byte. The Arabic literal is split after \xab
        // because the hex escape would otherwise take in the digits of 50.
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
        {"0\t0\t1\t1 Bytes\t1\tDRIVE:/old/\tname\tcatalogue", ""},
        {Line("1", "1 Bytes", "1", "DRIVE:/old/") + "\tcatalogue",
         "it is a catalogue's copy, which is never checked: it is not here"},
        {"0\t0\t1\t1 Bytes\t1\t/old/\tname\tcatalogue", "its fields are not those of a row"},
        {"0\t0\t1\t1 Bytes\t1\t:/old/\tname\tcatalogue", "its fields are not those of a row"},
        {"0\t0\t1\t1 Bytes\t1\tDRIVE:/old/\tname", "its fields are not those of a row"},
        {"0\t0\t1\t1 Bytes\t1\t/old/\tname\tcopy", "its fields are not those of a row"},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<GroupMember>> groups;
        std::string error;
        // The line break is added here, so the row ending in "\r" arrives as a CR LF line and the
        // empty row as a blank line; neither is forgiven.
        const bool read = Read(Good + "\n" + c.line + "\n" + Good + "\n", groups, error);
        if (c.problem[0] == '\0') {
            EXPECT_TRUE(read) << c.line << ": " << error;
            continue;
        }
        EXPECT_FALSE(read) << c.line;
        // The table holds only the part after the colon; the part before it is the same for each
        // bad row.
        EXPECT_EQ(error, std::string("line 2 is not a row of vevizodav-scan: ") + c.problem)
            << c.line;
    }
}

// The shades 0, 0, 1, 1 make two groups: a change of shade closes one and opens the next.
TEST(RemovalListTest, RowsOfOneShadeInARunAreOneGroup) {
    const std::string text =
        "0\t0\t1\t1 Bytes\t1\t/a/\tx\n0\t1\t1\t1 Bytes\t1\t/b/\tx\n"
        "1\t0\t2\t2 Bytes\t1\t/a/\ty\n1\t1\t2\t2 Bytes\t1\t/b/\t\\ty";
    std::vector<std::vector<GroupMember>> groups;
    std::string error;
    ASSERT_TRUE(Read(text, groups, error)) << error;
    // An ASSERT, because the lines below index into both groups and would run past the end if one
    // were lacking.
    ASSERT_EQ(groups.size(), 2u);
    // The text holds a backslash and a "t", which the reader turns back into a tab; a raw tab
    // would have ended the field.
    EXPECT_EQ(groups[1][1].path, "/b/\ty");  // the last line needs no line break
    EXPECT_TRUE(groups[1][1].checked);
    EXPECT_FALSE(groups[0][0].checked);
}

// A catalogue's copy names nothing here: it is kept beside its group, never in it.
TEST(RemovalListTest, ACatalogueCopyIsNoFileOfItsGroup) {
    const std::string text =
        "0\t0\t1\t1 Bytes\t1\tMY\\tDRIVE:/old/\tx\tcatalogue\n0\t1\t1\t1 Bytes\t1\t/b/\tx\n"
        "1\t0\t2\t1 Bytes\t1\t/a/\ty\n1\t1\t2\t1 Bytes\t1\t/b/\ty\n";
    // The helper Read hands back only groups, so the reader is called directly to get at the
    // catalogue copies.
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ListedFiles list;
    std::string error;
    ASSERT_TRUE(ReadRemovalList(in, list, error)) << error;
    std::fclose(in);
    ASSERT_EQ(list.result.groups.size(), 2u);
    // Two rows have shade 0 but the group counts one, and file 0 is the text's second line,
    // because the catalogue row takes no place among the files.
    EXPECT_EQ(list.result.groups[0].Size(), 1u);
    EXPECT_EQ(list.result.Path(0), "/b/x");
    ASSERT_EQ(list.catalogueCopies.size(), 1u);
    // The copy is tied to the first group although its row comes before that group's only file.
    EXPECT_EQ(list.catalogueCopies[0].group, 0u);
    EXPECT_EQ(list.catalogueCopies[0].drive, "MY\tDRIVE");
}

TEST(RemovalListTest, AGroupWhoseLinesWereDeletedDoesNotMergeItsNeighbours) {
    // Groups of checksums 1, 2 and 3 in shades 0, 1 and 0: the lines of the second deleted.
    const std::string text =
        "0\t0\t1\t1 Bytes\t1\t/a/\tx\n0\t1\t1\t1 Bytes\t1\t/b/\tx\n"
        "0\t0\t3\t3 Bytes\t1\t/a/\tz\n0\t1\t3\t3 Bytes\t1\t/b/\tz\n";
    std::vector<std::vector<GroupMember>> groups;
    std::string error;
    ASSERT_TRUE(Read(text, groups, error)) << error;
    // By shade alone all four rows would be one run of 0. Only their other fields, such as the
    // checksum going from 1 to 3, can part them.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1][0].path, "/a/z");
}

const std::string CsvHeader = "group,checked,size,modified,folder,name,exact\r\n";

TEST(RemovalListTest, CsvRecordsAreReadIntoTheGroupsTheirColumnGives) {
    const std::string text = CsvHeader +
                             "1,0,5,2021-06-15T13:45:30+00:00,/a/,\"x,\"\"1\"\"\nline\",1\r\n"
                             "1,1,5,2021-06-15T15:45:30+02:00,/b\\x1b\\\\/,x,1\r\n"
                             "2,0,7,2021-06-15T10:45:30-03:00,/a/,caf\xef\xbf\xbd,0\r\n"
                             "2,1,7,2021-06-15T13:45:30+00:00,/b/,y,1\r\n";
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(in, nullptr);
    ListedFiles list;
    std::string error;
    ASSERT_TRUE(ReadRemovalList(in, list, error)) << error;
    std::fclose(in);
    ASSERT_EQ(list.result.groups.size(), 2u);
    ASSERT_EQ(list.result.files.size(), 4u);
    // Inside quotes a doubled quote stands for one, and the comma and line break belong to the
    // name, so this one record spans two lines.
    EXPECT_EQ(list.result.Path(0), "/a/x,\"1\"\nline");
    // Besides the CSV quoting, folder and name use backslash escapes: \x1b is one byte and a
    // double backslash is a single one.
    EXPECT_EQ(list.result.Path(1), "/b\x1b\\/x");
    EXPECT_TRUE(list.result.files[1].checked);
    // The column counts groups from 1 and the result from 0, so 1 becomes 0 and 2 becomes 1.
    EXPECT_EQ(list.result.files[1].group, 0u);
    EXPECT_EQ(list.result.files[2].group, 1u);
    // The offset is subtracted from the written time: 15:45:30+02:00 and 10:45:30-03:00 are both
    // 13:45:30 in UTC.
    for (const ResultFile& file : list.result.files)
        EXPECT_EQ(file.stamp.mtimeSec, 1623764730) << "one instant in every offset";
    EXPECT_EQ(list.result.files[3].stamp.size, 7);
    EXPECT_TRUE(list.stamped);
    // These are indexes into files, not line numbers: 2 is the third record, whose exact column is
    // 0.
    EXPECT_EQ(list.inexact, std::vector<std::uint32_t>{2});
}

TEST(RemovalListTest, EveryCsvRecordMustBeARowOfAListedScan) {
    const std::string when = "2021-06-15T13:45:30+00:00";
    const std::string good = "1,1,5," + when + ",/a/,x,1\r\n";
    // Each record spoils one thing in an otherwise good row. Groups start at 1, so 0 is refused,
    // and ".." is refused as a name because it leads to a folder.
    const struct {
        std::string record;
        const char* problem;
    } cases[] = {
        {"1,1,5," + when + ",/a/,x", "its fields are not those of a row"},
        {"0,1,5," + when + ",/a/,x,1", "its group is not a number from 1"},
        {"1,2,5," + when + ",/a/,x,1", "its checked field is not 0 or 1"},
        {"1,1,-5," + when + ",/a/,x,1", "its size is not a number of bytes"},
        {"1,1,5,yesterday,/a/,x,1", "its modification time is not ISO 8601"},
        {"1,1,5," + when + ",/a/,x,2", "its exact field is not 0 or 1"},
        {"1,1,5," + when + ",a/,x,1", "its folder is not an absolute folder"},
        {"1,1,5," + when + ",/a/,..,1", "its name is not a file name"},
        {"1,1,5," + when + ",/a/,\"x", "a quoted field is not closed"},
        {"1,1,5," + when + ",/a/,x\\q,1",
         "its folder or name has a backslash that is not an escape"},
        {"1,1,5," + when + ",/a/,x\\x00,1", "its path holds a NUL byte"},
    };
    for (const auto& c : cases) {
        const std::string text = CsvHeader + good + c.record + "\r\n" + good;
        std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        ASSERT_NE(in, nullptr);
        ListedFiles list;
        std::string error;
        EXPECT_FALSE(ReadRemovalList(in, list, error)) << c.record;
        std::fclose(in);
        EXPECT_EQ(error, std::string("line 3 is not a row of a listed scan: ") + c.problem);
    }
}

// Rows the scanner writes of files deep enough are left alone with their line numbers, in
// either form, and the rest is read; a line that is not a row still stops the list, its
// number counted past the long one.
TEST(RemovalListTest, ARowTooLongToActOnIsLeftAloneWithItsLineNumber) {
    // With its two slashes the folder alone is PATH_MAX + 2 bytes long, too long before any name
    // is added.
    const std::string longPath = "/" + std::string(PATH_MAX, 'd') + "/";
    const std::string csvRow = "1,1,5,2021-06-15T13:45:30+00:00,";
    const std::string csvGood = csvRow + "/a/,x,1\r\n";
    const std::string tabBad = "0\t1\tno\n", csvBad = "not,a,row\r\n";
    const long linesInQuotes = static_cast<long>(LongestRow);
    const struct {
        std::string head, row, good, bad;
        // The line where the long row starts. Tab-separated, the rows are good 1, long 2, good 3,
        // bad 4; a header moves each down by one. Line breaks inside the quoted name add
        // LongestRow more before the bad row, hence 5 + linesInQuotes.
        long line;
        const char* reason;
        std::string badError;
    } cases[] = {
        {"", Line("1", "1 Bytes", "1", longPath) + "\n", Good + "\n", tabBad, 2,
         PathLongerThanPathMax, "line 4 is not a row of vevizodav-scan"},
        {"", Line("1", "1 Bytes", "1", "/d/", std::string(LongestRow, 'n')) + "\n", Good + "\n",
         tabBad, 2, LongerThanAnyRow, "line 4 is not a row of vevizodav-scan"},
        {CsvHeader, csvRow + longPath + ",x,1\r\n", csvGood, csvBad, 3, PathLongerThanPathMax,
         "line 5 is not a row of a listed scan"},
        {CsvHeader, csvRow + "/a/,\"" + std::string(LongestRow, '\n') + "\",1\r\n", csvGood, csvBad,
         3, LongerThanAnyRow,
         "line " + std::to_string(5 + linesInQuotes) + " is not a row of a listed scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.badError);
        // Without the bad row the list must be read to its end; with it, the error shows whether
        // lines were still counted rightly past the long row.
        for (const bool withBad : {false, true}) {
            std::string text = c.head + c.good + c.row + c.good + (withBad ? c.bad : "");
            std::FILE* in = fmemopen(text.data(), text.size(), "r");
            ASSERT_NE(in, nullptr);
            ListedFiles list;
            std::string error;
            const bool read = ReadRemovalList(in, list, error);
            std::fclose(in);
            if (withBad) {
                EXPECT_FALSE(read);
                // A result of 0 means the message begins with the expected text; the reason that
                // follows is not compared.
                EXPECT_EQ(error.rfind(c.badError, 0), 0u) << error;
                continue;
            }
            ASSERT_TRUE(read) << error;
            // Both good rows are there, so reading resumed exactly after the long one, which for
            // the quoted name means after its closing quote.
            EXPECT_EQ(list.result.files.size(), 2u);
            ASSERT_EQ(list.leftAlone.size(), 1u);
            // For the quoted name this is still 3, its first line, though the record ends
            // LongestRow lines further on.
            EXPECT_EQ(list.leftAlone[0].line, c.line);
            EXPECT_EQ(list.leftAlone[0].reason, c.reason);
        }
    }
}

}  // namespace
}  // namespace vz
