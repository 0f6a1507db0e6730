#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The program's folder and file choosers: Qt's own dialog (never the
// desktop's) in the program's dark look, the same for every window that asks
// for a path, whatever style sheet the window that opens it carries. Each
// opens in the folder its caller names; a folder that does not exist gives
// the program's folder, never the last folder of some other chooser (Qt's
// own fallback).
class FileChooser
{
public:
    // The chosen folder, or "" when the user cancelled.
    static QString existingFolder(QWidget *parent, const QString &caption, const QString &start);
    // The chosen file, or "" when the user cancelled.
    static QString openFile(QWidget *parent, const QString &caption, const QString &start,
                            const QString &filter);

    // The program's folder in Documents ("<Documents>/Braxel/Vantiro/"), made
    // private when missing (and narrowed when open to others): where a chooser
    // starts before its kind of file was chosen.
    static QString programFolder();
    // The first of places that is an existing folder, else programFolder(),
    // else the home folder.
    static QString startFolder(const QStringList &places);

    // Gives a chooser the program's look: Qt's dialog, the file-dialog sheet
    // as its own sheet (so no sheet of the opening window reaches its
    // labels and buttons), the application font, and at least the default
    // size (within the screen).
    static void applyLook(QFileDialog *dialog);
    static constexpr int DefaultWidth = 900;
    static constexpr int DefaultHeight = 540;
    static QString styleSheet();
};
