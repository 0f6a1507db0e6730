/*
 * Rewrites the display text of size and date cells from the values the file-system model holds,
 * and passes other roles and columns through.
 */
#include "FileChooserListModel.h"

#include <QDateTime>
#include <QFileSystemModel>

FileChooserListModel::FileChooserListModel(const QLocale &locale, QObject *parent)
    : QIdentityProxyModel(parent), locale(locale)
{
}

QVariant FileChooserListModel::data(const QModelIndex &index, int role) const
{
    const QVariant given = QIdentityProxyModel::data(index, role);
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // A cell the source leaves empty stays empty rather than gaining a formatted zero or date.
    if (role != Qt::DisplayRole || !files || given.toString().isEmpty())
        return given;
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
    case SizeColumn:
        return locale.formattedDataSize(files->size(source));
    case DateColumn:
        return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    default:
        return given;
    }
}
