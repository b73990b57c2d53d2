/*
 * Saves the window's result list as CSV and checks that nothing is lost on the way. The fixture
 * scans a small tree before each test, so each starts from five rows in two groups; Export() then
 * queues a file name and triggers the action. What was written is read back by three independent
 * readers: the small parser here, Python's csv module and the reader of removal lists. The other
 * tests cover a cancelled dialog, a second save over the first, and saves that fail.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <string>
#include <vector>

#include "removal/ListedRemoval.h"
#include "tests/ui/WindowDriver.h"

namespace vz::test {
namespace {

using Record = std::vector<std::string>;

// RFC 4180 as a reader that knows nothing of the writer takes it: fields split at commas
// outside quotes, records at CRLF outside quotes, "" a quote inside quotes.
std::vector<Record> ParseCsv(const std::string& text) {
    // One pass with a single state, whether the position is inside quotes. The input "a,b",c
    // followed by CRLF gives one record of two fields, a,b and c, as the first comma is read while
    // quoted.
    std::vector<Record> records;
    Record record;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // Two quotes stand for one: the first is kept and the second skipped, so it is not
                // taken for the closing quote.
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before the next field
            // is built in it.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            ++i;
        } else {
            // A lone CR or LF outside quotes lands here as ordinary text. A writer that ended its
            // records with LF alone would thus run them together and fail the counts.
            field += c;
        }
    }
    // Records are stored at CRLF, so text after the last one would be dropped; whatever is left in
    // field or record shows it.
    EXPECT_TRUE(field.empty() && record.empty()) << "the last record ends with CRLF";
    return records;
}

// Holds a comma, quotes and a line break but no slash, so it is still a valid file name. In the
// CSV the quotes around final are doubled and the whole field is quoted.
const std::string kOddName = "report, \"final\"\nversion 2";

// Two groups, one with a name that needs every kind of quoting.
class ExportTest : public WindowOnTree {
protected:
    // Done here and not in a constructor, where ASSERT cannot be used; when it fails in SetUp, the
    // test's body is not run. The five rows are the two "odd pair" files and the three "qq" files.
    void SetUp() override {
        tree.Folder("a");
        tree.File("a/" + kOddName, "odd pair");
        tree.File("a/plain", "odd pair");
        for (const char* name : {"q1", "q2", "q3"}) tree.File(std::string("a/") + name, "qq");
        AddFolder(form, dialogs, tree.Path("a"));
        Click(form, "ScanToolButton");
        ASSERT_EQ(form.Files().Count(), 5);
    }

    void Export(const std::string& path) {
        dialogs.saveAnswers.push_back(QString::fromStdString(path));
        Find<QAction>(form, "ExportList1")->trigger();
    }
};

TEST_F(ExportTest, EveryRowIsOneRecordWithItsNameIntact) {
    const std::string path = tree.Path("list.csv");
    Export(path);
    ASSERT_TRUE(dialogs.errors.empty());
    const std::vector<Record> records = ParseCsv(ReadText(path));
    ASSERT_EQ(records.size(), 1u + static_cast<std::size_t>(form.Files().Count()));
    EXPECT_EQ(records[0],
              (Record{"group", "checked", "size", "modified", "folder", "name", "exact"}));
    bool oddNameSeen = false;
    // The export numbers its groups from 1 down the list, whatever value Group has. The count goes
    // up when a row's Group differs from the row before, so rows 0 to 4 fall under 1 and 2.
    int group = 1;
    for (int i = 0; i < form.Files().Count(); ++i) {
        const ResultRow& row = RowOf(form.Files().Result(), i);
        const Record& record = records[static_cast<std::size_t>(i) + 1];
        SCOPED_TRACE(row.FileName);
        ASSERT_EQ(record.size(), 7u);
        if (i > 0 && row.Group != RowOf(form.Files().Result(), i - 1).Group) ++group;
        EXPECT_EQ(record[0], std::to_string(group));
        EXPECT_EQ(record[1], row.Checked ? "1" : "0");
        EXPECT_EQ(record[2], std::to_string(row.Stamp.size));
        // Folder and name join to the full path with nothing put between them, so the folder field
        // has to keep its closing slash.
        EXPECT_EQ(record[4] + record[5], row.PathBytes);
        EXPECT_EQ(record[6], "1");
        oddNameSeen |= record[5] == kOddName;
    }
    // Shows that the awkward name was among the rows compared.
    EXPECT_TRUE(oddNameSeen);
    EXPECT_EQ(group, 2);
}

TEST_F(ExportTest, PythonsCsvModuleReadsOneRecordPerRow) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "no python3";
    const std::string path = tree.Path("list.csv");
    Export(path);
    QProcess reader;
    // The script prints the number of rows and how many have the odd name in field 5, "6 1" here
    // with the header counted. Opening with newline='' leaves line breaks to the csv module, as
    // the one inside the name needs. No shell is involved, so the name reaches Python unchanged.
    reader.start(python,
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "rows = list(csv.reader(open(sys.argv[1], newline='', "
                                 "encoding='utf-8')))\n"
                                 "print(len(rows), sum(r[5] == sys.argv[2] for r in rows))"),
                  QString::fromStdString(path), QString::fromStdString(kOddName)});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(),
              std::to_string(form.Files().Count() + 1) + " 1");
}

TEST_F(ExportTest, ACancelledDialogWritesNothingAndTheNextOneOpensOnTheLastFile) {
    dialogs.saveAnswers.push_back(std::nullopt);
    Find<QAction>(form, "ExportList1")->trigger();
    const std::string path = tree.Path("list.csv");
    EXPECT_FALSE(Exists(path));
    Export(path);
    Export(path);  // replaces the first
    // The starting file of each dialog in turn. The second is still empty because a cancelled
    // dialog leaves nothing to remember; the third has the path saved by the second.
    EXPECT_EQ(dialogs.savedFrom,
              (std::vector<QString>{QString(), QString(), QString::fromStdString(path)}));
    // The header and five rows; had the second export been appended to the first, there would be
    // 12.
    EXPECT_EQ(ParseCsv(ReadText(path)).size(), 6u);
}

TEST_F(ExportTest, AFailedSaveIsToldWithPathAndReason) {
    tree.Folder("folder");
    // The reasons are the system's own texts for ENOENT and EISDIR, so the message has to pass on
    // the real error and not a general one.
    const struct {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing folder", tree.Path("gone/list.csv"), "No such file or directory"},
        {"a folder in the way", tree.Path("folder"), "Is a directory"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the single error expected is this case's own.
        dialogs.errors.clear();
        Export(c.path);
        ASSERT_EQ(dialogs.errors.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.errors[0].first, "Vevizodav");
        const QString text = dialogs.errors[0].second;
        EXPECT_TRUE(text.startsWith("The list could not be saved to " +
                                    QString::fromStdString(c.path) + ": "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    }
}

// vevizodav-remove's reader takes the export back: the same files in the same groups, with
// their marks, sizes and times, each still as the scan saw it.
TEST_F(ExportTest, TheExportReadsBackAsARemovalListOfTheSameGroups) {
    const std::string path = tree.Path("list.csv");
    Export(path);
    std::FILE* in = std::fopen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    ListedFiles list;
    std::string error;
    EXPECT_TRUE(ReadRemovalList(in, list, error)) << error;
    std::fclose(in);
    const ScanResult& shown = form.Files().Result();
    // Stops here on a difference, since the loop uses one index for both lists. Matching by index
    // also means the export keeps the order of the list.
    ASSERT_EQ(list.result.files.size(), shown.files.size());
    for (std::size_t i = 0; i < shown.files.size(); ++i) {
        EXPECT_EQ(list.result.Path(i), shown.Path(i));
        EXPECT_EQ(list.result.files[i].checked, shown.files[i].checked);
        EXPECT_EQ(list.result.files[i].group, shown.files[i].group);
        EXPECT_EQ(list.result.files[i].stamp.size, shown.files[i].stamp.size);
        EXPECT_EQ(list.result.files[i].stamp.mtimeSec, shown.files[i].stamp.mtimeSec);
    }
    // No file was touched after the scan, so none may be left out for having changed.
    EXPECT_TRUE(LeaveOutUnvouched(list).empty());
}

}  // namespace
}  // namespace vz::test
