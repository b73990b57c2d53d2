#include "ui/ToolBand.h"

#include <QFrame>
#include <QResizeEvent>
#include <algorithm>

namespace vz {

ToolBand::ToolBand(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ToolBand::Arrange(std::vector<QWidget*> items) {
    items_ = std::move(items);
    SetRows(Flow(width(), true) / std::max(1, RowHeight()));
}

bool ToolBand::IsSeparator(const QWidget* item) {
    return qobject_cast<const QFrame*>(item) != nullptr;
}

// A size the item was held to wins over the one it would like.
QSize ToolBand::ItemSize(const QWidget* item) {
    return item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
}

void ToolBand::SetRows(int rows) {
    rows_ = rows;
    setFixedHeight(RowHeight() * rows_);
    updateGeometry();
}

int ToolBand::RowHeight() const {
    int height = 0;
    for (const QWidget* item : items_)
        if (!IsSeparator(item)) height = std::max(height, ItemSize(item).height());
    return height;
}

QSize ToolBand::sizeHint() const {
    int width = 0;
    for (const QWidget* item : items_) width += ItemSize(item).width();
    return {width, RowHeight() * rows_};
}

// As narrow as the widest button; as high as the rows the present width needs.
QSize ToolBand::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* item : items_)
        if (!IsSeparator(item)) width = std::max(width, ItemSize(item).width());
    return {width, RowHeight() * rows_};
}

int ToolBand::Flow(int width, bool place) {
    const int rowHeight = RowHeight();
    int x = 0, row = 0;
    for (std::size_t k = 0; k < items_.size(); ++k) {
        QWidget* item = items_[k];
        const int itemWidth = ItemSize(item).width();
        if (IsSeparator(item)) {
            // Shown only between two buttons of one row.
            const bool between = x > 0 && k + 1 < items_.size() &&
                                 x + itemWidth + ItemSize(items_[k + 1]).width() <= width;
            if (place) item->setVisible(between);
            if (between && place) item->setGeometry(x, row * rowHeight, itemWidth, rowHeight);
            if (between) x += itemWidth;
            continue;
        }
        if (x > 0 && x + itemWidth > width) {
            x = 0;
            ++row;
        }
        if (place) item->setGeometry(x, row * rowHeight, itemWidth, rowHeight);
        x += itemWidth;
    }
    return (row + 1) * rowHeight;
}

// The rows follow the width; a change of their number asks the window for the height.
void ToolBand::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (items_.empty()) return;  // not arranged yet
    const int rows = Flow(event->size().width(), true) / std::max(1, RowHeight());
    if (rows != rows_) SetRows(rows);
}

}  // namespace vz
