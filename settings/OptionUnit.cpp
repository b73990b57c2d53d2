#include "settings/OptionUnit.h"

#include <QApplication>
#include <QListWidget>
#include <QPalette>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cache/ChecksumCache.h"
#include "platform/ProfileFile.h"
#include "settings/OptionDateTime.h"
#include "settings/OptionLayout.h"
#include "ui_OptionUnit.h"

namespace {

// An enabled field on the window colour, a disabled one on the button face, so the
// disabled pair looks part of the dialog's background.
void EnableField(QWidget& field, bool enabled) {
    field.setEnabled(enabled);
    QPalette palette = field.palette();
    const QPalette::ColorRole source = enabled ? QPalette::Base : QPalette::Button;
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Active, source));
    field.setPalette(palette);
}

// Only a size above 0 is a bound worth showing.
void ShowSize(QLineEdit& edit, std::int32_t size) {
    if (size > 0)
        edit.setText(QString::number(size));
    else
        edit.clear();
}

// Blanks around a number are no reason to lose it.
std::optional<std::int32_t> TypedSize(const QLineEdit& edit) {
    return vz::ParseProfileInt(edit.text().trimmed().toStdString());
}

std::int32_t StoredSize(const QLineEdit& edit) {
    return TypedSize(edit).value_or(0);
}

// Empty is no bound; anything else must be a count of kilobytes, or OK would store it as none.
bool IsSizeOrEmpty(const QLineEdit& edit) {
    if (edit.text().trimmed().isEmpty()) return true;
    const std::optional<std::int32_t> size = TypedSize(edit);
    return size && *size >= 0;
}

void ShowFolders(QListWidget& list, const std::vector<std::string>& folders) {
    list.clear();
    for (const std::string& folder : folders) list.addItem(QString::fromStdString(folder));
}

std::vector<std::string> ListedFolders(const QListWidget& list) {
    std::vector<std::string> folders;
    for (int row = 0; row < list.count(); ++row)
        folders.push_back(list.item(row)->text().toStdString());
    return folders;
}

// A picker shows a date only, so a date picked in it stands for the whole day.
vz::DateTimeValue StoredBound(const QDateTimeEdit& picker, const std::optional<QDateTime>& loaded,
                              QTime timeOfDay) {
    if (loaded && picker.dateTime() == *loaded) return ValueFromQDateTime(*loaded);
    return ValueFromQDateTime(QDateTime(picker.date(), timeOfDay));
}

}  // namespace

TOptionDlg::TOptionDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TOptionDlg>()) {
    ui->setupUi(this);
    SetUpDatePicker(*ui->FromDateTimePicker);
    SetUpDatePicker(*ui->ToDateTimePicker);
    FitFixedFormToFont(*this);
    connect(ui->FileDateCheckBox, &QCheckBox::toggled, this, &TOptionDlg::FileDateCheckBoxClick);
    connect(ui->FileSizeCheckBox, &QCheckBox::toggled, this, &TOptionDlg::FileSizeCheckBoxClick);
    connect(ui->AddExcludedFolderButton, &QPushButton::clicked, this,
            &TOptionDlg::AddExcludedFolderButtonClick);
    connect(ui->RemoveExcludedFolderButton, &QPushButton::clicked, this,
            &TOptionDlg::RemoveExcludedFolderButtonClick);
    connect(ui->ClearCacheBtn, &QPushButton::clicked, this, &TOptionDlg::ClearCacheBtnClick);
    connect(ui->KeepPrioritiesButton, &QPushButton::clicked, this,
            &TOptionDlg::KeepPrioritiesButtonClick);
    FormCreate();
    // Without this, QDialog would start on its default button; the first opening starts on
    // the first control in tab order instead, and later ones where the focus was left.
    ui->CancelBtn->setFocus();
}

TOptionDlg::~TOptionDlg() = default;

void TOptionDlg::FormCreate() {
    const QDateTime now = QDateTime::currentDateTime();
    ui->FromDateTimePicker->setDateTime(now);
    ui->ToDateTimePicker->setDateTime(now);
    FileDateCheckBoxClick();
    FileSizeCheckBoxClick();
}

void TOptionDlg::FileDateCheckBoxClick() {
    const bool on = ui->FileDateCheckBox->isChecked();
    EnableField(*ui->FromDateTimePicker, on);
    EnableField(*ui->ToDateTimePicker, on);
}

void TOptionDlg::FileSizeCheckBoxClick() {
    const bool on = ui->FileSizeCheckBox->isChecked();
    EnableField(*ui->MinEdit, on);
    EnableField(*ui->MaxEdit, on);
}

void TOptionDlg::AddExcludedFolderButtonClick() {
    // The browser opens where the last one left off.
    const QListWidget& list = *ui->ExcludedFolderList;
    QString folder = list.count() > 0 ? list.item(list.count() - 1)->text() : QString();
    if (!browseForFolder || !browseForFolder(this, QStringLiteral("Leave out a folder"), folder))
        return;
    if (!ui->ExcludedFolderList->findItems(folder, Qt::MatchExactly).isEmpty()) return;
    ui->ExcludedFolderList->addItem(folder);
}

void TOptionDlg::RemoveExcludedFolderButtonClick() {
    for (QListWidgetItem* item : ui->ExcludedFolderList->selectedItems()) delete item;
}

