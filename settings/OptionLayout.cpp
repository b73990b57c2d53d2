/*
 * Enlarges a form whose children sit at fixed positions. A first pass over the direct children
 * finds the largest scale one of them needs, a second applies it to them all, and the form's own
 * size is then fixed at the same scale.
 */
#include "settings/OptionLayout.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

double NeededScale(const QWidget& child) {
    const QSize need = child.minimumSizeHint();
    const QSize have = child.size();
    double scale = double(need.height()) / have.height();
    const bool fixedWidthText =
        qobject_cast<const QCheckBox*>(&child) || qobject_cast<const QAbstractSpinBox*>(&child);
    if (fixedWidthText) scale = std::max(scale, double(need.width()) / have.width());
    const bool measured = fixedWidthText || qobject_cast<const QLabel*>(&child) ||
                          qobject_cast<const QLineEdit*>(&child);
    return measured ? scale : 1.0;
}

int Scaled(int v, double scale) {
    return static_cast<int>(std::lround(v * scale));
}

// Scales edges, not sizes, so rectangles that touch still touch after rounding: at 1.25, left 10
// and width 10 give edges 13 and 25, and a neighbour at 20 also starts at 25.
QRect Scaled(const QRect& r, double scale) {
    const int left = Scaled(r.left(), scale), top = Scaled(r.top(), scale);
    return QRect(left, top, Scaled(r.left() + r.width(), scale) - left,
                 Scaled(r.top() + r.height(), scale) - top);
}

// A label is as wide as its text, anchored on the side its text aligns to.
void FitLabelToText(QLabel& label) {
    QRect r = label.geometry();
    const int width = std::max(r.width(), label.minimumSizeHint().width());
    // QRect's right() is left + width - 1, hence the + 1: right 99 and width 40 give left 60.
    if (label.alignment() & Qt::AlignRight)
        r.setLeft(r.right() + 1 - width);
    else
        r.setWidth(width);
    label.setGeometry(r);
}

}  // namespace

void FitFixedFormToFont(QWidget& form) {
    // The size hints measured below depend on the final style and font, so polishing comes first.
    form.ensurePolished();
    const auto children = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    double scale = 1.0;
    for (const QWidget* child : children) scale = std::max(scale, NeededScale(*child));
    for (QWidget* child : children) {
        child->setGeometry(Scaled(child->geometry(), scale));
        if (auto* label = qobject_cast<QLabel*>(child)) FitLabelToText(*label);
    }
    form.setFixedSize(Scaled(form.width(), scale), Scaled(form.height(), scale));
}
