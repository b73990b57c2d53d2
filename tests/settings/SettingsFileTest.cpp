/*
 * Checks how scan settings travel to an INI file and back, and where that file lies. Most tests
 * write a text or save a settings object, load it again and compare all fields with the equality
 * operator defined here. Loading changes just what the file states in readable form, so the
 * starting values matter in each test. Saving is compared as exact text, since a file edited by
 * hand must keep everything that is not a setting.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "results/KeepPriorities.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"
#include "support/TempTree.h"

namespace vz {

// Stands outside the unnamed namespace so that GoogleTest finds it through the argument's
// namespace, as it does PrintTo. A field left out here could never fail a comparison, so a new
// setting needs its own term.
bool operator==(const ScanSettings& a, const ScanSettings& b) {
    return a.SubDir == b.SubDir && a.FileDate == b.FileDate && a.FileSize == b.FileSize &&
           a.DateFrom == b.DateFrom && a.DateTo == b.DateTo && a.SizeMin == b.SizeMin &&
           a.SizeMax == b.SizeMax && a.ReadAll == b.ReadAll && a.HiddenFolders == b.HiddenFolders &&
           a.ExcludedFolders == b.ExcludedFolders && a.ExcludedNames == b.ExcludedNames &&
           a.UseCache == b.UseCache && a.ProtectedFolders == b.ProtectedFolders &&
           a.KeepOrder == b.KeepOrder && a.OnlyProtected == b.OnlyProtected &&
           a.PruneEmpty == b.PruneEmpty && a.KeepJournalDays == b.KeepJournalDays;
}

// GoogleTest calls this to print the two sides of a failed comparison. Brackets show where each
// folder ends, which spaces or line breaks in a name would hide.
void PrintTo(const ScanSettings& s, std::ostream* os) {
    *os << "subdir=" << s.SubDir << " filedate=" << s.FileDate << " filesize=" << s.FileSize
        << " datefrom=" << FormatIsoDateTime(s.DateFrom)
        << " dateto=" << FormatIsoDateTime(s.DateTo) << " sizemin=" << s.SizeMin
        << " sizemax=" << s.SizeMax << " readall=" << s.ReadAll << " hidden=" << s.HiddenFolders
        << " usecache=" << s.UseCache << " names=" << s.ExcludedNames << " folders=";
    for (const std::string& folder : s.ExcludedFolders) *os << '[' << folder << ']';
    *os << " protected=";
    for (const std::string& folder : s.ProtectedFolders) *os << '[' << folder << ']';
}

namespace {

using test::ReadText;
using test::TempTree;
using test::WriteText;

const RegionalFormat kGerman{"%d.%m.%Y", "%H:%M:%S", ","};

// Starts from the defaults, so a case states just the fields its text changes. A plain function
// pointer is enough because the lambdas capture nothing.
ScanSettings With(void (*change)(ScanSettings&)) {
    ScanSettings s;
    change(s);
    return s;
}

TEST(SettingsFile, LoadTable) {
    // A value that cannot be read leaves its field at the default: 2147483648 is one past the
    // signed 32-bit maximum, 12k has a trailing letter, 30 February does not exist. Hexadecimal
    // may use all 32 bits, so $FFFFFFFF is -1. For a switch, 2 and -1 count as on just as 1 does,
    // while yes is no number and changes nothing.
    struct Case {
        const char* text;
        ScanSettings want;
    } cases[] = {
        {"[options]\nfilesize=2\n", With([](ScanSettings& s) { s.FileSize = true; })},
        {"[options]\nsubdir=0\nfiledate=-1\n", With([](ScanSettings& s) {
             s.SubDir = false;
             s.FileDate = true;
         })},
        {"[options]\nsizemin=0x10\n", With([](ScanSettings& s) { s.SizeMin = 16; })},
        {"[options]\nsizemin=$FFFFFFFF\n", With([](ScanSettings& s) { s.SizeMin = -1; })},
        {"[options]\nsizemin=2147483648\nsizemax=12k\n", ScanSettings{}},
        {"[options]\nsubdir=yes\nfilesize=\nsizemin= \n", ScanSettings{}},
        {"[options]\nsizemax=500\n", With([](ScanSettings& s) { s.SizeMax = 500; })},
        {"[options]\nreadall=1\n", With([](ScanSettings& s) { s.ReadAll = true; })},
        {"[options]\nusecache=0\n", With([](ScanSettings& s) { s.UseCache = false; })},
        {"[OPTIONS]\nSubDir=0\nSIZEMAX = 7 \n", With([](ScanSettings& s) {
             // Section and key names match in any case, and the spaces around the equals sign and
             // the value are dropped.
             s.SubDir = false;
             s.SizeMax = 7;
         })},
        {"[other]\nsizemax=7\n[options]\n", ScanSettings{}},
        {"[options]\ndatefrom=yesterday\ndateto=2026-02-30\n", ScanSettings{}},
        {"[options]\ndatefrom=2026-12-15T14:30:00\ndateto=2026-12-15\n", With([](ScanSettings& s) {
             // ISO dates are read even though the format passed in is German; a date with no time
             // means midnight.
             s.DateFrom = DateTimeFromCivil({2026, 12, 15, 14, 30, 0});
             s.DateTo = DateTimeFromCivil({2026, 12, 15, 0, 0, 0});
         })},
        {"[options]\ndatefrom=15.12.2026 14:30:00\ndateto=15.12.2026\n", With([](ScanSettings& s) {
             s.DateFrom = DateTimeFromCivil({2026, 12, 15, 14, 30, 0});
             s.DateTo = DateTimeFromCivil({2026, 12, 15, 0, 0, 0});
         })},
    };
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    for (const Case& c : cases) {
        WriteText(ini, c.text);
        // New for each case: a value loaded by one case would otherwise stay for the next, whose
        // text may not name that key.
        ScanSettings loaded;
        LoadSettings(ini, loaded, kGerman);
        EXPECT_EQ(loaded, c.want) << c.text;
    }
}

TEST(SettingsFile, MissingFileKeepsCurrentValuesAndCreatesNothing) {
    TempTree dir;
    ScanSettings current;
    // The default is 0, so a load that reset the settings would show.
    current.SizeMax = 42;
    current.SubDir = false;
    ScanSettings loaded = current;
    LoadSettings(dir.Path("vz.ini"), loaded, kGerman);
    EXPECT_EQ(loaded, current);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("vz.ini")));
}

TEST(SettingsFile, SaveWritesIsoDatesInKeyOrderAndLoadsBack) {
    ScanSettings saved;
    saved.SubDir = false;
    saved.FileDate = true;
    saved.FileSize = true;
    saved.DateFrom = DateTimeFromCivil({2026, 12, 15, 14, 30, 0});
    saved.DateTo = DateTimeFromCivil({2027, 1, 1, 0, 0, 0});
    saved.SizeMin = -5;
    saved.SizeMax = 2147483647;
    saved.ReadAll = true;
    saved.UseCache = false;
    saved.PruneEmpty = true;
    saved.KeepJournalDays = 30;
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    ASSERT_TRUE(SaveSettings(ini, saved));
    EXPECT_EQ(ReadText(ini),
              "[options]\nsubdir=0\nfiledate=1\nfilesize=1\ndatefrom=2026-12-15T14:30:00\n"
              "dateto=2027-01-01T00:00:00\nsizemin=-5\nsizemax=2147483647\nreadall=1\n"
              "hiddenfolders=0\nexcludedfolders=\nexcludednames=\n"
              "usecache=0\nprotectedfolders=\nkeeppriorities=\nonlyprotected=0\npruneempty=1\n"
              "keepjournaldays=30\n");
    ScanSettings loaded;
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_EQ(loaded, saved);

    // The object loaded into still holds the first set of values, so the defaults have to be
    // written out to replace them: KeepJournalDays, for one, must go from 30 back to 90.
    ASSERT_TRUE(SaveSettings(ini, ScanSettings{}));
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_EQ(loaded, ScanSettings{});
}

// A file saved before the every-file setting existed.
TEST(SettingsFile, AFileWithoutReadAllLoadsItUnticked) {
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    WriteText(ini,
              "[options]\nsubdir=0\nfiledate=1\nfilesize=1\ndatefrom=2026-12-15T14:30:00\n"
              "dateto=2027-01-01T00:00:00\nsizemin=3\nsizemax=9\n");
    ScanSettings loaded;
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_FALSE(loaded.ReadAll);
    EXPECT_FALSE(loaded.HiddenFolders);
    EXPECT_TRUE(loaded.ExcludedFolders.empty());
    EXPECT_TRUE(loaded.ExcludedNames.empty());
    EXPECT_TRUE(loaded.UseCache) << "nor the cache setting: it loads ticked";
    EXPECT_EQ(loaded.SizeMax, 9) << "the other keys still load";
}

// Any folder name comes back whole, and a list emptied in the dialog empties the key.
TEST(SettingsFile, ScanScopeKeysSaveAndLoadBack) {
    ScanSettings saved;
    saved.HiddenFolders = true;
    // A semicolon parts the folders, so inside a name it is written %3B, and the percent sign
    // itself %25: a;b%20c becomes a%3Bb%2520c and does not come back with a space in it. Space and
    // newline are encoded too, the byte ff is not. ExcludedNames is a single text and is stored as
    // typed.
    saved.ExcludedFolders = {"/home/me/My Cache", "/tmp/a;b%20c", "/tmp/line\nbreak", "/x/\xff"};
    saved.ExcludedNames = "*.tmp; Thumbs.db";
    saved.ProtectedFolders = {"/home/me/My Originals"};
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    ASSERT_TRUE(SaveSettings(ini, saved));
    EXPECT_NE(ReadText(ini).find("\nexcludedfolders=/home/me/My%20Cache;/tmp/a%3Bb%2520c;"
                                 "/tmp/line%0Abreak;/x/\xff\nexcludednames=*.tmp; Thumbs.db\n"),
              std::string::npos)
        << ReadText(ini);
    ScanSettings loaded;
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_EQ(loaded, saved);

    EXPECT_NE(ReadText(ini).find("\nprotectedfolders=/home/me/My%20Originals\n"),
              std::string::npos);

    saved.ExcludedFolders.clear();
    saved.ExcludedNames.clear();
    saved.ProtectedFolders.clear();
    ASSERT_TRUE(SaveSettings(ini, saved));
    loaded = ScanSettings{};
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_EQ(loaded, saved);

    // Written by hand: empty parts and a stray '%' are taken as they stand.
    WriteText(ini, "[options]\nexcludedfolders=;/a%;/b%4;/c%41;;\n");
    loaded = ScanSettings{};
    LoadSettings(ini, loaded, RegionalFormat{});
    // %41 is the letter A; a percent sign without two hex digits after it stays as it is, and
    // empty parts yield no folder.
    EXPECT_EQ(loaded.ExcludedFolders, (std::vector<std::string>{"/a%", "/b%4", "/cA"}));
}

// The priorities come back in their order, each on or off, a text with ';' and '%' whole.
TEST(SettingsFile, KeepPrioritiesAndOnlyProtectedSaveAndLoadBack) {
    KeepPriorities priorities = DefaultKeepPriorities();
    priorities.insert(priorities.begin(), {PriorityRule::Prefer, "/My Photos;2020%", true});
    priorities.push_back({PriorityRule::Avoid, ".thumbs", false});
    ScanSettings saved;
    saved.KeepOrder = SavedPriorities(priorities);
    saved.OnlyProtected = true;
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    ASSERT_TRUE(SaveSettings(ini, saved));
    // A leading minus marks a priority as off, and a colon sets off the text of prefer and avoid.
    // The semicolon in that text is encoded, or it would split the entry in two.
    EXPECT_NE(ReadText(ini).find("\nkeeppriorities=prefer:/My%20Photos%3B2020%25;folder-order;"
                                 "not-hidden;no-copy-mark;-oldest;-newest;-shortest-path;"
                                 "-shallowest;-avoid:.thumbs\nonlyprotected=1\n"),
              std::string::npos)
        << ReadText(ini);
    ScanSettings loaded;
    LoadSettings(ini, loaded, RegionalFormat{});
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(PrioritiesFromSaved(loaded.KeepOrder), priorities);

    // Written by hand: a word that does not read is dropped, and none left is the default.
    WriteText(ini, "[options]\nkeeppriorities=newest;sideways;prefer:\n");
    loaded = ScanSettings{};
    LoadSettings(ini, loaded, RegionalFormat{});
    // The word sideways is not known and prefer has no text, so newest alone remains; one readable
    // entry is enough to keep the default list out.
    EXPECT_EQ(PrioritiesFromSaved(loaded.KeepOrder),
              (KeepPriorities{{PriorityRule::Newest, "", true}}));
    EXPECT_EQ(PrioritiesFromSaved({"sideways"}), DefaultKeepPriorities());
    EXPECT_EQ(PrioritiesFromSaved({}), DefaultKeepPriorities());
}

TEST(SettingsFile, SaveKeepsEverythingElseByteForByte) {
    TempTree dir;
    const std::string ini = dir.Path("vz.ini");
    WriteText(ini,
              "; written by hand\r\n[window]\r\nLeft = 10\r\n\r\n[Options]\r\n"
              "  SizeMin = 3\r\nextra=keep me\r\nSUBDIR=1\r\n\r\n[tail]\r\nz=1");
    ScanSettings s;
    s.SubDir = false;
    s.SizeMin = 9;
    ASSERT_TRUE(SaveSettings(ini, s));
    // A key already present changes only after its equals sign, in the place and spelling it has.
    // Missing keys go in after the section's last key, before its blank line, with the CRLF
    // endings of the file; sizemin and subdir are not written twice, and the last line still has
    // no line end.
    EXPECT_EQ(ReadText(ini),
              "; written by hand\r\n[window]\r\nLeft = 10\r\n\r\n[Options]\r\n"
              "  SizeMin = 9\r\nextra=keep me\r\nSUBDIR=0\r\nfiledate=0\r\nfilesize=0\r\n"
              "datefrom=1899-12-30T00:00:00\r\ndateto=1899-12-30T00:00:00\r\nsizemax=0\r\n"
              "readall=0\r\nhiddenfolders=0\r\nexcludedfolders=\r\nexcludednames=\r\nusecache=1\r\n"
              "protectedfolders=\r\nkeeppriorities=\r\nonlyprotected=0\r\npruneempty=0\r\n"
              "keepjournaldays=90\r\n\r\n[tail]\r\nz=1");
}

TEST(SettingsFile, SaveIntoAnUnwritablePlaceFails) {
    TempTree dir;
    // A path below a plain file cannot be opened by any user, root included, which a folder
    // without write permission would not ensure.
    const std::string notAFolder = dir.Path("plain");
    WriteText(notAFolder, "untouched");
    EXPECT_FALSE(SaveSettings(notAFolder + "/vz.ini", ScanSettings{}));
    EXPECT_EQ(ReadText(notAFolder), "untouched");
}

TEST(SettingsFile, IniFileNameReplacesTheExtension) {
    // Only the last dot of the file name starts an extension: tar.gz becomes tar.ini, the dot in
    // app.d is left alone, a leading dot is part of the name, and a bare trailing dot is replaced.
    struct Case {
        const char* exe;
        const char* ini;
    } cases[] = {
        {"/usr/bin/vevizodav", "/usr/bin/vevizodav.ini"},
        {"/opt/vz/vevizodav.bin", "/opt/vz/vevizodav.ini"},
        {"/opt/vz/vevizodav.tar.gz", "/opt/vz/vevizodav.tar.ini"},
        {"/opt/app.d/vevizodav", "/opt/app.d/vevizodav.ini"},
        {"/opt/app.d/.hidden", "/opt/app.d/.hidden.ini"},
        {"/opt/vz/name.", "/opt/vz/name.ini"},
        {"vevizodav", "vevizodav.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(IniFileNameFor(c.exe), c.ini);
    const std::string running = IniFileName();
    EXPECT_EQ(running.front(), '/');
    // The name comes from the running test program, so this line depends on what that program is
    // called.
    EXPECT_EQ(std::filesystem::path(running).filename(), "vz_core_tests.ini");
}

}  // namespace
}  // namespace vz
