// Catalogues: written and brought up to date, refused when not ours, and scanned against
// once the drive is gone, with vevizodav-remove trusting them only when told.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempTree.h"
#include "support/ToolRun.h"

namespace vz {
namespace {

using test::RunProgram;
using test::TempTree;
using test::ToolRun;

// The build supplies both tool paths as macros, so the tests judge the tools as a user would: by
// exit code, output and the files left behind.
ToolRun Scan(const std::vector<std::string>& args) {
    return RunProgram(VZ_SCAN_TOOL, args);
}

ToolRun Remove(const std::vector<std::string>& args) {
    return RunProgram(VZ_REMOVE_TOOL, args);
}

// Splits tab-separated output into lines and fields. A last field that is empty is lost: "a\tb\t"
// gives two fields, and an empty line gives a row of none. Telling rows apart by their size relies
// on the last column being filled.
std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// Alters a catalogue without going through the scan tool. ASSERT_EQ returns from this helper only,
// so the caller runs on after a failed open, though the test is marked as failed.
void RunSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Looks up one file's digest as hex text, by its path relative to the catalogued folder, as in
// "notes.txt". A path without a row gives an empty string, which shows a test that the row is
// gone. The open is checked with EXPECT_EQ because gtest's ASSERT macros do not compile in a
// function that returns a value.
std::string ShaHexOf(const std::string& file, const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT hex(sha256) FROM files WHERE path = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    std::string hex;
    // The column's text belongs to the statement and dies with it, so it is copied into hex before
    // sqlite3_finalize.
    if (sqlite3_step(s) == SQLITE_ROW)
        hex = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return hex;
}

// A drive with a file the local folder has twice and one it has once, and a file of the same
// size as another local one but other bytes; the local folder has a file found nowhere too.
class DriveInTheDrawer : public ::testing::Test {
protected:
    // The order matters: the catalogue is written while the drive is still there, and then the
    // drive is deleted, so later scans have nothing but the catalogue to know it by. If the
    // catalogue run fails, gtest skips the test body.
    void SetUp() override {
        tree.Folder("drive");
        tree.Folder("drive/photos");
        tree.Folder("here");
        tree.File("drive/photos/beach.jpg", "the beach, 32 bytes of content!!");
        tree.File("drive/notes.txt", "notes kept only on the drive....");
        tree.File("drive/song.ogg", "a song both places hold, 34 bytes");
        tree.File("here/beach.jpg", "the beach, 32 bytes of content!!");
        tree.File("here/beach copy.jpg", "the beach, 32 bytes of content!!");
        tree.File("here/song.ogg", "a song both places hold, 34 bytes");
        // This file, notes.txt and beach.jpg are all 32 bytes long, so size alone would pair them;
        // the content must keep this one out of the groups.
        tree.File("here/other.txt", "same size as the notes, other...");
        tree.File("here/unique.bin", "found nowhere else");
        ASSERT_EQ(Scan({"--catalog", catalogue, tree.Path("drive")}).exitCode, 0);
        std::filesystem::remove_all(tree.Path("drive"));
    }

    // Declared before catalogue, whose initialiser calls tree.Path: members are built in the order
    // they are declared.
    TempTree tree;
    const std::string catalogue = tree.Path("drive.cat");
};

TEST_F(DriveInTheDrawer, ChecksExactlyTheFilesTheDriveHeldAndNamesItsPath) {
    const ToolRun run = Scan({"--against", catalogue, tree.Path("here")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto rows = Rows(run.out);
    std::vector<std::string> seen;
    // A row for a file on disk has seven fields; one from a catalogue has an eighth, "catalogue".
    // Counting from zero, field 1 is "1" for a checked copy and "0" for the one left unchecked,
    // and fields 5 and 6 are folder and name.
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 7u) << run.out;
        const bool fromCatalogue = row.size() == 8;
        if (fromCatalogue) {
            EXPECT_EQ(row[7], "catalogue");
            EXPECT_EQ(row[1], "0");
        }
        seen.push_back(std::string(fromCatalogue ? "drive " : "") + row[1] + " " + row[6]);
        if (fromCatalogue) {
            // The folder field reads as a prefix, a colon, then the path the drive had when it was
            // catalogued. The second check makes sure the prefix is not empty: a first colon at
            // position 0 would have nothing before it.
            const std::string original = ":" + tree.Path("drive") + "/";
            EXPECT_NE(row[5].find(original), std::string::npos) << row[5];
            EXPECT_NE(row[5].find(':'), 0u);
        }
    }
    // Each group: the drive's copy first, then the local ones, all checked.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"drive 0 beach.jpg", "1 beach.jpg", "1 beach copy.jpg",
                                        "drive 0 song.ogg", "1 song.ogg"}))
        << run.out;
}

