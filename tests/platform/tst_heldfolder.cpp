// HeldFolder on its own. First, what it does once it holds a folder: every
// row opens a folder, renames it aside and puts at its old name a link to
// another folder holding entries of the same names (open to the group for
// the narrowing rows), then calls one operation, which must act on the folder
// held and leave the link's target as it was. Then the rule for what lies on
// the way, judged by another uid than root's: which links are followed
// (link owner x holder owner x holder mode) and which folders of other users
// are taken, outside and inside a user namespace of the user's own. Then the
// removal of a tree and the moving aside of other users' entries, with what
// another user (or a swap by the user's own uid) does at the very moment the
// removal opens a level or deletes in it.
#include "FileModes.h"
#include "UserNamespaceKit.h"

#include <HeldFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A hook run after the C library's openat() or unlinkat() as this program
// calls them (HeldFolder, linked in, among it), with the call's folder, name
// and result: another user acts at that very moment, not at some moment a
// busy machine picks. It is taken out while it runs and put back unless it
// says it is done.
using CallHook = std::function<bool(int at, const char *name, int result)>;

CallHook &afterOpenat()
{
    static CallHook hook;
    return hook;
}

CallHook &afterUnlinkat()
{
    static CallHook hook;
    return hook;
}

void runHook(CallHook &hook, int at, const char *name, int result)
{
    if (!hook)
        return;
    const int saved = errno;
    CallHook once;
    std::swap(once, hook);
    if (!once(at, name, result))
        hook = std::move(once);
    errno = saved;
}
} // namespace

extern "C" int openat(int at, const char *name, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    static const auto real =
        reinterpret_cast<int (*)(int, const char *, int, ...)>(::dlsym(RTLD_NEXT, "openat"));
    const int result = real(at, name, flags, mode);
    runHook(afterOpenat(), at, name, result);
    return result;
}

extern "C" int unlinkat(int at, const char *name, int flags) noexcept
{
    static const auto real =
        reinterpret_cast<int (*)(int, const char *, int)>(::dlsym(RTLD_NEXT, "unlinkat"));
    const int result = real(at, name, flags);
    runHook(afterUnlinkat(), at, name, result);
    return result;
}

