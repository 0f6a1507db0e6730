#include "FileChooser.h"

#include "WidgetUtil.h"

#include <QApplication>
#include <QFileDialog>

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
    dialog->setFont(QApplication::font());
    dialog->setStyleSheet(styleSheet());
}

QString FileChooser::existingFolder(QWidget *parent, const QString &caption, const QString &start)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return run(dialog);
}

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &start,
                              const QString &filter)
{
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}
