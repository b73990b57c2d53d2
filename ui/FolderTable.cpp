#include "ui/FolderTable.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace vz {

namespace {

bool Wanted(const QMimeData* data) {
    return data && (data->hasFormat(FolderTable::RowFormat()) || data->hasUrls());
}

}  // namespace

FolderTable::FolderTable(QWidget* parent) : QTableWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setDefaultDropAction(Qt::MoveAction);
}

QStringList FolderTable::mimeTypes() const {
    return {RowFormat(), QStringLiteral("text/uri-list")};
}

// Only this list understands a dragged row: a file manager offered the folder's address could
// move or copy the folder itself.
QMimeData* FolderTable::mimeData(const QList<QTableWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(RowFormat(), QByteArray::number(items.constFirst()->row()));
    return data;
}

Qt::DropActions FolderTable::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

void FolderTable::startDrag(Qt::DropActions) {
    QTableWidgetItem* dragged = currentItem();
    if (!dragged) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData({dragged}));
    drag->exec(Qt::MoveAction);
}

void FolderTable::dragEnterEvent(QDragEnterEvent* event) {
    QTableWidget::dragEnterEvent(event);  // starts the drop indicator
    if (Wanted(event->mimeData())) event->acceptProposedAction();
}

void FolderTable::dragMoveEvent(QDragMoveEvent* event) {
    QTableWidget::dragMoveEvent(event);
    if (!Wanted(event->mimeData())) return;
    // A file manager proposes a move or a copy; the folder stays where it is either way.
    if (!event->mimeData()->hasFormat(RowFormat())) event->setDropAction(Qt::LinkAction);
    event->accept();
}

void FolderTable::dropEvent(QDropEvent* event) {
    EndDrag();
    const QMimeData* data = event->mimeData();
    if (!Wanted(data)) return;
    event->setDropAction(data->hasFormat(RowFormat()) ? Qt::MoveAction : Qt::LinkAction);
    event->accept();
    if (data->hasFormat(RowFormat())) {
        bool isRow = false;
        const int row = data->data(RowFormat()).toInt(&isRow);
        if (isRow) emit RowDropped(row, RowBefore(event->position().toPoint()));
        return;
    }
    emit UrlsDropped(data->urls());
}

int FolderTable::RowBefore(QPoint position) const {
    const QModelIndex over = indexAt(position);
    if (!over.isValid()) return rowCount();
    return position.y() > visualRect(over).center().y() ? over.row() + 1 : over.row();
}

// The view's own drop would write the data into cells; only its indicator is wanted.
void FolderTable::EndDrag() {
    QDragLeaveEvent leave;
    QTableWidget::dragLeaveEvent(&leave);
}

}  // namespace vz
