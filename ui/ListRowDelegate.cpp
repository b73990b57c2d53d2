#include "ui/ListRowDelegate.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace vz {

namespace {

bool IsDark(const QColor& colour) {
    return colour.lightness() < 128;
}

QColor Between(const QColor& a, const QColor& b) {
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// What the cell is filled with under its text and check box.
QColor RowBackground(const QStyleOptionViewItem& option) {
    if (option.state & QStyle::State_Selected) return option.palette.color(QPalette::Highlight);
    if (option.backgroundBrush.style() != Qt::NoBrush) return option.backgroundBrush.color();
    return option.palette.color(QPalette::Base);
}

}  // namespace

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

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.data(Qt::CheckStateRole).isValid()) FrameCheckBox(*painter, option, index);
}

// Styles draw an unchecked box's edge a shade darker than the window, which vanishes on a dark
// base; a frame halfway between the row and its text stands out on light and dark alike.
void ListRowDelegate::FrameCheckBox(QPainter& painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    const QColor background = RowBackground(styled);
    if (!IsDark(background)) return;
    const QRect box =
        view_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &styled, view_);
    const QPalette::ColorRole text =
        styled.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter.save();
    painter.setPen(Between(styled.palette.color(text), background));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(1, 1, -2, -2));
    painter.restore();
}

// In fractions of a pixel, as the style lays the text out: a text a fraction wider than its
// room is cut.
qreal ListRowDelegate::TextAdvance(const QStyleOptionViewItem& styled) {
    return QFontMetricsF(styled.font).horizontalAdvance(styled.text);
}

// The style keeps this margin on either side of an item's text.
int ListRowDelegate::TextMargin() const {
    return view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
}

bool ListRowDelegate::TextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    if (styled.text.isEmpty()) return false;
    const QRect room = view_->style()->subElementRect(QStyle::SE_ItemViewItemText, &styled, view_);
    return TextAdvance(styled) > room.width() - 2 * TextMargin();
}

// A cell as wide as its text alone cuts it: the check box, the icon and the margins take the
// rest of the width the text would need.
int ListRowDelegate::WholeTextWidth(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    const int text = static_cast<int>(std::ceil(TextAdvance(styled)));
    styled.rect = QRect(0, 0, std::max(1, text), std::max(1, styled.rect.height()));
    const QRect room = view_->style()->subElementRect(QStyle::SE_ItemViewItemText, &styled, view_);
    return text + 2 * TextMargin() + (styled.rect.width() - room.width());
}

bool ListRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStringList lines;
    if (TextCut(option, index)) lines << index.data(Qt::DisplayRole).toString();
    const QString own = index.data(Qt::ToolTipRole).toString();
    if (!own.isEmpty()) lines << own;
    if (lines.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), lines.join(QLatin1Char('\n')), view);
    return true;
}

bool ListRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_) return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        view_->viewport()->update();
    return false;
}

}  // namespace vz
