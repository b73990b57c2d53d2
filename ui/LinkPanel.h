#pragma once
// A caption that works as a web link: drawn in the link colour, a click anywhere on it counts.
#include <QLabel>

namespace vz {

class LinkPanel : public QLabel {
    Q_OBJECT
public:
    explicit LinkPanel(QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace vz