TEST_F(DriveInTheDrawer, RemoverKeepsThemUnlessToldToTrustTheCatalogue) {
    const std::string list = tree.Path("list.tsv");
    test::WriteText(list, Scan({"--against", catalogue, tree.Path("here")}).out);
    const ToolRun kept = Remove({list});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_NE(kept.out.find("kept\t" + tree.Path("here/song.ogg") + "\tits other copy is on "),
              std::string::npos)
        << kept.out;
    EXPECT_NE(kept.out.find(", not here to compare"), std::string::npos);
    EXPECT_TRUE(test::Exists(tree.Path("here/song.ogg")));
    // This copy has a local twin in beach.jpg, yet it stays: both are checked, and the one
    // unchecked row of their group is the catalogue's, so removing what is checked would leave no
    // copy here.
    EXPECT_TRUE(test::Exists(tree.Path("here/beach copy.jpg")));

    // Points the trash into the test's own tree before the run that really removes, so that the
    // loop can look for the files under data/Trash/files.
    const test::ScopedEnv dataHome("XDG_DATA_HOME", tree.Path("data"));
    const ToolRun trusted = Remove({"--trust-catalog", list});
    EXPECT_EQ(trusted.exitCode, 0) << trusted.out << trusted.err;
    for (const char* name : {"beach.jpg", "beach copy.jpg", "song.ogg"}) {
        EXPECT_NE(trusted.out.find(std::string("trashed\t") + tree.Path("here/") + name),
                  std::string::npos)
            << trusted.out;
        EXPECT_FALSE(test::Exists(tree.Path("here/") + name));
        EXPECT_TRUE(test::Exists(tree.Path("data/Trash/files/") + name));
    }
    EXPECT_TRUE(test::Exists(tree.Path("here/other.txt")));
    EXPECT_TRUE(test::Exists(tree.Path("here/unique.bin")));
}

// The drive's catalogue says its notes hold the bytes of the local other.txt: the scan takes
// it at its word, the remover does not.
TEST_F(DriveInTheDrawer, LyingDigestNeverRemovesWithoutTrust) {
    const std::string local = tree.Path("local.cat");
    ASSERT_EQ(Scan({"--catalog", local, tree.Path("here")}).exitCode, 0);
    // X'...' is SQL's blob literal, so the hex text goes in as raw bytes. Both files are 32 bytes
    // long, so notes.txt now agrees with other.txt in size as well as in digest.
    RunSql(catalogue, "UPDATE files SET sha256 = X'" + ShaHexOf(local, "other.txt") +
                          "' WHERE path = 'notes.txt'");
    const ToolRun run = Scan({"--against", catalogue, tree.Path("here")});
    const std::string list = tree.Path("list.tsv");
    test::WriteText(list, run.out);
    // The scan must have believed the digest first: if other.txt were not on the list, the remover
    // leaving it alone would prove nothing.
    ASSERT_NE(run.out.find("other.txt"), std::string::npos) << run.out;
    const ToolRun removal = Remove({list});
    EXPECT_EQ(removal.exitCode, 1);
    EXPECT_TRUE(test::Exists(tree.Path("here/other.txt")));
    EXPECT_EQ(removal.out.find("removed"), std::string::npos) << removal.out;
}

