#include "FileChooser.h"

#include "FileChooserListModel.h"
#include "FocusMark.h"
#include "WidgetUtil.h"

#include <CoreUtil.h>
#include <OwnMediaFolder.h>
#include <UserConfigFolder.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QTreeView>

namespace {
QString run(QFileDialog &dialog)
{
    FileChooser::applyLook(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
} // namespace

QString FileChooser::styleSheet()
{
    return WidgetUtil::readStyleSheet(QStringLiteral("filedialog.qss"));
}

void FileChooser::applyLook(QFileDialog *dialog)
{
    if (!dialog)
        return;
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The chooser saves its state as it closes, by a path in the user's
    // configuration folder.
    UserConfigFolder::keepQtWritesPrivate();
    // Qt's own texts come from the Qt translation CoreUtil::loadLanguage
    // installs; sizes and dates follow the chosen language too.
    if (!qobject_cast<FileChooserListModel *>(dialog->proxyModel()))
        dialog->setProxyModel(new FileChooserListModel(CoreUtil::languageLocale(), dialog));
    dialog->setFont(QApplication::font());
    dialog->setStyleSheet(styleSheet());
    // The sheet's ground would cover the corner of the Cancel button under
    // the size grip; the window frame still resizes the chooser.
    dialog->setSizeGripEnabled(false);
    // The size, type and date columns are as wide as their texts (Qt gives
    // them fixed widths that cut dates short); the name column takes the rest.
    if (auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // The folder model fills sizes and dates from a thread of its own,
        // after the rows are shown; the header does not size again for
        // changed texts, so a date that came late was cut.
        auto fitTexts = [list] {
            for (int column = 1; column < list->header()->count(); ++column)
                list->resizeColumnToContents(column);
        };
        QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list, fitTexts, Qt::QueuedConnection);
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, fitTexts, Qt::QueuedConnection);
        QObject::connect(list->model(), &QAbstractItemModel::layoutChanged, list, fitTexts, Qt::QueuedConnection);
    }
    // The places on the left ("Computer", the home folder) show their whole
    // names (Qt's list is narrower than "Computer" in the program's font),
    // up to a third of the chooser.
    if (auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"))) {
        dialog->ensurePolished(); // the sheet's fonts and paddings count
        const int need = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 4;
        places->setMinimumWidth(qMin(need, DefaultWidth / 3));
    }
    // Qt's own size leaves the name column narrow. The chooser's font is the
    // same at both layouts, so is its size; never beyond nine tenths of the
    // screen.
    QSize size = dialog->size().expandedTo(QSize(DefaultWidth, DefaultHeight));
    if (const QScreen *screen = dialog->screen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    dialog->resize(size);
    // A folder chooser's file type list holds only "Directories" and chooses
    // nothing (Tab passed it by, a control the keyboard never reached).
    if (dialog->fileMode() == QFileDialog::Directory) {
        for (const char *name : {"fileTypeCombo", "fileTypeLabel"})
            if (auto *part = dialog->findChild<QWidget *>(QLatin1String(name)))
                part->hide();
    }
    // Its buttons, lists and drop-lists show the keyboard focus as the
    // program's own windows do.
    FocusMark::install(dialog);
}

QString FileChooser::programFolder()
{
    // Private to the user like everything the program keeps there.
    const QString folder = OwnMediaFolder::root() + QLatin1Char('/');
    return OwnMediaFolder::make(folder) ? folder : QString();
}

QString FileChooser::startFolder(const QStringList &places)
{
    for (const QString &place : places) {
        if (!place.isEmpty() && QFileInfo(place).isDir())
            return place;
    }
    const QString folder = programFolder();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString FileChooser::existingFolder(QWidget *parent, const QString &caption, const QString &start)
{
    QFileDialog dialog(parent, caption, startFolder({start}));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dialog);
}

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &start,
                              const QString &filter)
{
    QFileDialog dialog(parent, caption, startFolder({start}), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}
