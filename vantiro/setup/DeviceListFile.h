#pragma once

#include <CameraTexts.h>
#include <DeviceList.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class QTextStream;

// Reads and writes the exported device list: one line per device (its fields
// joined by "|", then its id and, with a host name, {"HostName":"..."}), then
// one JSON object per group ({"GroupName":"...","GroupUnits":"7,12"}).
//
// Writing: UTF-8 with a byte-order mark, CR LF after every line, created
// private (0600) from its first byte through QSaveFile. The format has no
// escaping, so "|", CR and LF in a device's text fields become spaces (the
// writer names the devices it changed); in the JSON parts "|" is written as
// \u007c, which every JSON reader takes back as "|".
//
// Reading: a byte-order mark decides the encoding (UTF-8, UTF-16, UTF-32);
// without one the file is UTF-8 when it is valid UTF-8, else Windows-1252.
// Lines end at CR LF or LF. The two readers each take the whole file again,
// never stop at a bad line and append one error entry per refused line. A file
// over MaxFileBytes is not read.
//
// The file carries camera passwords in plain text (importers rely on it): no
// field and no line of it ever reaches a log line. No widgets; any thread.
class DeviceListFile
{
    Q_DECLARE_TR_FUNCTIONS(DeviceListFile)

public:
    // 256 devices and 64 groups take well under 100 KB.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    // Longest texts an import takes (the device dialog's field lengths).
    static constexpr int MaxNameLength = 42;
    static constexpr int MaxAccountLength = 32; // also password and remark
    static constexpr int MaxModelLength = CameraTexts::listFileTextChars; // also firmware

    // ---- File name ----
    // <folder>/yyyyMMdd_hh-mm-ss.csv of the local time now (24-hour clock).
    static QString exportFilePath(const QString &folder);
    // The same for a given local time (tests, or a caller with its own clock).
    static QString exportFilePath(const QString &folder, const QDateTime &localTime);

    // ---- Writing ----
    // One line per device in the given order, each followed by CR LF. Returns
    // the names of the devices whose text fields had "|", CR or LF replaced.
    static QStringList writeDeviceLines(QTextStream &stream, const DeviceList &devices);
    // One line per group in the given order, each followed by CR LF.
    static void writeGroupLines(QTextStream &stream, const QList<PTZGroup> &groups);
    // The line of one device, without line end; changed (when given) tells
    // whether a text field had to be changed.
    static QString deviceLine(const PTZDevice &device, bool *changed = nullptr);
    static QString groupLine(const PTZGroup &group);

    enum class SaveResult
    {
        Saved,
        OpenFailed,   // the file (or its private mode) could not be set up; nothing written
        WriteFailed,  // writing failed; the target is untouched
        CommitFailed, // written, but could not replace the target; the target is untouched
        FolderRefused // the way to the folder has a link or a folder another user could have put there;
                      // nothing written
    };
    using LineWriter = std::function<void(QTextStream &stream)>;
    // Writes path as HeldSaveFile does (a new file in the folder, renamed
    // over the name; a link there is replaced, not followed): mode 0600
    // before the first byte (also over an older file of another mode), the
    // byte-order mark, then what writeLines puts into the stream (UTF-8),
    // then the commit. The folder is reached by HeldFolder::reach's rule: a
    // link on the way is followed only when nobody but the user and root can
    // have put it there, else FolderRefused. errorText (when given) receives
    // the system's reason of a failure, for FolderRefused the operator's
    // message naming the folder (refusedFolderText()). Failures are logged at
    // level 2 with the path, never with the content.
    static SaveResult savePrivateFile(const QString &path, const LineWriter &writeLines,
                                      QString *errorText = nullptr);
    // The message for FolderRefused, translated.
    static QString refusedFolderText(const QString &folder);
    // The devices, then the groups, through savePrivateFile.
    static SaveResult exportFile(const QString &path, const DeviceList &devices,
                                 const QList<PTZGroup> &groups, QStringList *changedDevices = nullptr,
                                 QString *errorText = nullptr);

    // ---- Reading ----
    // The device lines of an open file, appended to out; one entry per refused
    // line, saying why, appended to errors, and their number in *refused.
    // False when the file was not read at all (it cannot be seeked to its
    // start, or it is too large).
    static bool readImportDevices(QIODevice *file, DeviceList &out, QString &errors, int *refused = nullptr);
    // The group lines of the same file (a second pass), appended to out.
    static bool readImportGroups(QIODevice *file, QList<PTZGroup> &out, QString &errors,
                                 int *refused = nullptr);
    // Applies a device line's external-data field (a JSON object with
    // "HostName"); a broken or empty field is logged and changes nothing.
    static void readDeviceExternalData(int lineNumber, PTZDevice &device, const QString &json);

    // The text of a file's bytes by the rules above, the byte-order mark
    // removed; unpaired surrogates become U+FFFD.
    static QString decodeText(const QByteArray &bytes);
    // The lines of a text: split at LF, one CR before it removed; a final line
    // end does not start another line.
    static QStringList splitLines(const QString &text);

    // "Item=[<line>],ErrorMsg=[<message>]\n" and
    // "Group=[<accepted>],ErrorMsg=[Data formate Error]\n", translated.
    static QString itemError(int lineNumber, const QString &message);
    static QString groupError(int acceptedGroups);
};