namespace {
// Uids no account uses: the user who reaches, and another user.
constexpr uint UserUid = 43250;
constexpr uint OtherUid = 43251;

// The entries both folders hold.
const QString SameName = QStringLiteral("20240105_0001.mp4");
const QString HeldOnly = QStringLiteral("held-only.txt");
const QString TargetOnly = QStringLiteral("target-only.txt");

QString identity(const struct stat &info)
{
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

// Device and inode of `path` itself, as "dev:ino"; "" when missing.
QString identityOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? identity(info) : QString();
}

QString identityOf(const HeldFolder &folder)
{
    struct stat info;
    return folder.isValid() && ::fstat(folder.descriptor(), &info) == 0 ? identity(info) : QString();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Everything in `folder` (links not followed): name, kind, mode and, for
// files, the bytes.
QStringList snapshot(const QString &folder)
{
    QStringList all{QStringLiteral(". ") + FileModes::octal(folder)};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString kind = info.isSymLink() ? QStringLiteral("link")
                             : info.isDir()   ? QStringLiteral("dir")
                                              : QStringLiteral("file");
        QString line =
            path.mid(folder.size() + 1) + QLatin1Char(' ') + kind + QLatin1Char(' ') + FileModes::octal(path);
        if (kind == QLatin1String("file"))
            line += QLatin1Char(' ') + QString::fromLatin1(contentOf(path).toHex());
        all << line;
    }
    all.sort();
    return all;
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
           (file.close(), ::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// A folder laid out as both sides of a swap are: a file of the shared name,
// one of its own, and "sub/deeper"; `open` gives the group every right.
bool makeSide(const QString &folder, const QByteArray &sameContent, const QString &ownName, bool open)
{
    const mode_t dirMode = open ? 0775 : 0755;
    const mode_t fileMode = open ? 0664 : 0644;
    if (!QDir().mkpath(folder + QStringLiteral("/sub/deeper")))
        return false;
    for (const QString &dir :
         {folder, folder + QStringLiteral("/sub"), folder + QStringLiteral("/sub/deeper")}) {
        if (::chmod(QFile::encodeName(dir).constData(), dirMode) != 0)
            return false;
    }
    return writeFile(folder + QLatin1Char('/') + SameName, sameContent, fileMode) &&
           writeFile(folder + QLatin1Char('/') + ownName, "own\n", fileMode);
}

// One operation on the folder held, and what it must have done to `aside`
// (where the folder held went): "" when it did, else what is wrong.
using Operation = std::function<QString(const HeldFolder &held, const QString &aside)>;

QString expect(bool condition, const QString &otherwise)
{
    return condition ? QString() : otherwise;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> table{
        {QStringLiteral("removeFile"),
         [](const HeldFolder &held, const QString &aside) {
             if (!held.removeFile(SameName))
                 return QStringLiteral("removeFile failed: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
             return expect(!QFileInfo::exists(aside + QLatin1Char('/') + SameName),
                           QStringLiteral("the held folder's file is still there"));
         }},
        {QStringLiteral("removeFileIf"),
         [](const HeldFolder &held, const QString &aside) {
             struct stat info;
             if (::lstat(QFile::encodeName(aside + QLatin1Char('/') + SameName).constData(), &info) != 0)
                 return QStringLiteral("no file in the held folder");
             if (!held.removeFileIf(SameName, quint64(info.st_dev), quint64(info.st_ino)))
                 return QStringLiteral("removeFileIf failed");
             return expect(!QFileInfo::exists(aside + QLatin1Char('/') + SameName),
                           QStringLiteral("the held folder's file is still there"));
         }},
        {QStringLiteral("createFile"),
         [](const HeldFolder &held, const QString &aside) {
             const QString name = QStringLiteral("20240105_0002.mp4");
             const int fd = held.createFile(name, 0600);
             if (fd < 0)
                 return QStringLiteral("createFile failed: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
             const bool written = ::write(fd, "new\n", 4) == 4;
             ::close(fd);
             return expect(written && contentOf(aside + QLatin1Char('/') + name) == "new\n",
                           QStringLiteral("the new file is not in the held folder"));
         }},
        {QStringLiteral("files"),
         [](const HeldFolder &held, const QString &) {
             QStringList seen;
             const QList<HeldFolder::Entry> files = held.files();
             for (const HeldFolder::Entry &entry : files)
                 seen << QStringLiteral("%1 %2").arg(entry.name).arg(entry.size);
             const QStringList wanted = sorted({QStringLiteral("%1 5").arg(SameName), HeldOnly + " 4"});
             return expect(sorted(seen) == wanted, QStringLiteral("listed: ") + seen.join(", "));
         }},
        {QStringLiteral("contains"),
         [](const HeldFolder &held, const QString &) {
             return expect(held.contains(HeldOnly) && held.contains(SameName) && !held.contains(TargetOnly),
                           QStringLiteral("contains() looked elsewhere"));
         }},
        {QStringLiteral("entryNames"),
         [](const HeldFolder &held, const QString &) {
             const QStringList names = sorted(held.entryNames());
             return expect(names == sorted({SameName, HeldOnly, QStringLiteral("sub")}),
                           QStringLiteral("names: ") + names.join(", "));
         }},
        {QStringLiteral("narrow"),
         [](const HeldFolder &held, const QString &aside) {
             if (!held.narrow())
                 return QStringLiteral("narrow failed");
             return expect(FileModes::octal(aside) == QLatin1String("700"),
                           QStringLiteral("the held folder is ") + FileModes::octal(aside));
         }},
        {QStringLiteral("narrowFiles"),
         [](const HeldFolder &held, const QString &aside) {
             const int narrowed = held.narrowFiles([](const QString &) { return true; });
             const QString same = FileModes::octal(aside + QLatin1Char('/') + SameName);
             const QString own = FileModes::octal(aside + QLatin1Char('/') + HeldOnly);
             return expect(narrowed == 2 && same == QLatin1String("600") && own == QLatin1String("600"),
                           QStringLiteral("%1 narrowed, the held folder's files %2 and %3")
                               .arg(narrowed)
                               .arg(same, own));
         }},
        {QStringLiteral("level"),
         [](const HeldFolder &held, const QString &aside) {
             return expect(identityOf(held.level("sub")) == identityOf(aside + QStringLiteral("/sub")),
                           QStringLiteral("level() opened another folder"));
         }},
        {QStringLiteral("level, made"),
         [](const HeldFolder &held, const QString &aside) {
             const HeldFolder made = held.level("made", 0700);
             return expect(made.isValid() && identityOf(made) == identityOf(aside + QStringLiteral("/made")),
                           QStringLiteral("the new level is not in the held folder"));
         }},
        {QStringLiteral("levels"),
         [](const HeldFolder &held, const QString &aside) {
             return expect(identityOf(held.levels(QStringLiteral("sub/deeper"))) ==
                               identityOf(aside + QStringLiteral("/sub/deeper")),
                           QStringLiteral("levels() opened another folder"));
         }},
        {QStringLiteral("below"),
         [](const HeldFolder &held, const QString &aside) {
             HeldFolder::Refusal refusal = HeldFolder::NotRefused;
             const HeldFolder sub = HeldFolder::below(held, QStringLiteral("sub"), 0700, true, &refusal);
             if (!sub.isValid())
                 return QStringLiteral("below() refused (%1)").arg(int(refusal));
             return expect(identityOf(sub) == identityOf(aside + QStringLiteral("/sub")) &&
                               FileModes::octal(aside + QStringLiteral("/sub")) == QLatin1String("700"),
                           QStringLiteral("below() took or narrowed another folder"));
         }},
    };
    return table;
}

// Child mode: reaches `path` as HeldFolder::reach() does and says what it
// got: "reached <dev>:<ino>" or "refused <errno>".
int reachAndSay(const QString &path)
{
    const HeldFolder folder = HeldFolder::reach(path);
    if (folder.isValid())
        std::printf("reached %s\n", qPrintable(identityOf(folder)));
    else
        std::printf("refused %d\n", folder.errorCode());
    std::fflush(stdout);
    return 0;
}

// Child mode: the entries of the folder `path` (reached as reach() does)
// that othersEntries() gives, sorted: "others a,b".
int othersAndSay(const QString &path)
{
    QStringList others = HeldFolder::reach(path).othersEntries();
    others.sort();
    std::printf("others %s\n", qPrintable(others.join(QLatin1Char(','))));
    std::fflush(stdout);
    return 0;
}

// The uid an owner column names.
uint uidOf(const QString &owner)
{
    return owner == QLatin1String("ours") ? UserUid : owner == QLatin1String("root's") ? 0 : OtherUid;
}

bool giveTo(const QString &path, uint uid, int mode)
{
    return UserNamespaceKit::setOwnerAndMode(path, uid, mode);
}

// Child mode of the user: removes the tree "tree" in `home`, waiting for a
// line on its input once it has opened it (when another user acts); then
// says each path kept ("kept <path>") and "removed 0|1".
int removeTreeWhenOpened(const QString &home)
{
    afterOpenat() = [](int, const char *name, int result) {
        if (result < 0 || std::strcmp(name, "tree") != 0)
            return false;
        std::printf("opened tree\n");
        std::fflush(stdout);
        // A line, or the end of the input, lets the removal go on.
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            line[0] = '\0';
        return true;
    };
    QStringList kept;
    const bool removed = HeldFolder::reach(home).removeTree(QStringLiteral("tree"), &kept);
    afterOpenat() = nullptr;
    for (const QString &path : qAsConst(kept))
        std::printf("kept %s\n", qPrintable(path));
    std::printf("removed %d\n", removed ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// A folder of `uid` with `mode` at `path`, made when missing.
bool folderOf(const QString &path, uint uid, int mode)
{
    return QDir().mkpath(path) && giveTo(path, uid, mode);
}

bool fileOf(const QString &path, uint uid, int mode, const QByteArray &bytes)
{
    return writeFile(path, bytes, 0600) && giveTo(path, uid, mode);
}

} // namespace

class TstHeldFolder : public QObject
{
    Q_OBJECT

private slots:
    void actsOnTheFolderHeld_data();
    void actsOnTheFolderHeld();
    void linkRule_data();
    void linkRule();
    void levelRule_data();
    void levelRule();
    void removeTree_data();
    void removeTree();
    void removeTreeKeepsWhatOthersMovedIn();
    void removeTreeDeletesInTheLevelHeld();
    void moveOthersAside();
    void othersEntriesOfUnmappedOwners_data();
    void othersEntriesOfUnmappedOwners();
    void setAsideNamesCannotBeForeseen_data();
    void setAsideNamesCannotBeForeseen();

private:
    // What `path` leads to as UserUid reaches it (in a user namespace of its
    // own when `sandboxed`), with `home` as its home folder.
    QString reachAsUser(const QString &path, bool sandboxed, const QString &home = QString());
};

void TstHeldFolder::actsOnTheFolderHeld_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("groupOpen"); // both folders, and all in them, open to the group
    for (const char *name : {"removeFile", "removeFileIf", "createFile", "files", "contains", "entryNames",
                             "level", "level, made", "levels"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
    for (const char *name : {"narrow", "narrowFiles", "below"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
}

void TstHeldFolder::actsOnTheFolderHeld()
{
    QFETCH(QString, operation);
    QFETCH(bool, groupOpen);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString name = scratch.filePath(QStringLiteral("camera"));
    const QString aside = scratch.filePath(QStringLiteral("camera-aside"));
    const QString target = scratch.filePath(QStringLiteral("elsewhere"));
    QVERIFY(makeSide(name, "held\n", HeldOnly, groupOpen));
    QVERIFY(makeSide(target, "other\n", TargetOnly, groupOpen));

    const HeldFolder held = HeldFolder::reach(name);
    QVERIFY(held.isValid());
    QVERIFY(::rename(QFile::encodeName(name).constData(), QFile::encodeName(aside).constData()) == 0);
    QVERIFY(QFile::link(target, name));
    const QStringList before = snapshot(target);

    const QString wrong = operations().value(operation)(held, aside);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(snapshot(target), before);
    QVERIFY(QFileInfo(name).isSymLink());
}

QString TstHeldFolder::reachAsUser(const QString &path, bool sandboxed, const QString &home)
{
    return UserNamespaceKit::runToEnd(
               UserNamespaceKit::asUser(UserUid, sandboxed, QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--reach"), path}),
               UserNamespaceKit::environmentAt(home.isEmpty() ? QStringLiteral("/nonexistent") : home))
        .join(QLatin1Char('\n'));
}

void TstHeldFolder::linkRule_data()
{
    // A link `holder/link` to a folder of root's: followed only when both
    // the folder holding it and the link are ours or root's and nobody else
    // may write the folder (a sticky folder open to all included).
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<QString>("holderOwner");
    QTest::addColumn<int>("holderMode");
    QTest::addColumn<bool>("followed");
    const QStringList owners{QStringLiteral("ours"), QStringLiteral("root's"),
                             QStringLiteral("another user's")};
    for (const QString &link : owners) {
        for (const QString &holder : owners) {
            for (const int mode : {0755, 0775, 0757, 01777}) {
                const bool trusted = link != owners.at(2) && holder != owners.at(2);
                QTest::addRow("%s link, %s folder %o", qPrintable(link), qPrintable(holder), mode)
                    << link << holder << mode << (trusted && (mode & 022) == 0);
            }
        }
    }
}

void TstHeldFolder::linkRule()
{
    QFETCH(QString, linkOwner);
    QFETCH(QString, holderOwner);
    QFETCH(int, holderMode);
    QFETCH(bool, followed);
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("reaching as another user needs the machine's root");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-heldrule-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString holder = scratch.filePath(QStringLiteral("holder"));
    const QString target = scratch.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkdir(holder) && QDir().mkdir(target));
    QVERIFY(giveTo(target, 0, 0755));
    QVERIFY(QFile::link(target, holder + QStringLiteral("/link")));
    QVERIFY(giveTo(holder + QStringLiteral("/link"), uidOf(linkOwner), -1));
    QVERIFY(giveTo(holder, uidOf(holderOwner), holderMode));

    const QString said = reachAsUser(holder + QStringLiteral("/link"), false);
    QCOMPARE(said, followed ? QStringLiteral("reached ") + identityOf(target) : QStringLiteral("refused 40"));
}

void TstHeldFolder::levelRule_data()
{
    // "<folder>=<owner>[@<mode>]" (mode 0755 unless given) and
    // "<link>-><target>=<owner>" in the scratch folder (root's), "{}" in a
    // target standing for it; then the path reached and what it leads to
    // ("" when refused).
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("reached");
    QTest::addColumn<QString>("leadsTo");
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<QString>("home"); // the home folder the user has, "" for none
    const auto row = [](const char *name, const QStringList &layout, const QString &reached,
                        const QString &leadsTo, bool sandboxed = false, const QString &home = QString()) {
        QTest::newRow(name) << layout << reached << leadsTo << sandboxed << home;
    };
    row("another user's folder in one of ours", {"ours=ours", "ours/theirs=other"}, "ours/theirs", "");
    row("another user's folder in one of ours, open to him", {"ours=ours@0775", "ours/theirs=other"},
        "ours/theirs", "");
    row("another user's folder below root's below ours",
        {"ours=ours", "ours/mnt=root", "ours/mnt/theirs=other"}, "ours/mnt/theirs", "");
    row("root's folder in one of ours", {"ours=ours", "ours/mnt=root"}, "ours/mnt", "ours/mnt");
    row("another user's folder in root's", {"theirs=other"}, "theirs", "theirs");
    row("another user's folder in another user's", {"theirs=other", "theirs/more=other"}, "theirs/more",
        "theirs/more");
    row("ours in another user's", {"theirs=other", "theirs/mine=ours"}, "theirs/mine", "theirs/mine");
    // The system's layouts: a home in root's /home, the session's runtime
    // folder, a folder in the temp folder open to all.
    row("a home in root's /home", {"homes=root", "homes/user=ours@0700", "homes/user/Documents=ours@0700"},
        "homes/user/Documents", "homes/user/Documents");
    const QString session = QStringLiteral("run/user/%1").arg(UserUid);
    row("the session's runtime folder", {"run=root", "run/user=root", session + "=ours@0700"}, session,
        session);
    row("ours in a temp folder open to all", {"tmp=root@1777", "tmp/mine=ours@0700"}, "tmp/mine", "tmp/mine");
    row("another user's in a temp folder open to all", {"tmp=root@1777", "tmp/theirs=other"}, "tmp/theirs",
        "tmp/theirs");
    // Anyone may put a link in a sticky folder under a free name, or move one
    // of ours there from a folder of ours he may change.
    row("our link in a temp folder open to all",
        {"tmp=root@1777", "realtmp=ours", "tmp/mine->{}/realtmp=ours"}, "tmp/mine", "");
    // A link is judged where it lies; its target from "/" as any path is, and
    // ".." from the folder it leads up to.
    row("our link out of ours to another user's folder",
        {"ours=ours", "theirs=other", "ours/out->{}/theirs=ours"}, "ours/out", "theirs");
    row("our link up and over to another user's folder",
        {"ours=ours", "theirs=other", "ours/up->../theirs=ours"}, "ours/up", "theirs");
    row("our link down to another user's folder in ours",
        {"ours=ours", "ours/theirs=other@0755", "ours/down->theirs=ours"}, "ours/down", "");
    // Inside a user namespace root shows as the overflow uid: it counts as
    // root only in "/" and the folders above the home folder.
    const QStringList homes{"homes=root", "realhome=ours", "homes/user->{}/realhome=root"};
    row("root's link above the home folder", homes, "homes/user", "realhome", false, "homes/user");
    row("root's link above the home folder, in a user namespace", homes, "homes/user", "realhome", true,
        "homes/user");
    row("root's link elsewhere", {"pool=root", "realhome=ours", "pool/rec->{}/realhome=root"}, "pool/rec",
        "realhome", false, "realhome");
    row("root's link elsewhere, in a user namespace",
        {"pool=root", "realhome=ours", "pool/rec->{}/realhome=root"}, "pool/rec", "", true, "realhome");
    row("a home in root's /home, in a user namespace",
        {"homes=root", "homes/user=ours@0700", "homes/user/Documents=ours@0700"}, "homes/user/Documents",
        "homes/user/Documents", true, "homes/user");
    row("another user's folder in ours, in a user namespace", {"ours=ours", "ours/theirs=other"},
        "ours/theirs", "", true);
    row("root's folder in ours, in a user namespace (seen as another user's)", {"ours=ours", "ours/mnt=root"},
        "ours/mnt", "", true);
    // A top folder of ours above root's folders above the home folder, as a
    // sandbox's "/" is its user's: those are the system's folders, root's
    // also where they show an unmapped owner.
    const QStringList ownTop{"top=ours", "top/homes=root", "top/homes/user=ours@0700"};
    row("root's folder above the home folder, in a folder of ours", ownTop, "top/homes/user",
        "top/homes/user", false, "top/homes/user");
    row("root's folder above the home folder, in a folder of ours, in a user namespace", ownTop,
        "top/homes/user", "top/homes/user", true, "top/homes/user");
}

void TstHeldFolder::levelRule()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, reached);
    QFETCH(QString, leadsTo);
    QFETCH(bool, sandboxed);
    QFETCH(QString, home);
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("reaching as another user needs the machine's root");
    if (sandboxed && !UserNamespaceKit::sandboxWorks(UserUid))
        QSKIP("this kernel lets no ordinary user make a user namespace");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-heldlevel-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QHash<QString, uint> uids{{"ours", UserUid}, {"root", 0}, {"other", OtherUid}};
    // Everything made first, then the owners and modes from the deepest up,
    // so that no folder is closed before what goes in it is made.
    for (const QString &entry : qAsConst(layout)) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        if (!name.contains(QLatin1String("->"))) {
            QVERIFY2(QDir().mkpath(scratch.filePath(name)), qPrintable(entry));
            continue;
        }
        const QString target =
            name.section(QStringLiteral("->"), 1).replace(QLatin1String("{}"), scratch.path());
        QVERIFY2(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(scratch.filePath(name.section(QStringLiteral("->"), 0, 0)))
                               .constData()) == 0,
                 qPrintable(entry));
    }
    for (int i = layout.size() - 1; i >= 0; --i) {
        const QString name = layout.at(i).section(QLatin1Char('='), 0, 0).section(QStringLiteral("->"), 0, 0);
        const QString owner = layout.at(i).section(QLatin1Char('='), 1).section(QLatin1Char('@'), 0, 0);
        const QString mode = layout.at(i).section(QLatin1Char('@'), 1);
        const bool link = layout.at(i).contains(QLatin1String("->"));
        QVERIFY2(uids.contains(owner), qPrintable(layout.at(i)));
        QVERIFY(giveTo(scratch.filePath(name), uids.value(owner),
                       link             ? -1
                       : mode.isEmpty() ? 0755
                                        : mode.toInt(nullptr, 8)));
    }

    const QString said = reachAsUser(scratch.filePath(reached), sandboxed,
                                     home.isEmpty() ? QString() : scratch.filePath(home));
    if (leadsTo.isEmpty())
        QVERIFY2(said.startsWith(QLatin1String("refused ")), qPrintable(said));
    else
        QCOMPARE(said, QStringLiteral("reached ") + identityOf(scratch.filePath(leadsTo)));
}

void TstHeldFolder::removeTree_data()
{
    // What stands in the tree "t" besides a read-only level of ours with a
    // file (as 7za leaves an unpacked firmware): nothing, a link to a folder
    // of ours elsewhere, another user's folder or file.
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("gone"); // nothing left at "t"
    QTest::addColumn<QString>("kept"); // a part of the one path kept ("" none)
    QTest::newRow("a tree of ours") << "" << true << "";
    QTest::newRow("a link inside, to a folder of ours elsewhere") << "link" << true << "";
    QTest::newRow("another user's folder inside") << "their folder" << false << "t/ro/theirs (a folder of another user's";
    QTest::newRow("another user's file inside") << "their file" << false << "t/ro/theirs (another user's";
}

void TstHeldFolder::removeTree()
{
    QFETCH(QString, extra);
    QFETCH(bool, gone);
    QFETCH(QString, kept);
    if (extra.startsWith(QLatin1String("their")) && ::geteuid() != 0)
        QSKIP("giving an entry to another user needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString tree = scratch.filePath(QStringLiteral("t"));
    const QString elsewhere = scratch.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/ro")));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(writeFile(tree + QStringLiteral("/ro/fw.dat"), "firmware", 0644));
    QVERIFY(writeFile(elsewhere + QStringLiteral("/keep.txt"), "kept", 0644));
    const QString theirs = tree + QStringLiteral("/ro/theirs");
    if (extra == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, tree + QStringLiteral("/ro/link")));
    else if (extra == QLatin1String("their folder"))
        QVERIFY(QDir().mkpath(theirs + QStringLiteral("/inner")));
    else if (extra == QLatin1String("their file"))
        QVERIFY(writeFile(theirs, "theirs", 0644));
    if (extra.startsWith(QLatin1String("their")))
        QVERIFY(::lchown(QFile::encodeName(theirs).constData(), OtherUid, OtherUid) == 0);
    QVERIFY(::chmod(QFile::encodeName(tree + QStringLiteral("/ro/fw.dat")).constData(), 0400) == 0);
    QVERIFY(::chmod(QFile::encodeName(tree + QStringLiteral("/ro")).constData(), 0500) == 0);

    const HeldFolder held = HeldFolder::reach(scratch.path());
    QStringList keptPaths;
    QCOMPARE(held.removeTree(QStringLiteral("t"), &keptPaths), gone);
    QCOMPARE(QFileInfo::exists(tree), !gone);
    QCOMPARE(contentOf(elsewhere + QStringLiteral("/keep.txt")), QByteArray("kept"));
    if (kept.isEmpty()) {
        QCOMPARE(keptPaths, QStringList());
        return;
    }
    // Only the other user's entry and the folders of ours above it stay.
    QCOMPARE(keptPaths.size(), 1);
    QVERIFY2(keptPaths.first().startsWith(scratch.filePath(kept)), qPrintable(keptPaths.first()));
    QCOMPARE(QDir(tree + QStringLiteral("/ro")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("theirs")});
    if (extra == QLatin1String("their folder"))
        QVERIFY(QFileInfo(theirs + QStringLiteral("/inner")).isDir());
}

void TstHeldFolder::moveOthersAside()
{
    if (::geteuid() != 0)
        QSKIP("giving an entry to another user needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/theirs")));
    QVERIFY(writeFile(folder + QStringLiteral("/ours.txt"), "ours", 0644));
    QVERIFY(writeFile(folder + QStringLiteral("/their.txt"), "theirs", 0644));
    QVERIFY(QFile::link(folder + QStringLiteral("/ours.txt"), folder + QStringLiteral("/their-link")));
    for (const char *name : {"theirs", "their.txt", "their-link"})
        QVERIFY(::lchown(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(name)).constData(), OtherUid,
                         OtherUid) == 0);
    const HeldFolder held = HeldFolder::reach(folder);
    const QStringList others{QStringLiteral("their-link"), QStringLiteral("their.txt"), QStringLiteral("theirs")};
    QStringList found = held.othersEntries();
    found.sort();
    QCOMPARE(found, others);

    // Open to the group, nothing is moved: what is looked at could be
    // swapped before it is renamed.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0770) == 0);
    QStringList stuck;
    QCOMPARE(held.moveOthersAside({}, &stuck).size(), 0);
    QCOMPARE(stuck.size(), 3);

    // Private: each goes to a name set aside, still his, and only once.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    stuck.clear();
    const QList<HeldFolder::MovedAside> moved = held.moveOthersAside({}, &stuck);
    QCOMPARE(stuck, QStringList());
    QStringList names;
    for (const HeldFolder::MovedAside &entry : moved) {
        names << entry.name;
        QVERIFY2(HeldFolder::isSetAside(entry.newName) && entry.newName.endsWith(entry.name),
                 qPrintable(entry.newName));
        QCOMPARE(entry.owner, OtherUid);
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(folder + QLatin1Char('/') + entry.newName).constData(), &info) == 0);
        QCOMPARE(uint(info.st_uid), OtherUid);
    }
    names.sort();
    QCOMPARE(names, others);
    QVERIFY(held.othersEntries().isEmpty());
    QVERIFY(held.moveOthersAside().isEmpty());
    QCOMPARE(contentOf(folder + QStringLiteral("/ours.txt")), QByteArray("ours"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 4);
}

void TstHeldFolder::othersEntriesOfUnmappedOwners_data()
{
    UserNamespaceKit::addSandboxRows();
}

void TstHeldFolder::othersEntriesOfUnmappedOwners()
{
    // A folder of ours holding a folder of root's above the home folder (one
    // of the system's), another of root's elsewhere and another user's. In a
    // user namespace both of root's show an unmapped owner: the system's
    // folder is still root's, the other cannot be told from another user's,
    // as CheckedFolder judges them.
    QFETCH(bool, sandboxed);
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("listing as another user needs the machine's root");
    if (sandboxed && !UserNamespaceKit::sandboxWorks(UserUid))
        QSKIP("this kernel lets no ordinary user make a user namespace");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-heldothers-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString top = scratch.filePath(QStringLiteral("top"));
    for (const char *name : {"homes/user", "mnt", "theirs"})
        QVERIFY(QDir().mkpath(top + QLatin1Char('/') + QLatin1String(name)));
    QVERIFY(giveTo(top + QStringLiteral("/homes/user"), UserUid, 0700));
    QVERIFY(giveTo(top + QStringLiteral("/homes"), 0, 0755));
    QVERIFY(giveTo(top + QStringLiteral("/mnt"), 0, 0755));
    QVERIFY(giveTo(top + QStringLiteral("/theirs"), OtherUid, 0755));
    QVERIFY(giveTo(top, UserUid, 0700));

    const QString said =
        UserNamespaceKit::runToEnd(UserNamespaceKit::asUser(UserUid, sandboxed,
                                                            QCoreApplication::applicationFilePath(),
                                                            {QStringLiteral("--others"), top}),
                                   UserNamespaceKit::environmentAt(top + QStringLiteral("/homes/user")))
            .join(QLatin1Char('\n'));
    QCOMPARE(said, sandboxed ? QStringLiteral("others mnt,theirs") : QStringLiteral("others theirs"));
}

void TstHeldFolder::removeTreeKeepsWhatOthersMovedIn()
{
    // The user removes "tree", which an older layout left open to the
    // group. At the moment the removal has opened it, before it could narrow
    // it, another member of the group moves a folder of the user's into it
    // from another folder open to the group; that folder's private level is
    // one he could never change himself. It must stay whole, and be said;
    // the tree's file goes.
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("acting as two other users needs the machine's root");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-heldmoved-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString precious = home + QStringLiteral("/shared/precious");
    const QString tree = home + QStringLiteral("/tree");
    QVERIFY(folderOf(home, UserUid, 0755));
    QVERIFY(folderOf(home + QStringLiteral("/shared"), UserUid, 02775));
    QVERIFY(folderOf(precious, UserUid, 02775));
    QVERIFY(folderOf(precious + QStringLiteral("/private"), UserUid, 0700));
    QVERIFY(fileOf(precious + QStringLiteral("/notes.txt"), UserUid, 0664, "notes"));
    QVERIFY(fileOf(precious + QStringLiteral("/private/secret.txt"), UserUid, 0600, "secret"));
    QVERIFY(folderOf(tree, UserUid, 02775));
    QVERIFY(fileOf(tree + QStringLiteral("/old.txt"), UserUid, 0664, "old"));

    QProcess remover;
    UserNamespaceKit::start(remover,
                            UserNamespaceKit::asUser(UserUid, false, QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--remove-tree"), home}),
                            UserNamespaceKit::environmentAt(home));
    QStringList said;
    QCOMPARE(UserNamespaceKit::waitForLine(remover, QStringLiteral("opened"), &said),
             QStringLiteral("opened tree"));
    const QStringList moved = UserNamespaceKit::runToEnd(
        UserNamespaceKit::asGroupMember(OtherUid, UserUid, QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--plant"), QStringLiteral("rename"), precious,
                                         tree + QStringLiteral("/precious")}),
        UserNamespaceKit::environmentAt(home));
    QVERIFY2(moved.value(0) != QLatin1String("(failed)"), "the other user could not move the folder in");
    QVERIFY(remover.write("go\n") == 3);
    QVERIFY(remover.waitForBytesWritten(5000));
    QVERIFY(!UserNamespaceKit::waitForLine(remover, QStringLiteral("removed"), &said).isEmpty());
    QVERIFY(remover.waitForFinished(20000));

    const QString inTree = tree + QStringLiteral("/precious");
    QVERIFY2(
        contentOf(inTree + QStringLiteral("/private/secret.txt")) == "secret" &&
            contentOf(inTree + QStringLiteral("/notes.txt")) == "notes",
        qPrintable(QStringLiteral("the folder another user moved into a level open to him was emptied by the "
                                  "removal; left there: %1")
                       .arg(snapshot(tree).join(QStringLiteral(", ")))));
    QVERIFY2(
        said.filter(QRegularExpression(QStringLiteral("^kept .*/tree/precious \\(.*others could change")))
                .size() == 1,
        qPrintable(said.join(QLatin1Char('\n'))));
    QVERIFY2(said.contains(QStringLiteral("removed 0")), qPrintable(said.join(QLatin1Char('\n'))));
    // The rest went; the open level kept its mode, so that a later removal
    // judges it the same way.
    QVERIFY(!QFileInfo::exists(tree + QStringLiteral("/old.txt")));
    QCOMPARE(FileModes::octal(tree), QStringLiteral("2775"));
}

void TstHeldFolder::removeTreeDeletesInTheLevelHeld()
{
    // At the first deletion in the level "tree/lvl", the level is renamed
    // away and a link to a folder outside, holding files of the same names,
    // put at its name. The removal goes on in the level it opened; nothing
    // outside is lost.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString level = scratch.filePath(QStringLiteral("tree/lvl"));
    const QString away = scratch.filePath(QStringLiteral("tree/away"));
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(level) && QDir().mkpath(outside));
    QStringList names;
    for (int i = 0; i < 10; ++i) {
        names << QStringLiteral("f%1").arg(i);
        QVERIFY(writeFile(level + QLatin1Char('/') + names.last(), "held", 0644));
        QVERIFY(writeFile(outside + QLatin1Char('/') + names.last(), "outside", 0644));
    }
    bool swapped = false;
    afterUnlinkat() = [&](int, const char *, int result) {
        if (result != 0)
            return false;
        swapped =
            ::rename(QFile::encodeName(level).constData(), QFile::encodeName(away).constData()) == 0 &&
            ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(level).constData()) == 0;
        return true;
    };
    QStringList kept;
    HeldFolder::reach(scratch.path()).removeTree(QStringLiteral("tree"), &kept);
    afterUnlinkat() = nullptr;
    QVERIFY2(swapped, "the level was not swapped for a link at the first deletion");

    QStringList lost;
    for (const QString &name : qAsConst(names)) {
        if (contentOf(outside + QLatin1Char('/') + name) != "outside")
            lost << name;
    }
    QVERIFY2(lost.isEmpty(),
             qPrintable(QStringLiteral("the removal deleted %1 of %2 files outside the tree, through "
                                       "the level swapped for a link: %3")
                            .arg(lost.size())
                            .arg(names.size())
                            .arg(lost.join(QStringLiteral(", ")))));
    // What it deleted it deleted in the level it held.
    QCOMPARE(QDir(away).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(QFileInfo(level).isSymLink());
}

