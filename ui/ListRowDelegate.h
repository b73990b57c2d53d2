#pragma once
// Paints the rows of a list view. The owner may restyle each row before it is painted, and
// the selected row shows only while its list has the keyboard focus. A cell too narrow for its
// text shows the whole text as its tool tip, and a check box on a dark row gets a frame light
// enough to be seen.
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

namespace vz {

class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using CustomDraw = std::function<void(QStyleOptionViewItem& option, const QModelIndex& index)>;

    explicit ListRowDelegate(QAbstractItemView* view, CustomDraw customDraw = {});

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The least width of the index's cell that shows its text whole, with no tool tip for it.
    int WholeTextWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool TextCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    int TextMargin() const;
    static qreal TextAdvance(const QStyleOptionViewItem& styled);
    void FrameCheckBox(QPainter& painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const;

    QAbstractItemView* view_;
    CustomDraw customDraw_;
};

}  // namespace vz
