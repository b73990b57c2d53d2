/*
 * Keeps a list of panel widths, derives each rectangle from the widths before it, and on every
 * paint emits DrawPanel for a panel before drawing its separator.
 */
#include "ui/PanelStatusBar.h"

#include <QPainter>
#include <QStyle>
#include <numeric>

namespace vz {

namespace {
constexpr int kPanelGap = 2;  // between panels and at the top and bottom edges
}

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {}

void PanelStatusBar::SetPanelWidths(std::vector<int> widths) {
    widths_ = std::move(widths);
    update();
}

void PanelStatusBar::SetPanelWidth(int panel, int width) {
    // A DrawPanel handler may call this during a paint; repainting for an unchanged width would
    // never end.
    if (widths_.at(panel) == width) return;
    widths_[panel] = width;
    update();
}

QRect PanelStatusBar::PanelRect(int panel) const {
    // With widths 100 and 50, panel 1 starts at 102 and is 48 wide, and panel 0's separator falls
    // at 100.
    const int left = std::accumulate(widths_.begin(), widths_.begin() + panel, 0);
    return QRect(left + kPanelGap, kPanelGap, widths_.at(panel) - kPanelGap,
                 height() - 2 * kPanelGap);
}

void PanelStatusBar::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    for (int panel = 0; panel < PanelCount(); ++panel) {
        const QRect rect = PanelRect(panel);
        emit DrawPanel(panel, rect);
        if (panel + 1 < PanelCount()) {
            // The owner may have just resized this panel.
            const int x = PanelRect(panel).right() + 1;
            painter.drawLine(x, rect.top() + 1, x, rect.bottom() - 1);
        }
    }
}

}  // namespace vz
