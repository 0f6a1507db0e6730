#pragma once

#include <QIdentityProxyModel>
#include <QLocale>

// The file chooser's list as the file-system model gives it, but with sizes
// and modification dates written in the program's language rather than in
// the system's (Qt formats them with the system locale).
class FileChooserListModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit FileChooserListModel(const QLocale &locale, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The columns of QFileSystemModel.
    static constexpr int SizeColumn = 1;
    static constexpr int DateColumn = 3;

private:
    QLocale locale;
};