void TstHeldFolder::setAsideNamesCannotBeForeseen_data()
{
    // Another user's entry "theirs" is moved aside twice, a new one put at
    // the name in between; the name a move-aside name would have without
    // its random part is taken beforehand or not.
    QTest::addColumn<bool>("planted");
    QTest::newRow("two entries of one name") << false;
    QTest::newRow("a name planted beforehand at the foreseeable name") << true;
}

void TstHeldFolder::setAsideNamesCannotBeForeseen()
{
    QFETCH(bool, planted);
    if (::geteuid() != 0)
        QSKIP("giving an entry to another user needs root");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    const QString foreseeable = QStringLiteral(".moved-aside.%1.theirs").arg(QString(24, QLatin1Char('0')));
    if (planted)
        QVERIFY(fileOf(folder + QLatin1Char('/') + foreseeable, OtherUid, 0644, "planted"));
    const HeldFolder held = HeldFolder::reach(folder);

    QStringList newNames;
    for (const QByteArray &text : {QByteArray("first"), QByteArray("second")}) {
        QVERIFY(fileOf(folder + QStringLiteral("/theirs"), OtherUid, 0644, text));
        QStringList stuck;
        const QList<HeldFolder::MovedAside> moved = held.moveOthersAside({}, &stuck);
        QVERIFY2(
            moved.size() == 1 && stuck.isEmpty(),
            qPrintable(QStringLiteral("the %1 entry named \"theirs\" was not moved aside (%2), beside: %3")
                           .arg(QString::fromLatin1(text), stuck.join(QStringLiteral("; ")),
                                QDir(folder)
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                    .join(QStringLiteral(", ")))));
        QCOMPARE(contentOf(folder + QLatin1Char('/') + moved.first().newName), text);
        newNames << moved.first().newName;
    }
    QVERIFY2(newNames.first() != newNames.last(),
             qPrintable(QStringLiteral("both were set aside at %1").arg(newNames.first())));
    QVERIFY2(!newNames.contains(foreseeable), qPrintable(newNames.join(QStringLiteral(", "))));
    if (planted)
        QCOMPARE(contentOf(folder + QLatin1Char('/') + foreseeable), QByteArray("planted"));
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--reach") == 0)
        return reachAndSay(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--others") == 0)
        return othersAndSay(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--remove-tree") == 0)
        return removeTreeWhenOpened(QString::fromLocal8Bit(argv[2]));
    if (argc >= 2 && qstrcmp(argv[1], "--plant") == 0)
        return UserNamespaceKit::plantOrders(UserNamespaceKit::argumentsFrom(argc, argv, 2));
    QCoreApplication app(argc, argv);
    TstHeldFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_heldfolder.moc"
