// Placement and painting of the main window: the busy panel, the status bar panels and the
// shading of result rows.
#include <QResizeEvent>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "ui/AboutBox.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"

namespace vz {

namespace {
const QColor kShadedRowColor(211, 248, 203);  // light green
const QColor kShadedRowTextColor(Qt::black);  // readable on it under dark themes too
// On a dark base the full green would glare and the theme's light text would vanish on it;
// a little of it over the base reads as a tint.
constexpr float kDarkTintShare = 0.25F;
constexpr int kLeastSharedBarWidth = 100;

bool IsDark(const QColor& colour) {
    return colour.lightness() < 128;
}

QColor Mixed(const QColor& tint, const QColor& base, float share) {
    const auto channel = [share](int t, int b) {
        return static_cast<int>(static_cast<float>(t) * share +
                                static_cast<float>(b) * (1.0F - share) + 0.5F);
    };
    return QColor(channel(tint.red(), base.red()), channel(tint.green(), base.green()),
                  channel(tint.blue(), base.blue()));
}

}  // namespace

void TCloneForm::PlaceOnPanel(QWidget* widget, const QRect& rect) {
    widget->setGeometry(rect.left(), rect.top(), rect.width() - PanelRightGap, rect.height());
}

void TCloneForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    NotePlace();
    FormResize();
}

void TCloneForm::FormResize() {
    const QPoint centred((width() - LogPanel->width()) / 2, (height() - LogPanel->height()) / 2);
    if (LogPanel->pos() != centred) LogPanel->move(centred);
}

void TCloneForm::StatusBarDrawPanel(int panel, const QRect& rect) {
    const int leftOfLastPanel = StatusBar->width() - StatusBar->PanelWidth(1);
    if (StatusBar->PanelWidth(0) != leftOfLastPanel) StatusBar->SetPanelWidth(0, leftOfLastPanel);
    if (panel == 0) PlaceOnFirstPanel(rect);
    if (panel == 1) PlaceOnPanel(WebPanel, rect);
}

// While files are compared, the words and the bar share the panel: words left, bar right.
void TCloneForm::PlaceOnFirstPanel(const QRect& rect) {
    if (ProgressBar->isHidden() || CountsPanel->isHidden()) {
        PlaceOnPanel(ProgressBar, rect);
        PlaceOnPanel(CountsPanel, rect);
        return;
    }
    const int barWidth = std::max(kLeastSharedBarWidth, rect.width() / 3);
    QRect words = rect, bar = rect;
    words.setRight(rect.right() - barWidth);
    bar.setLeft(words.right() + 1);
    PlaceOnPanel(CountsPanel, words);
    PlaceOnPanel(ProgressBar, bar);
}

// The panels are placed at every paint of the status bar; one shown or hidden moves the others.
void TCloneForm::SetStatusPanelShown(QWidget* widget, bool shown) {
    if (widget->isHidden() != shown) return;
    widget->setVisible(shown);
    StatusBar->update();
}

void TCloneForm::ShowScanProgress(std::optional<int> percent) {
    if (percent) ProgressBar->setValue(*percent);
    SetStatusPanelShown(ProgressBar, percent.has_value());
}

void TCloneForm::FilesListViewCustomDrawItem(QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    ShadeRow(option, index.data(FilesModel::ImageIndexRole).toInt() == 1);
}

void TCloneForm::ShadeRow(QStyleOptionViewItem& option, bool shaded) const {
    if (!shaded) return;
    const QColor base = option.palette.color(QPalette::Base);
    if (IsDark(base)) {
        option.backgroundBrush = Mixed(kShadedRowColor, base, kDarkTintShare);
        return;
    }
    option.backgroundBrush = kShadedRowColor;
    option.palette.setColor(QPalette::Text, kShadedRowTextColor);
}

void TCloneForm::WebPanelClick() {
    ShowAboutBox(this);
}

}  // namespace vz
