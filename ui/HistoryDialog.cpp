/*
 * Shows the journal's records in a table and offers to undo the clean-ups among them. Fill empties
 * the table, reads the journal folder afresh and hands each record to AddRow, which adds up its
 * finished entries and places an Undo button where one applies. A click passes the record's id to
 * the owner's callback and then queues another Fill, so the new state comes from the journal and
 * is not tracked here.
 */
#include "ui/HistoryDialog.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <utility>
#include <vector>

#include "removal/CleanupJournal.h"
#include "removal/JournalRecord.h"

namespace vz {
namespace {

// The values serve as the table's column numbers, so their order must match its columns.
enum Column { WhenColumn, WhatColumn, FilesColumn, SizeColumn, UndoColumn, StateColumn };

QString WhatText(const JournalRecord& record) {
    // The error is tested first, here and in StateText, so an unreadable record's other fields are
    // not relied on.
    if (!record.error.empty()) return QStringLiteral("cannot be read");
    if (record.what == "undo")
        return QStringLiteral("undo of %1").arg(QString::fromStdString(record.undoOf));
    return QString::fromStdString(record.what);
}

QString StateText(const JournalRecord& record) {
    if (!record.error.empty()) return QString::fromStdString(record.error);
    if (record.what == "undo")
        return QStringLiteral("%1 back, %2 left").arg(record.restored).arg(record.left);
    return record.undoneBy.empty() ? QStringLiteral("not undone") : QStringLiteral("undone");
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent, std::function<void(const std::string& id)> undo)
    : QDialog(parent), undo_(std::move(undo)) {
    // This creates Buttons and HistoryTable, so it has to come before the connection and Fill.
    setupUi(this);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Fill();
}

void HistoryDialog::Fill() {
    HistoryTable->setRowCount(0);
    for (const JournalRecord& record : ListJournals(JournalFolder())) AddRow(record);
    HistoryTable->resizeColumnsToContents();
}

void HistoryDialog::AddRow(const JournalRecord& record) {
    long files = 0;
    std::int64_t bytes = 0;
    // Only finished entries count: of three 100-byte entries with two done, the row shows 2 files
    // and 200 bytes.
    for (const JournalEntry& entry : record.entries)
        if (entry.done) {
            ++files;
            bytes += entry.size;
        }
    const int row = HistoryTable->rowCount();
    HistoryTable->insertRow(row);
    const QString when =
        QDateTime::fromSecsSinceEpoch(record.when).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool aCleanup = record.error.empty() && record.what != "undo";
    const std::vector<std::pair<Column, QString>> cells = {
        {WhenColumn, when},
        {WhatColumn, WhatText(record)},
        {FilesColumn, aCleanup ? QString::number(files) : QString()},
        {SizeColumn, aCleanup ? QLocale().formattedDataSize(bytes) : QString()},
        {StateColumn, StateText(record)}};
    for (const auto& [column, text] : cells) {
        auto* item = new QTableWidgetItem(text);
        item->setToolTip(QString::fromStdString(record.path));
        HistoryTable->setItem(row, column, item);
    }
    if (!aCleanup || !record.undoneBy.empty()) return;
    auto* button = new QPushButton(QStringLiteral("Undo"), HistoryTable);
    button->setObjectName(QString::fromStdString("Undo:" + record.id));
    // The click comes long after the record is gone, so the handler holds its own copy of the id.
    const std::string id = record.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
        undo_(id);
        // Not while the button's own click is still being handled: the table is refilled.
        QTimer::singleShot(0, this, &HistoryDialog::Fill);
    });
    HistoryTable->setCellWidget(row, UndoColumn, button);
}

}  // namespace vz
