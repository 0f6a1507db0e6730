#pragma once

#include "ArchiveTool.h"

#include <QString>
#include <QStringList>

#include <vector>

// Checks a firmware file the user chose: a ".dat" archive whose first entry is
// an inner archive holding "update/product.sh", whose first ECHO line names the
// camera model the firmware is made for. Step one lists the file with 7za and
// extracts it into <instance>/Manual/; step two lists the inner archive and
// extracts product.sh there.
//
// Nothing is extracted before every listed entry has a safe name and the sizes
// are within the limit. After each extraction the manual folder is walked
// without following links: a link, device, FIFO, socket or hard-linked file,
// or anything 7za created in the instance folder outside the manual folder,
// fails the step and is removed. The manual folder is emptied before step one.
// A failing step logs one line (level 3) naming the file and the reason.
// Runs on the calling thread; 7za runs with the thread's events processed.
class ManualFirmwareCheck
{
public:
    static constexpr qint64 ProductScriptReadLimit = 64 * 1024;
    static constexpr qint64 DefaultMaxUnpackedBytes = 1024ll * 1024 * 1024;
    static QString productScriptEntry() { return QStringLiteral("update/product.sh"); }

    // The 7za runs of both steps (test seam: program, time-out, output cap).
    ArchiveTool &archiveTool() { return tool; }
    // Largest total the listing of the chosen file may claim, and the largest
    // product.sh it may claim.
    void setMaxUnpackedBytes(qint64 bytes) { maxUnpackedBytes = bytes; }

    // Step one: true with innerArchivePath set to the extracted first entry.
    bool unpackManualFile(const QString &manualFilePath, const QString &instanceFolder,
                          QString &innerArchivePath);
    // Step two: true with manualFamily set to the family (0..6) of the model
    // that product.sh names; false leaves manualFamily at 7.
    bool checkManualFirmwareFile(const QString &innerArchivePath, const QString &instanceFolder,
                                 const std::vector<QString> &familyKeys, int &manualFamily);
    // Why the last step failed ("" after a success).
    QString lastProblem() const { return problem; }

    ArchiveTool::Result runArchiveTool(const QStringList &arguments) const { return tool.run(arguments); }

    // "l -- <archive>".
    static QStringList listArguments(const QString &archive);
    // "x -y -o<manual folder> -- <file>".
    static QStringList extractArguments(const QString &file, const QString &manualFolder);
    // "e -y -o<manual folder> -- <inner archive> update/product.sh".
    static QStringList extractScriptArguments(const QString &innerArchive, const QString &manualFolder);

    static QString firstArchiveEntry(const QStringList &lines);
    static bool hasArchiveError(const QStringList &lines);
    // Why a run counts as failed: not started, killed, crashed, an "ERROR:"
    // line on either stream or an exit code other than 0; "" when it did not.
    static QString runProblem(const ArchiveTool::Result &result);

    // The model named by the first line holding "ECHO" (any case) among the
    // first 64 KiB of a regular file: that line upper-cased, split at '"' and
    // ' ', its last part; "" when there is none.
    static QString readProductModel(const QString &path);
    // The family whose key equals the model, else CoreUtil::getModelFamily; 7 none.
    static int familyOfModel(const QString &model, const std::vector<QString> &familyKeys);

private:
    bool fail(const char *step, const QString &file, const QString &reason);

    ArchiveTool tool;
    qint64 maxUnpackedBytes = DefaultMaxUnpackedBytes;
    QString problem;
};
