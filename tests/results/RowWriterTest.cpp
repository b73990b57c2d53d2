/*
 * Pins down the two text forms of a result row, tab-separated and CSV, byte by byte, and then the
 * writer that puts whole results into a string or a stream. Most tests build a one-file result,
 * format its line and compare it with the expected text. The tab-separated form is also parsed
 * back, because folder and name have to survive the round trip exactly. CSV lines may change a
 * name, and their last column says whether they did.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "results/RowWriter.h"
#include "support/ZoneScope.h"

namespace vz {
namespace {

// Adds one file of 1,500 bytes from 2021-06-15 13:45:30 UTC, in a new group when `newGroup`.
void Add(ScanResult& result, std::string folder, std::string name, std::uint32_t checksum,
         bool checked, bool newGroup = true) {
    if (newGroup) result.StartGroup(checksum);
    ResultFile file;
    file.name = std::move(name);
    file.checked = checked;
    // The same moment is held twice: the tab-separated line shows this packed date, while the CSV
    // line works from mtimeSec and the current zone. So the CSV tests set a zone and the
    // tab-separated ones need none.
    file.date = PackCivil(CivilTime{2021, 6, 15, 13, 45, 30});
    file.stamp.size = 1500;
    file.stamp.mtimeSec = 1623764730;
    result.AddFile(folder, std::move(file));
}

// One file, alone in the last of `groupNumber` groups.
struct Row {
    Row(std::string folder, std::string name, std::uint32_t checksum, bool checked,
        int groupNumber = 1) {
        // For a groupNumber of 3 this adds two one-file groups, so the row lands in the third and
        // its index is 2.
        for (int g = 1; g < groupNumber; ++g) Add(result, "/other/", "g", 1, false);
        Add(result, std::move(folder), std::move(name), checksum, checked);
        file = result.files.size() - 1;
    }
    ScanResult result;
    std::size_t file = 0;
};

std::string TabSeparatedLine(const Row& row) {
    return vz::TabSeparatedLine(row.result, row.file, RegionalFormat{});
}

std::string CsvLine(const Row& row) {
    return vz::CsvLine(row.result, row.file);
}

using test::ZoneScope;

TEST(RowFormat, TabSeparatedLineKeepsTheToolsLayout) {
    Row row("/data/", "a b.txt", 907060870, false);
    // The fields are shade, checked, checksum, size, date, folder and name. 1500 bytes shows as
    // 1.50 KB, so a KB here is 1000 bytes.
    EXPECT_EQ(TabSeparatedLine(row),
              "0\t0\t907060870\t1.50 KB\t06/15/2021 13:45:30\t/data/\ta b.txt\n");
    row.result.groups.back().shade = 1;
    row.result.files.back().checked = true;
    row.result.files.back().name = "\xff,\"raw\"";  // bytes as they are: no quoting here
    EXPECT_EQ(TabSeparatedLine(row),
              "1\t1\t907060870\t1.50 KB\t06/15/2021 13:45:30\t/data/\t\xff,\"raw\"\n");
}

TEST(RowFormat, EscapedNamesComeBackWholeAndCannotForgeARow) {
    // A typed backslash followed by t must come back as those two characters, not as a tab, so the
    // backslash itself has to be escaped too.
    const std::string names[] = {"tab\there",    "new\nline",     "back\\slash", "cr\r",
                                 "caf\xe9 \xff", "\\t not a tab", "ends\\"};
    for (const std::string& name : names) {
        const Row row("/x/\tfolder\n/", name, 7, true);
        const std::string line = TabSeparatedLine(row);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << name;
        const std::optional<ListedRow> back = ParseTabSeparatedLine(line);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->folder + back->name, "/x/\tfolder\n/" + name);
        EXPECT_TRUE(back->checked);
    }
}

// What a terminal would act on never leaves raw; text that only looks like it stays as it is.
TEST(RowFormat, ControlBytesAreWrittenInHexAndComeBack) {
    // Bytes 80 to 9f are control characters too, alone or after c2: c2 9b is escaped whole, while
    // the no-break space c2 a0 stays raw, and so does the 82 inside the euro sign, being part of a
    // valid character. Some literals are split after \x9b because a hex escape takes in every hex
    // digit that follows, here the 3 and the 1.
    const struct {
        std::string name, field;
    } cases[] = {
        {"esc\x1b[2Kkept", "esc\\x1b[2Kkept"},
        {"bell\a nul-free \x01", "bell\\x07 nul-free \\x01"},
        {"del\x7f", "del\\x7f"},
        {"csi as utf-8 \xc2\x9b"
         "31m",
         "csi as utf-8 \\xc2\\x9b31m"},
        {"raw csi \x9b"
         "31m",
         "raw csi \\x9b31m"},
        {"nbsp\xc2\xa0 caf\xc3\xa9 \xe2\x82\xac", "nbsp\xc2\xa0 caf\xc3\xa9 \xe2\x82\xac"},
        {"latin-1 caf\xe9 \xff", "latin-1 caf\xe9 \xff"},
        {"\\x1b typed", "\\\\x1b typed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeListField(c.name), c.field) << c.name;
        EXPECT_EQ(UnescapeListField(c.field), c.name) << c.field;
        const std::optional<ListedRow> back =
            ParseTabSeparatedLine(TabSeparatedLine(Row("/x/", c.name, 7, true)));
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->folder + back->name, "/x/" + c.name);
    }
    EXPECT_EQ(UnescapeListField("\\x1B"), "\x1b");
    // An escape needs two hex digits, and the letters may be in either case. These have none, one,
    // a wrong first digit, and one at the end of a longer text.
    for (const char* bad : {"\\x", "\\x1", "\\xg0", "a\\x2"})
        EXPECT_FALSE(UnescapeListField(bad)) << bad;
}

TEST(RowFormat, LinesThatAreNotRowsAreRefused) {
    // Joined to its folder, a name such as .. or a/b would lead to something other than a file
    // directly in that folder, so the line is refused and not repaired.
    const char* lines[] = {
        "",
        "0\t1\t7\t1 KB\tdate\t/x/\n",               // a field short
        "2\t1\t7\t1 KB\tdate\t/x/\tname\n",         // shade not 0 or 1
        "0\tyes\t7\t1 KB\tdate\t/x/\tname\n",       // checked not 0 or 1
        "0\t1\t7\t1 KB\tdate\trelative/\tname\n",   // folder not absolute
        "0\t1\t7\t1 KB\tdate\t/x/\ta/b\n",          // name with a slash
        "0\t1\t7\t1 KB\tdate\t/x/\t..\n",           // name that is no file
        "0\t1\t7\t1 KB\tdate\t/x/\tbad\\q\n",       // unknown escape
        "0\t1\t7\t1 KB\tdate\t/x/\tname\textra\n",  // a field too many
    };
    for (const char* line : lines) EXPECT_FALSE(ParseTabSeparatedLine(line)) << line;
}

TEST(RowFormat, CsvQuotesOnlyFieldsThatNeedIt) {
    const ZoneScope zone("UTC");
    // A newline or a double quote stays inside a quoted field, the double quote doubled; a
    // carriage return is escaped to a backslash and r and so needs no quotes. The 3 in the
    // expected line comes from the two filler groups before the row, and the folder is quoted in
    // every case for its comma.
    const struct {
        std::string name, field;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rname", "cr\\rname"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvLine(Row("/d,ir/", c.name, 1, true, 3)),
                  "3,1,1500,2021-06-15T13:45:30+00:00,\"/d,ir/\"," + c.field + ",1\r\n");
    }
}

TEST(RowFormat, CsvNamesAreUtf8AndSayWhenABytePairWasReplaced) {
    const ZoneScope zone("UTC");
    // A byte that fits no valid UTF-8 becomes one U+FFFD and turns the last column to 0, except
    // bytes 80 to 9f, which are escaped. For ed a0 80 that gives two replacements and \x80; for
    // the cut e2 82 one replacement and \x82.
    const struct {
        std::string name, field, exact;
    } cases[] = {
        {"caf\xc3\xa9", "caf\xc3\xa9", "1"},
        {"caf\xe9", "caf\xef\xbf\xbd", "0"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\\x80", "0"},  // a surrogate; \x80 is a C1 byte
        {"\xf0\x9f\x98\x80 ok", "\xf0\x9f\x98\x80 ok", "1"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd\\x82", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvLine(Row("/d/", c.name, 1, false)),
                  "1,0,1500,2021-06-15T13:45:30+00:00,/d/," + c.field + "," + c.exact + "\r\n");
    }
}

// No control byte reaches a terminal raw: each is escaped as in the tab-separated line, TAB
// and newline left to the quotes; the cells, their escapes read back, name the file exactly.
TEST(RowFormat, CsvCellsEscapeControlBytesAsTheTabRowsDo) {
    const ZoneScope zone("UTC");
    // The last column stays 1 because escapes can be read back. A typed backslash must be doubled
    // for that: x\x41 left alone would read back as xA.
    const struct {
        std::string folder, name, cells;
    } cases[] = {
        {"/esc\x1b[2J/", "bel\x07", "/esc\\x1b[2J/,bel\\x07"},
        {"/d/", "del\x7f", "/d/,del\\x7f"},
        {"/c1\xc2\x9b"
         "31m/",
         "raw\x9b"
         "31m",
         "/c1\\xc2\\x9b31m/,raw\\x9b31m"},
        {"/back\\slash/", "x\\x41", "/back\\\\slash/,x\\\\x41"},
        {"/d/", "tab\tand\nline", "/d/,\"tab\tand\nline\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvLine(Row(c.folder, c.name, 1, false)),
                  "1,0,1500,2021-06-15T13:45:30+00:00," + c.cells + ",1\r\n")
            << c.name;
    }
}

// OWASP's rule against CSV injection: a cell a spreadsheet would take for a formula gets a
// single quote before it, and the row says its names are not exact.
TEST(RowFormat, CsvCellsThatLookLikeFormulasAreTurnedIntoText) {
    const ZoneScope zone("UTC");
    // The single quote goes in before the CSV quoting. The last column tells an added quote from
    // one the name already had: '+1 with 0 stands for +1, while 'quoted with 1 is the name itself.
    // That column covers both cells, so a changed folder sets it to 0 too.
    const struct {
        std::string folder, name, cells, exact;
    } cases[] = {
        {"/d/", "=HYPERLINK(\"x\")", "/d/,\"'=HYPERLINK(\"\"x\"\")\"", "0"},
        {"/d/", "+1", "/d/,'+1", "0"},
        {"/d/", "-2+3", "/d/,'-2+3", "0"},
        {"/d/", "@SUM(A1)", "/d/,'@SUM(A1)", "0"},
        {"/d/", "\tcmd", "/d/,'\tcmd", "0"},
        {"/d/", "\rcmd", "/d/,\\rcmd", "1"},  // escaped, it starts with a backslash
        {"=folder/", "f", "'=folder/,f", "0"},
        {"/d/", "a=b-c+d@e", "/d/,a=b-c+d@e", "1"},
        {"/d/", "'quoted", "/d/,'quoted", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvLine(Row(c.folder, c.name, 1, false)),
                  "1,0,1500,2021-06-15T13:45:30+00:00," + c.cells + "," + c.exact + "\r\n")
            << c.name;
    }
}

TEST(RowFormat, CsvTimeCarriesTheLocalOffset) {
    // In a POSIX zone string the sign counts westward: XYZ-05:30 lies 5:30 ahead of UTC, so
    // 13:45:30 becomes 19:15:30+05:30, and XYZ+03 lies behind it, giving 10:45:30-03:00.
    const struct {
        const char* zone;
        const char* time;
    } cases[] = {
        {"UTC", "2021-06-15T13:45:30+00:00"},
        {"XYZ-05:30", "2021-06-15T19:15:30+05:30"},
        {"XYZ+03", "2021-06-15T10:45:30-03:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const ZoneScope zone(c.zone);
        EXPECT_EQ(CsvLine(Row("/d/", "f", 1, false)),
                  std::string("1,0,1500,") + c.time + ",/d/,f,1\r\n");
    }
}

TEST(RowWriter, CsvNumbersGroupsInTheOrderTheyCome) {
    const ZoneScope zone("UTC");
    std::string text;
    ScanResult result;
    Add(result, "/d/", "a", 7, false);
    Add(result, "/d/", "b", 7, true, false);
    Add(result, "/d/", "c", 7, false);  // a CRC-32 collision: another content
    Add(result, "/d/", "d", 7, true, false);
    Add(result, "/d/", "e", 9, false);
    RowWriter writer(RowFormat::Csv, text);
    writer.Write(result);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(text,
              "group,checked,size,modified,folder,name,exact\r\n"
              "1,0,1500,2021-06-15T13:45:30+00:00,/d/,a,1\r\n"
              "1,1,1500,2021-06-15T13:45:30+00:00,/d/,b,1\r\n"
              "2,0,1500,2021-06-15T13:45:30+00:00,/d/,c,1\r\n"
              "2,1,1500,2021-06-15T13:45:30+00:00,/d/,d,1\r\n"
              "3,0,1500,2021-06-15T13:45:30+00:00,/d/,e,1\r\n");
}

TEST(RowWriter, StreamGetsEveryLineAndReportsAFullDisk) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ScanResult result;
    Add(result, "/d/", "a", 7, false);
    Add(result, "/d/", "b", 7, true, false);
    RowWriter writer(RowFormat::TabSeparated, file);
    writer.Write(result);
    EXPECT_TRUE(writer.Finish());
    // Room for more than the two lines of 40 bytes each; the read returns the true count and the
    // text is cut to it.
    std::string written(256, '\0');
    std::rewind(file);
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, vz::TabSeparatedLine(result, 0, RegionalFormat{}) +
                           vz::TabSeparatedLine(result, 1, RegionalFormat{}));

    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail for lack of space, but two short lines can sit in the stream's
    // buffer with no error yet. The failure may show only at a flush, so it is the answer of
    // Finish that counts.
    RowWriter failing(RowFormat::TabSeparated, full);
    failing.Write(result);
    EXPECT_FALSE(failing.Finish());
    std::fclose(full);
}

}  // namespace
}  // namespace vz
