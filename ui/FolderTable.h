#pragma once
// The folder list's table: a row dragged within it asks to move, folders dropped on it from a
// file manager ask to be listed. The owner decides; the table only reports where.
#include <QList>
#include <QTableWidget>
#include <QUrl>

namespace vz {

class FolderTable : public QTableWidget {
    Q_OBJECT
public:
    explicit FolderTable(QWidget* parent = nullptr);

    // Drag data that names a row of this list.
    static QString RowFormat() { return QStringLiteral("application/x-vevizodav-folder-row"); }

signals:
    // `before`: the row the dragged one should come before; the row count for the end.
    void RowDropped(int row, int before);
    void UrlsDropped(const QList<QUrl>& urls);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
    Qt::DropActions supportedDropActions() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int RowBefore(QPoint position) const;
    void EndDrag();
};

}  // namespace vz
