// A QFileSystemModel acts on the files it shows, by path: an edited name
// renames the file (setData), what is dropped on it is moved, copied or
// linked there (dropMimeData), and a model made writable lets its views do
// both (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QFileSystemModel>
#include <QMimeData>
#include <QStandardItemModel>

class ShownFiles : public QFileSystemModel
{
};

void edits(QFileSystemModel &model, const QModelIndex &index, const QString &name, const QMimeData *dropped)
{
    model.setData(index, name); // expect: QFileSystemModel::setData in edits
    model.setData(index, name, Qt::EditRole); // expect: QFileSystemModel::setData
    model.dropMimeData(dropped, Qt::MoveAction, 0, 0, index); // expect: QFileSystemModel::dropMimeData
    ShownFiles own;
    own.setData(index, name); // expect: QFileSystemModel::setData
    model.setReadOnly(false); // expect: QFileSystemModel::setReadOnly
    model.data(index);
    model.fileName(index);
    model.filePath(index);
    model.setReadOnly(true);
    model.isReadOnly();
}

void switched(QFileSystemModel &model, bool writable)
{
    model.setReadOnly(!writable); // expect: QFileSystemModel::setReadOnly in switched
}

// Other models' data is no file.
void otherModels(QStandardItemModel &model, const QModelIndex &index, const QString &name)
{
    model.setData(index, name);
}
