/*
 * Fixes how INI files are read and edited: which integers are accepted, how a section and key are
 * found, and how one value is changed while the other lines stay as they were. The write tests
 * prepare a file in a scratch folder, call WriteProfileString and compare the whole text
 * afterwards. Failures are caused for real, by a file-size limit or by paths that cannot be
 * written, and the old contents are checked again after them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/ProfileFile.h"
#include "support/TempTree.h"

namespace vz {
namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

// Decimal text must fit a 32-bit int, while hexadecimal text may fill all 32 bits and is taken as
// a bit pattern: $FFFFFFFF gives -1, and with a minus sign 1.
TEST(ProfileInt, ParseTable) {
    // Leading zeros are free in decimal but count as digits in hexadecimal, where eight is the
    // limit: $00000010 is 16, $000000010 is refused. Spaces may lead but not follow, and a tab is
    // refused even in front.
    struct Case {
        const char* text;
        std::optional<int> want;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"  12", 12},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"$10", 16},
        {"-$10", -16},
        {"+$10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"x1F", 31},
        {"X1F", 31},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"$80000000", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"$00000010", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"00000000002147483647", 2147483647},
        {"$100000000", std::nullopt},
        {"$000000010", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"12 ", std::nullopt},
        {"12k", std::nullopt},
        {"1 2", std::nullopt},
        {"\t12", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
        {"$G", std::nullopt},
        {"0x-1", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.want) << '"' << c.text << '"';
}

TEST(ProfileRead, FindsSectionAndKeyInAnyCaseFirstMatchWinning) {
    TempTree dir;
    const std::string ini = dir.Path("a.ini");
    // The byte order mark must not hide the first section, and the \r of a CRLF line must not end
    // up in a value. Both kinds of line ending occur in this one file.
    WriteText(ini,
              "\xEF\xBB\xBF[Top]\r\n"
              "  Alpha  =  one two  \r\n"
              "alpha=second\r\n"
              "empty=\r\n"
              ";beta=comment\r\n"
              "[ Other ]\n"
              "beta=3\n"
              "[top]\n"
              "gamma=late\n"
              "[last]\n"
              "delta=no newline");
    // Only the first section of a name is searched, so gamma under the second [top] is not found.
    // A value loses its outer spaces but keeps the inner one, and an empty value is a found ""
    // rather than nullopt.
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> want;
    } cases[] = {
        {"top", "ALPHA", "one two"},     {"TOP", "empty", ""},
        {"top", "beta", std::nullopt},   {"other", "Beta", "3"},
        {"top", "gamma", std::nullopt},  {"last", "delta", "no newline"},
        {"none", "alpha", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadProfileString(ini, c.section, c.key), c.want) << c.section << "/" << c.key;
    // A missing file and a folder in the file's place both read as a key that is not there.
    EXPECT_EQ(ReadProfileString(dir.Path("missing.ini"), "top", "alpha"), std::nullopt);
    EXPECT_EQ(ReadProfileString(dir.Root(), "top", "alpha"), std::nullopt);
}

TEST(ProfileWrite, EditsOnlyTheOneKey) {
    // An existing key keeps its spelling and the spaces around its value. A new key goes after the
    // last line of its section that is not blank: z=3 lands behind x=1, before the two empty
    // lines. For y, present only in the second [a], the line is added to the first, where a read
    // would look. A new section goes to the end, after a line break if the last line had none, and
    // added lines use \r\n where the file does.
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"; notes\r\n[Options]\r\n  SizeMin = 5 \r\nother=1\r\n", "options", "sizemin", "10",
         "; notes\r\n[Options]\r\n  SizeMin = 10 \r\nother=1\r\n"},
        {"[a]\nx=1\nx=2\n", "A", "X", "9", "[a]\nx=9\nx=2\n"},
        {"[a]\nx=1\n\n\n[b]\ny=2\n", "a", "z", "3", "[a]\nx=1\nz=3\n\n\n[b]\ny=2\n"},
        {"[a]\nx=1\n[a]\ny=2\n", "a", "y", "3", "[a]\nx=1\ny=3\n[a]\ny=2\n"},
        {"[a]\n\n", "a", "k", "v", "[a]\nk=v\n\n"},
        {"[a]\nx=1", "b", "y", "2", "[a]\nx=1\n[b]\ny=2\n"},
        {"[b]", "b", "k", "v", "[b]\nk=v\n"},
        {"[a]\r\nx=1\r\n", "a", "y", "2", "[a]\r\nx=1\r\ny=2\r\n"},
        {"[a]\r\nx=1", "b", "y", "2", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"\xEF\xBB\xBF[a]\nx=1\n", "a", "x", "2", "\xEF\xBB\xBF[a]\nx=2\n"},
        {"[a]\nx=\n", "a", "x", "2", "[a]\nx=2\n"},
        {"[a]\nx=1\n", "a", "x", "", "[a]\nx=\n"},
        {"", "s", "k", "v", "[s]\nk=v\n"},
        {"junk without equals\n", "s", "k", "v", "junk without equals\n[s]\nk=v\n"},
    };
    TempTree dir;
    const std::string ini = dir.Path("a.ini");
    for (const Case& c : cases) {
        WriteText(ini, c.before);
        ASSERT_TRUE(WriteProfileString(ini, c.section, c.key, c.value)) << c.before;
        EXPECT_EQ(ReadText(ini), c.after) << c.before;
    }
}

TEST(ProfileWrite, CreatesTheFileAndRefusesLineBreaks) {
    TempTree dir;
    const std::string ini = dir.Path("new.ini");
    EXPECT_TRUE(WriteProfileString(ini, "options", "subdir", "1"));
    EXPECT_TRUE(WriteProfileString(ini, "options", "filedate", "0"));
    EXPECT_EQ(ReadText(ini), "[options]\nsubdir=1\nfiledate=0\n");
    // Written as given, the line break would start a new section, the "=" would cut the key short
    // and the "]" would close the section name early. All three are refused before the file
    // changes.
    EXPECT_FALSE(WriteProfileString(ini, "options", "subdir", "1\n[evil]"));
    EXPECT_FALSE(WriteProfileString(ini, "options", "a=b", "1"));
    EXPECT_FALSE(WriteProfileString(ini, "opt]ions", "a", "1"));
    EXPECT_EQ(ReadText(ini), "[options]\nsubdir=1\nfiledate=0\n");
    EXPECT_EQ(std::filesystem::directory_iterator(dir.Root())->path(), ini);  // no leftovers
}

TEST(ProfileWrite, KeepsPermissionsAndLinks) {
    TempTree dir;
    const std::string ini = dir.Path("real.ini");
    const std::string link = dir.Path("link.ini");
    WriteText(ini, "[s]\nk=1\n");
    chmod(ini.c_str(), 0640);
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    // The edit goes through the link to real.ini. Renaming a new file onto the link's own path
    // would lose the link and leave the old value in real.ini.
    ASSERT_TRUE(WriteProfileString(link, "s", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(ini), "[s]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A write that fails half-way (here: the file-size limit) must leave the old file whole.
TEST(ProfileWrite, FailureLeavesTheOldFileWhole) {
    TempTree dir;
    const std::string ini = dir.Path("a.ini");
    const std::string old = "[s]\nk=" + std::string(100, 'o') + "\n";
    WriteText(ini, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The new text is 6 + 200 + 1 = 207 bytes, so the write runs into the limit part-way. Only the
    // soft limit is lowered, which lets the process raise it again without privileges.
    small.rlim_cur = 50;
    // By default SIGXFSZ ends the process when the limit is passed; ignored, it lets the write
    // fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteProfileString(ini, "s", "k", std::string(200, 'n'));
    // Limit and handler apply to the whole process, so both are put back before any check can fail
    // or print.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(ini), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);

    WriteText(dir.Path("plain"), "x");
    // "plain" is a file, so nothing can be created below it.
    EXPECT_FALSE(WriteProfileString(dir.Path("plain/a.ini"), "s", "k", "v"));
    EXPECT_FALSE(WriteProfileString(dir.Root(), "s", "k", "v"));  // a folder, not a file
    EXPECT_FALSE(WriteProfileString("", "s", "k", "v"));
    EXPECT_EQ(ReadText(dir.Path("plain")), "x");
}

}  // namespace
}  // namespace vz
