#pragma once

#include <QString>
#include <QStringList>

// The folders of the firmware update. Everything lives below the root
// <app local data>/FWDownload/, in one folder per dialog instance, laid out as
//   <instance>/CamUpdate.cfg              the update configuration
//   <instance>/<FAMILYKEY>/<package>      a family's downloaded package
//   <instance>/<FAMILYKEY>/<name>.dat     the firmware extracted from it
//   <instance>/Manual/                    the extraction of a chosen firmware file
// so that instances never delete or overwrite each other's files and no family
// gets another family's firmware. Folder texts end with "/". Removal and the
// checks never follow symbolic links.
class FirmwareFolders
{
public:
    static QString downloadRoot();
    static QString configPath(const QString &instanceFolder);
    static QString familyFolder(const QString &instanceFolder, const QString &familyKey);
    static QString manualFolder(const QString &instanceFolder);

    // A new, empty instance folder below root (user-only access); "" when it
    // cannot be made.
    static QString createInstanceFolder(const QString &root = downloadRoot());

    // Deletes path with everything in it through held descriptors
    // (HeldFolder::removeTree: a link is removed, never followed; another
    // user's entry is neither entered nor removed, its path added to *kept);
    // true when nothing is left.
    static bool removeTree(const QString &path, QStringList *kept = nullptr);
    // Makes path an empty real folder of ours, 0700 (whatever was there goes
    // first, as removeTree() removes it).
    static bool emptyFolder(const QString &path);
    // True when path itself is a folder, not a link to one.
    static bool isRealFolder(const QString &path);
    static bool isRegularFile(const QString &path);

    // The first entry below folder that is not a regular file or a folder
    // (links, devices, FIFOs, sockets), a folder the walk cannot enter, or a
    // file with further hard links, described as "<kind> <path>"; "" when
    // there is none.
    static QString findSpecialEntry(const QString &folder);
};