// With the drive plugged in and scanned, the catalogue adds nothing: its files are proven byte
// for byte where they are, and no local copy leans on a row that stands for itself.
TEST(Catalogue, ADriveThatIsHereIsScannedAsWithoutItsCatalogue) {
    TempTree tree;
    tree.Folder("drive");
    tree.Folder("here");
    tree.File("drive/song.ogg", "a song both places hold");
    tree.File("drive/notes.txt", "only on the drive");
    tree.File("here/song.ogg", "a song both places hold");
    const std::string catalogue = tree.Path("drive.cat");
    ASSERT_EQ(Scan({"--catalog", catalogue, tree.Path("drive")}).exitCode, 0);
    const ToolRun plain = Scan({tree.Path("here"), tree.Path("drive")});
    const ToolRun against = Scan({"--against", catalogue, tree.Path("here"), tree.Path("drive")});
    EXPECT_EQ(against.exitCode, 0);
    EXPECT_EQ(against.out, plain.out);
    // The two song.ogg files and nothing more; a further row from the catalogue for the same drive
    // file would make three.
    EXPECT_EQ(Rows(against.out).size(), 2u) << against.out;
}

TEST(Catalogue, BringingUpToDateReadsOnlyTheChangedFile) {
    TempTree tree;
    tree.Folder("drive");
    for (const char* name : {"a", "b", "c"}) tree.File(std::string("drive/") + name, name);
    const std::string catalogue = tree.Path("drive.cat");
    const ToolRun first = Scan({"--catalog", catalogue, tree.Path("drive")});
    EXPECT_NE(first.err.find(": 3 files, 3 read"), std::string::npos) << first.err;
    const std::string before = ShaHexOf(catalogue, "b");
    // The new content is one byte long like the old, so the size does not show the change. The
    // modification time is set by hand so that it differs from the recorded one however fast the
    // test runs.
    tree.File("drive/b", "B");
    tree.SetModified("drive/b", 1'000'000'000);
    ASSERT_EQ(::unlink(tree.Path("drive/c").c_str()), 0);
    const ToolRun again = Scan({"--catalog", catalogue, tree.Path("drive")});
    EXPECT_EQ(again.exitCode, 0);
    // Here a is counted but not read, b is the one read, and c is no longer counted.
    EXPECT_NE(again.err.find(": 2 files, 1 read"), std::string::npos) << again.err;
    EXPECT_NE(ShaHexOf(catalogue, "b"), before);
    EXPECT_EQ(ShaHexOf(catalogue, "c"), "");
}

TEST(Catalogue, OneNotOursOrMissingIsRefusedBeforeAnyScan) {
    struct Case {
        const char* what;
        std::string sql;      // applied to a good catalogue, or
        std::string content;  // the whole file
        const char* message;
    };
    // The first three start from a catalogue the tool wrote and change it with sql, the fourth is
    // made of content, and the last has neither, so no file exists at its path.
    const std::vector<Case> cases{
        {"newer", "PRAGMA user_version = 2", "", "is a catalogue of a newer version (schema 2)"},
        {"extra table", "CREATE TABLE extra(x)", "", "is a damaged catalogue"},
        {"trigger", "CREATE TRIGGER t AFTER INSERT ON drives BEGIN SELECT 1; END", "",
         "is a damaged catalogue"},
        {"not a database", "", std::string(4096, 'x'), "is not a catalogue"},
        {"missing", "", "", "no catalogue"},
    };
    TempTree tree;
    tree.Folder("here");
    // Two equal files, so a scan that went ahead would have a group to print; the empty output
    // checked below shows that the refusal came first.
    tree.File("here/a", "same");
    tree.File("here/b", "same");
    for (const Case& c : cases) {
        const std::string file = tree.Path(std::string(c.what) + ".cat");
        if (!c.sql.empty()) {
            ASSERT_EQ(Scan({"--catalog", file, tree.Path("here")}).exitCode, 0);
            RunSql(file, c.sql);
        } else if (!c.content.empty()) {
            test::WriteText(file, c.content);
        }
        const ToolRun run = Scan({"--against", file, tree.Path("here")});
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    }
}

// Two drives both unplugged: what they hold twice, across them or on one, is listed from the
// catalogues alone, largest first, every row a catalogue's; a drive catalogued twice is not
// its own duplicate.
TEST(Catalogue, CataloguesAloneListWhatTheUnpluggedDrivesHoldTwice) {
    TempTree tree;
    for (const char* folder : {"a", "a/twice", "b", "b/elsewhere"}) tree.Folder(folder);
    tree.File("a/shared.txt", "on both drives");
    tree.File("a/own.txt", "only on drive a");
    tree.File("a/twice/one", "held twice on drive a, longer");
    tree.File("a/twice/two", "held twice on drive a, longer");
    tree.File("b/elsewhere/shared copy.txt", "on both drives");
    // As long as shared.txt and one letter apart, so it must be told from it by digest, not by
    // size.
    tree.File("b/same size.txt", "on both drivez");
    for (const char* drive : {"a", "b"}) {
        const std::string catalogue = tree.Path(std::string(drive) + ".cat");
        ASSERT_EQ(Scan({"--catalog", catalogue, tree.Path(drive)}).exitCode, 0);
        std::filesystem::remove_all(tree.Path(drive));
    }
    const std::string a = tree.Path("a.cat"), b = tree.Path("b.cat");
    const std::vector<std::string> twice{tree.Path("a/twice/one"), tree.Path("a/twice/two")};
    // The expected order is by size: the pair on drive a has 29 bytes and the shared file 14, so
    // the pair comes first.
    std::vector<std::string> both = twice;
    for (const char* path : {"a/shared.txt", "b/elsewhere/shared copy.txt"})
        both.push_back(tree.Path(path));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> paths;  // group by group
    } cases[] = {
        {{"--against", a, "--against", b}, both},
        {{"--against", a}, twice},
        {{"--against", a, "--against", a}, twice},
        {{"--against", b}, {}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Scan(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> paths;
        for (const auto& row : Rows(run.out)) {
            ASSERT_EQ(row.size(), 8u) << run.out;
            EXPECT_EQ(row[1], "0");
            EXPECT_EQ(row[7], "catalogue");
            // Cuts the prefix off by finding the colon before an absolute path and keeping the
            // slash: "X:/t/a/twice/" and "one" give "/t/a/twice/one".
            const std::size_t folder = row[5].find(":/");
            ASSERT_NE(folder, std::string::npos) << row[5];
            paths.push_back(row[5].substr(folder + 1) + row[6]);
        }
        EXPECT_EQ(paths, c.paths) << run.out;
    }
    const ToolRun filtered = Scan({"--against", a, "--size-min", "1"});
    EXPECT_EQ(filtered.exitCode, 2);
    EXPECT_EQ(filtered.out, "");
}

// The README's example, run as it stands, over two catalogues holding one file in common.
TEST(Catalogue, ReadmeAttachExampleFindsDuplicatesAcrossCatalogues) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3";
    std::ifstream readme(VZ_README);
    std::string line, example;
    bool in = false, found = false;
    // Waits for the marker, then collects the first sh block after it up to the closing fence.
    // Blocks before the marker are passed over, and the break keeps later ones out.
    while (std::getline(readme, line)) {
        if (line.find("<!-- catalogue example -->") != std::string::npos) found = true;
        if (found && !in && line == "```sh") {
            in = true;
        } else if (in && line == "```") {
            break;
        } else if (in) {
            example += line + '\n';
        }
    }
    ASSERT_FALSE(example.empty());
    TempTree tree;
    for (const char* drive : {"drive-a", "drive-b"}) {
        tree.Folder(drive);
        tree.File(std::string(drive) + "/shared.txt", "on both drives");
        // The drive's own name as content makes the two own.txt files differ while their lengths
        // agree, so neither may be printed.
        tree.File(std::string(drive) + "/own.txt", drive);
        ASSERT_EQ(
            Scan({"--catalog", tree.Path(std::string(drive) + ".cat"), tree.Path(drive)}).exitCode,
            0);
    }
    const std::string out = tree.Path("out.txt");
    // Runs in the tree's root so that relative catalogue names resolve, and the braces send the
    // output of all the commands to one file. The shell recognises the closing brace because
    // example ends in a newline.
    ASSERT_EQ(std::system(("cd '" + tree.Root() + "' && { " + example + "} > out.txt").c_str()), 0);
    const std::string printed = test::ReadText(out);
    EXPECT_NE(printed.find(tree.Path("drive-a") + "/shared.txt"), std::string::npos) << printed;
    EXPECT_NE(printed.find(tree.Path("drive-b") + "/shared.txt"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("own.txt"), std::string::npos) << printed;
}

}  // namespace
}  // namespace vz
