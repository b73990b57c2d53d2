#pragma once
// A status bar split into fixed-width panels that its owner draws. Every paint hands each
// panel's rectangle to the owner, which may resize panels or place widgets on them.
#include <QRect>
#include <QStatusBar>
#include <vector>

namespace vz {

class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    void SetPanelWidths(std::vector<int> widths);
    int PanelCount() const { return static_cast<int>(widths_.size()); }
    int PanelWidth(int panel) const { return widths_.at(panel); }
    void SetPanelWidth(int panel, int width);  // repaints when it changes
    QRect PanelRect(int panel) const;

signals:
    void DrawPanel(int panel, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> widths_;
};

}  // namespace vz
