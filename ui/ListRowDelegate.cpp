#include "ui/ListRowDelegate.h"

#include <QAbstractItemView>
#include <QEvent>

namespace vz {

ListRowDelegate::ListRowDelegate(QAbstractItemView* view, CustomDraw customDraw)
    : QStyledItemDelegate(view), view_(view), customDraw_(std::move(customDraw)) {
    view_->installEventFilter(this);
}

void ListRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Rows are selected whole; a focus frame around one cell would only confuse.
    option->state &= ~QStyle::State_HasFocus;
    if (!view_->hasFocus() && (option->state & QStyle::State_Selected)) {
        option->state &= ~QStyle::State_Selected;
        // The view has already filled a selected row with the highlight; cover it.
        if (option->backgroundBrush.style() == Qt::NoBrush)
            option->backgroundBrush = option->palette.base();
    }
    if (customDraw_) customDraw_(*option, index);
}

bool ListRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        view_->viewport()->update();
    return false;
}

}  // namespace vz
