#pragma once
// Paints the rows of a list view. The owner may restyle each row before it is painted, and
// the selected row shows only while its list has the keyboard focus.
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace vz {

class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using CustomDraw = std::function<void(QStyleOptionViewItem& option, const QModelIndex& index)>;

    explicit ListRowDelegate(QAbstractItemView* view, CustomDraw customDraw = {});

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    CustomDraw customDraw_;
};

}  // namespace vz
