/*
 * Draws a label underlined in the palette's link colour and emits Clicked when the left button is
 * released inside it, so dragging off before letting go cancels the click.
 */
#include "ui/LinkPanel.h"

#include <QMouseEvent>

namespace vz {

LinkPanel::LinkPanel(QWidget* parent) : QLabel(parent) {
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    setPalette(linkPalette);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void LinkPanel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

}  // namespace vz