void TOptionDlg::LoadFrom(const vz::ScanSettings& settings) {
    // Scans since the last Clear may have filled the cache again.
    ui->ClearCacheBtn->setText(QStringLiteral("Clear"));
    ui->ClearCacheBtn->setEnabled(true);
    ui->SubdirCheckBox->setChecked(settings.SubDir);
    ui->FileDateCheckBox->setChecked(settings.FileDate);
    ui->FileSizeCheckBox->setChecked(settings.FileSize);
    ui->ReadAllCheckBox->setChecked(settings.ReadAll);
    ui->HiddenFoldersCheckBox->setChecked(settings.HiddenFolders);
    ui->OnlyProtectedCheckBox->setChecked(settings.OnlyProtected);
    ShowFolders(*ui->ExcludedFolderList, settings.ExcludedFolders);
    ui->ExcludedNamesEdit->setText(QString::fromStdString(settings.ExcludedNames));
    ui->UseCacheCheckBox->setChecked(settings.UseCache);
    ui->PruneEmptyCheckBox->setChecked(settings.PruneEmpty);
    ui->KeepJournalsSpinBox->setValue(settings.KeepJournalDays);
    if (settings.DateFrom > 0) {
        loadedFrom_ = QDateTimeFromValue(settings.DateFrom);
        ui->FromDateTimePicker->setDateTime(*loadedFrom_);
    }
    if (settings.DateTo > 0) {
        loadedTo_ = QDateTimeFromValue(settings.DateTo);
        ui->ToDateTimePicker->setDateTime(*loadedTo_);
    }
    ShowSize(*ui->MinEdit, settings.SizeMin);
    ShowSize(*ui->MaxEdit, settings.SizeMax);
}

void TOptionDlg::StoreTo(vz::ScanSettings& settings) const {
    settings.SubDir = ui->SubdirCheckBox->isChecked();
    settings.FileDate = ui->FileDateCheckBox->isChecked();
    settings.FileSize = ui->FileSizeCheckBox->isChecked();
    settings.DateFrom = StoredBound(*ui->FromDateTimePicker, loadedFrom_, QTime(0, 0));
    settings.DateTo = StoredBound(*ui->ToDateTimePicker, loadedTo_, QTime(23, 59, 59));
    settings.SizeMin = StoredSize(*ui->MinEdit);
    settings.SizeMax = StoredSize(*ui->MaxEdit);
    settings.ReadAll = ui->ReadAllCheckBox->isChecked();
    settings.HiddenFolders = ui->HiddenFoldersCheckBox->isChecked();
    settings.OnlyProtected = ui->OnlyProtectedCheckBox->isChecked();
    settings.ExcludedFolders = ListedFolders(*ui->ExcludedFolderList);
    settings.ExcludedNames = ui->ExcludedNamesEdit->text().trimmed().toStdString();
    settings.UseCache = ui->UseCacheCheckBox->isChecked();
    settings.PruneEmpty = ui->PruneEmptyCheckBox->isChecked();
    settings.KeepJournalDays = ui->KeepJournalsSpinBox->value();
}

// Emptied at once, not on OK: there is nothing to take back. Said on the button itself.
void TOptionDlg::ClearCacheBtnClick() {
    std::string error;
    if (vz::ClearChecksumCache(vz::DefaultCacheFolder(), error)) {
        ui->ClearCacheBtn->setText(QStringLiteral("Cleared"));
        ui->ClearCacheBtn->setEnabled(false);
    } else {
        ui->ClearCacheBtn->setToolTip(QStringLiteral("The checksum cache could not be cleared: %1")
                                          .arg(QString::fromLocal8Bit(error.c_str())));
    }
}

void TOptionDlg::KeepPrioritiesButtonClick() {
    if (editKeepPriorities) editKeepPriorities(this);
}

QString TOptionDlg::BoundOrderProblem() const {
    vz::ScanSettings chosen;
    StoreTo(chosen);
    if (chosen.FileDate && chosen.DateFrom > chosen.DateTo)
        return QStringLiteral("The From: date is later than the To: date.");
    if (chosen.FileSize && chosen.SizeMin > 0 && chosen.SizeMax > 0 &&
        chosen.SizeMin > chosen.SizeMax)
        return QStringLiteral("The Min: size is larger than the Max: size.");
    return {};
}

// Each field is named by its label, and keeps what was typed for the user to mend.
QLineEdit* TOptionDlg::SizeNotWhole(QString& problem) const {
    const std::pair<QLineEdit*, const char*> fields[] = {{ui->MinEdit, "Min:"},
                                                         {ui->MaxEdit, "Max:"}};
    for (const auto& [edit, label] : fields) {
        if (IsSizeOrEmpty(*edit)) continue;
        problem = QStringLiteral(
                      "The %1 size must be a whole number of kilobytes, such as 1500: "
                      "\"%2\" is not one.")
                      .arg(QLatin1String(label), edit->text());
        return edit;
    }
    return nullptr;
}

void TOptionDlg::accept() {
    QString notWhole;
    if (QLineEdit* field = SizeNotWhole(notWhole)) {
        emit Refused(notWhole);
        field->setFocus();
        field->selectAll();
        return;
    }
    const QString problem = BoundOrderProblem();
    if (!problem.isEmpty()) {
        emit Refused(problem);
        return;
    }
    QDialog::accept();
}

// Pinning the position where the dialog was closed keeps the next opening from centring it
// on the main window again.
void TOptionDlg::hideEvent(QHideEvent* event) {
    move(pos());
    QDialog::hideEvent(event);
}
