#pragma once

#include <QDateTime>
#include <QString>

class HeldFolder;

// How recording files are named: "<folder>/yyyyMMdd_hhmm" from the local time a
// file begins, with a free "(N)" suffix when that minute already has a file;
// the writer adds ".mp4". Also tells recording files apart from anything else
// in a camera folder (the quota only ever deletes recordings).
class RecordingFileName
{
public:
    // The extension every recording carries.
    static QString extension() { return QStringLiteral(".mp4"); }

    // The path without extension for a file beginning at `now` in `folder`.
    // When "<base>.mp4" exists, N is the number of folder entries whose name
    // contains the base name, raised until "<base>(N).mp4" is free: a second
    // file of one minute is "(1)", and a name still taken is never reused.
    // The folder is reached as HeldFolder::reach reaches a path.
    static QString makeFileBase(const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
    // The same in a folder held open: its entries are looked at through its
    // descriptor, the path is "<folder's path>/<name>". Empty when it is not open.
    static QString makeFileBase(const HeldFolder &folder,
                                const QDateTime &now = QDateTime::currentDateTime());

    // "yyyyMMdd_hhmm.mp4" or "yyyyMMdd_hhmm(N).mp4".
    static bool isRecordingFileName(const QString &fileName);
};
