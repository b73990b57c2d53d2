#pragma once
// The tool bar's band: its buttons stand left to right in their order and wrap onto further
// rows when the window is too narrow for one, so each stays whole and within reach. A
// separator that would stand at a row's edge is left out.
#include <QWidget>
#include <vector>

namespace vz {

class ToolBand : public QWidget {
    Q_OBJECT
public:
    explicit ToolBand(QWidget* parent = nullptr);

    // `items`: the band's children in their order; a QFrame among them is a separator.
    void Arrange(std::vector<QWidget*> items);
    int RowCount() const { return rows_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Places the items in rows `width` wide (when `place`); returns the height they need.
    int Flow(int width, bool place);
    static bool IsSeparator(const QWidget* item);
    static QSize ItemSize(const QWidget* item);
    void SetRows(int rows);
    int RowHeight() const;

    std::vector<QWidget*> items_;
    int rows_ = 1;
};

}  // namespace vz
