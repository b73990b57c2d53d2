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
    if (!view_->hasFocus()) option->state &= ~QStyle::State_Selected;
    if (customDraw_) customDraw_(*option, index);
}

bool ListRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        view_->viewport()->update();
    return false;
}

}  // namespace vz
