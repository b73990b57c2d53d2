#pragma once
// A one-line caption that never shows a clipped word: what does not fit is cut with an ellipsis,
// and then the whole text comes up as the tool tip, above whatever tool tip the owner set.
#include <QLabel>

namespace vz {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Where the ellipsis goes; paths keep their ends best with Qt::ElideMiddle.
    void SetElideMode(Qt::TextElideMode mode);
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

}  // namespace vz
