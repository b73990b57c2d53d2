// Placement and painting of the main window: the busy panel, the status bar panels and the
// shading of result rows.
#include <QDesktopServices>
#include <QResizeEvent>
#include <QStyleOptionViewItem>
#include <QUrl>

#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"

namespace vz {

namespace {
const QColor kShadedRowColor(211, 248, 203);  // light green
const QColor kShadedRowTextColor(Qt::black);  // readable on it under dark themes too

}  // namespace

void TCloneForm::PlaceOnPanel(QWidget* widget, const QRect& rect) {
    widget->setGeometry(rect.left(), rect.top(), rect.width() - PanelRightGap, rect.height());
}

void TCloneForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TCloneForm::FormResize() {
    const QPoint centred((width() - LogPanel->width()) / 2, (height() - LogPanel->height()) / 2);
    if (LogPanel->pos() != centred) LogPanel->move(centred);
}

void TCloneForm::StatusBarDrawPanel(int panel, const QRect& rect) {
    const int leftOfLastPanel = StatusBar->width() - StatusBar->PanelWidth(1);
    if (StatusBar->PanelWidth(0) != leftOfLastPanel) StatusBar->SetPanelWidth(0, leftOfLastPanel);
    if (panel == 0) PlaceOnPanel(ProgressBar, rect);
    if (panel == 1) PlaceOnPanel(WebPanel, rect);
}

void TCloneForm::FilesListViewCustomDrawItem(QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    if (index.data(FilesModel::ImageIndexRole).toInt() != 1) return;
    option.backgroundBrush = kShadedRowColor;
    option.palette.setColor(QPalette::Text, kShadedRowTextColor);
}

void TCloneForm::WebPanelClick() {
    QDesktopServices::openUrl(QUrl(ProductWebAddress));
}

}  // namespace vz
