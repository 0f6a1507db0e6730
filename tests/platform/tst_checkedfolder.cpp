// CheckedFolder: a way taken only when nobody but the user and root can
// change any level of it (a folder open to the group or to all refused, a
// sticky one taken, another user's refused), the program's own levels made
// or narrowed to 0700 and cleared of other users' links, a link followed only
// out of a folder nobody else may add names to; checkFile() takes only a
// plain private file of ours with one name. HeldSaveFile: a file saved whole
// through the held folder, replacing a link at its name and never writing
// through it. Other users are uids without an account, given folders and
// links by chown, so the rows that need them need root.
#include "AclKit.h"

#include <CheckedFolder.h>
#include <HeldSaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A uid and gid no account uses.
constexpr uint OtherUid = 43250;

bool canGiveAway()
{
    return ::geteuid() == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool chmodPath(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A link, or anything else at `path` (no link followed), made another user's.
bool giveAway(const QString &path, uint gid = OtherUid)
{
    return ::lchown(QFile::encodeName(path).constData(), OtherUid, gid) == 0;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in `folder` as it holds them (any bytes).
QList<QByteArray> rawNames(const QString &folder)
{
    QList<QByteArray> names;
    if (DIR *listing = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        }
        ::closedir(listing);
    }
    return names;
}
} // namespace

class TstCheckedFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void way_data();
    void way();
    void lookChangesNothing();
    void othersNamesNotUtf8_data();
    void othersNamesNotUtf8();
    void files_data();
    void files();
    void databaseSideFiles();
    void databaseMovedAsideTakesItsSideFiles();
    void saveReplacesWhatStandsAtTheName_data();
    void saveReplacesWhatStandsAtTheName();
    void failedSaveLeavesNothing();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString base; // "<dir>/base", a private folder of ours
};

void TstCheckedFolder::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    base = dir->filePath(QStringLiteral("base"));
    QVERIFY(QDir().mkpath(base));
    QVERIFY(chmodPath(dir->path(), 0700));
    QVERIFY(chmodPath(base, 0755));
}

void TstCheckedFolder::way_data()
{
    // What is done to `base` ("@") before CheckedFolder::reach(@, "Vantiro/db"):
    // "<link|folder|file> <path> [other [mode]]" makes an entry (another
    // user's, with that mode).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("from"); // the base below @ ("" @ itself)
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<QString>("problem");     // "" when valid, else a part of problem()
    QTest::addColumn<QStringList>("removed"); // removedLinks(), relative to @
    QTest::addColumn<QString>("reached");     // where the folder really is, relative to @
    QTest::addColumn<QStringList>("moved");   // movedAside(), the old paths relative to @
    QTest::newRow("a private way, the own levels made") << ""
                                                        << "" << false << "" << QStringList() << "Vantiro/db" << QStringList();
    QTest::newRow("the base open to a group of others")
        << "base 2775 group"
        << "" << true << "may be changed by the members of group" << QStringList() << "" << QStringList();
    QTest::newRow("the base open to all")
        << "base 777"
        << "" << false << "may be changed by every user" << QStringList() << "" << QStringList();
    QTest::newRow("the base open to all but sticky") << "base 1777"
                                                     << "" << false << "" << QStringList() << "Vantiro/db" << QStringList();
    QTest::newRow("the base another user's")
        << "base other"
        << "" << true << "belongs to another user" << QStringList() << "" << QStringList();
    QTest::newRow("own levels open to the group, narrowed")
        << "own 2775"
        << "" << false << "" << QStringList() << "Vantiro/db" << QStringList();
    QTest::newRow("another user's link at an own level, removed")
        << "own 700, link Vantiro/db other"
        << "" << true << "" << QStringList{"Vantiro/db"} << "Vantiro/db" << QStringList();
    QTest::newRow("another user's link inside an own level, removed")
        << "own 700, link Vantiro/db/stray other"
        << "" << true << "" << QStringList{"Vantiro/db/stray"} << "Vantiro/db" << QStringList();
    QTest::newRow("another user's folder at an own level, moved aside")
        << "own 700, folder Vantiro/db other"
        << "" << true << "" << QStringList() << "Vantiro/db" << QStringList{"Vantiro/db"};
    QTest::newRow("another user's file and folder inside an own level, moved aside")
        << "own 700, file Vantiro/db/stray other, folder Vantiro/db/sub other"
        << "" << true << "" << QStringList() << "Vantiro/db" << QStringList{"Vantiro/db/stray", "Vantiro/db/sub"};
    QTest::newRow("a file at an own level") << "own 700, file Vantiro/db"
                                            << "" << false << "is not a folder" << QStringList() << "" << QStringList();
    QTest::newRow("a link of ours at an own level, its folder private: followed, the target narrowed")
        << "own 700, link Vantiro/db ours"
        << "" << false << "" << QStringList() << "elsewhere" << QStringList();
    QTest::newRow("a link of ours on the way, out of a sticky folder open to all: refused")
        << "base 1777, link lnk ours"
        << "lnk" << false << "is a link in a folder others may change" << QStringList() << "" << QStringList();
    // Nobody else renames what is ours in a sticky folder, but its owner
    // may rename anything there.
    QTest::newRow("another user's sticky folder open to all on the way: refused")
        << "folder theirs/mine, folder theirs other 1777"
        << "theirs/mine" << true << "theirs belongs to another user (uid 43250)" << QStringList() << ""
        << QStringList();
    QTest::newRow("another user's sticky folder only he may write, on the way: refused")
        << "folder theirs/mine, folder theirs other 1755"
        << "theirs/mine" << true << "theirs belongs to another user (uid 43250)" << QStringList() << ""
        << QStringList();
    QTest::newRow("another user's link on the way, out of a private folder: refused")
        << "link lnk other"
        << "lnk" << true << "is a link of another user's" << QStringList() << "" << QStringList();
    // An ACL naming another user with write shows as the group's bits (its
    // mask), here those of a group whose only member is the user.
    QTest::newRow("the base open to another user by an ACL")
        << "base 700, acl base u:43250:rwx"
        << "" << false << "may be changed by user 43250 through its ACL" << QStringList() << ""
        << QStringList();
    QTest::newRow("the base with an ACL naming another user who may only read")
        << "base 700, acl base u:43250:rx"
        << "" << false << "" << QStringList() << "Vantiro/db" << QStringList();
    QTest::newRow("a link of ours on the way, out of a sticky folder an ACL opens to another user: refused")
        << "base 1700, acl base u:43250:rwx, link lnk ours"
        << "lnk" << false << "is a link in a folder others may change" << QStringList() << ""
        << QStringList();
}

void TstCheckedFolder::way()
{
    QFETCH(QString, setup);
    QFETCH(QString, from);
    QFETCH(bool, needsRoot);
    QFETCH(QString, problem);
    QFETCH(QStringList, removed);
    QFETCH(QString, reached);
    QFETCH(QStringList, moved);
    if (needsRoot && !canGiveAway())
        QSKIP("giving a folder or a link to another user needs root");
    const QString own = base + QStringLiteral("/Vantiro");
    const QString db = own + QStringLiteral("/db");
    const QString elsewhere = base + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    for (const QString &step : setup.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("base")) {
            if (words.at(1) == QLatin1String("other"))
                QVERIFY(giveAway(base));
            else
                QVERIFY(chmodPath(base, mode_t(words.at(1).toUInt(nullptr, 8))));
            if (words.value(2) == QLatin1String("group"))
                QVERIFY(::chown(QFile::encodeName(base).constData(), ::geteuid(), OtherUid) == 0);
        } else if (words.at(0) == QLatin1String("acl")) {
            const QString path =
                words.at(1) == QLatin1String("base") ? base : base + QLatin1Char('/') + words.at(1);
            const QString why = AclKit::setAcl({QStringLiteral("-m"), words.at(2), path});
            if (!AclKit::cannotRun(why, path).isEmpty())
                QSKIP(qPrintable(AclKit::cannotRun(why, path)));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        } else if (words.at(0) == QLatin1String("own")) {
            QVERIFY(QDir().mkpath(own));
            QVERIFY(chmodPath(own, mode_t(words.at(1).toUInt(nullptr, 8))));
            if (words.at(1) != QLatin1String("700")) {
                QVERIFY(QDir().mkpath(db));
                QVERIFY(chmodPath(db, mode_t(words.at(1).toUInt(nullptr, 8))));
            }
        } else {
            const QString path = base + QLatin1Char('/') + words.at(1);
            if (words.at(1).startsWith(QLatin1String("Vantiro/db/")))
                QVERIFY(QDir().mkpath(db));
            if (words.at(0) == QLatin1String("link"))
                QVERIFY(QFile::link(elsewhere, path));
            else if (words.at(0) == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(write(path, "x"));
            if (words.value(2) == QLatin1String("other"))
                QVERIFY(giveAway(path));
            if (words.size() > 3)
                QVERIFY(chmodPath(path, mode_t(words.at(3).toUInt(nullptr, 8))));
        }
    }

    const QString start = from.isEmpty() ? base : base + QLatin1Char('/') + from;
    const CheckedFolder folder = CheckedFolder::reach(start, QStringLiteral("Vantiro/db"));
    QCOMPARE(folder.path(), start + QStringLiteral("/Vantiro/db"));
    if (!problem.isEmpty()) {
        QVERIFY(!folder.isValid());
        QVERIFY2(folder.problem().contains(problem), qPrintable(folder.problem()));
        return;
    }
    QVERIFY2(folder.isValid(), qPrintable(folder.problem()));
    QVERIFY(folder.problem().isEmpty());
    QStringList removedHere;
    for (const QString &link : folder.removedLinks())
        removedHere << link.mid(base.size() + 1);
    QCOMPARE(removedHere, removed);
    // Each entry of another user's now stands in the same folder under a
    // name set aside, still his; nothing stands at its old name.
    QStringList movedHere;
    for (const QString &entry : folder.movedAside()) {
        const QString old = entry.section(QLatin1Char(' '), 0, 0);
        const QString newName = entry.section(QLatin1Char(' '), -1);
        movedHere << old.mid(base.size() + 1);
        QVERIFY2(HeldFolder::isSetAside(newName), qPrintable(entry));
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(QFileInfo(old).path() + QLatin1Char('/') + newName).constData(),
                        &info) == 0);
        QCOMPARE(uint(info.st_uid), OtherUid);
    }
    movedHere.sort();
    QCOMPARE(movedHere, moved);
    for (const QString &old : moved) {
        const QString path = base + QLatin1Char('/') + old;
        QVERIFY2(path == db || !QFileInfo::exists(path), qPrintable(path));
    }
    QVERIFY(folder.folder().othersEntries().isEmpty());
    // The folder held is the one expected, and the program's own levels
    // are private.
    struct stat held;
    struct stat expected;
    QVERIFY(::fstat(folder.folder().descriptor(), &held) == 0);
    QVERIFY(::stat(QFile::encodeName(base + QLatin1Char('/') + reached).constData(), &expected) == 0);
    QCOMPARE(held.st_ino, expected.st_ino);
    QCOMPARE(held.st_mode & 07777, mode_t(0700));
    QCOMPARE(modeOf(own), mode_t(0700));
    // Nothing the removed links led to was touched.
    QVERIFY(QFileInfo(elsewhere).isDir());
}

void TstCheckedFolder::lookChangesNothing()
{
    const QString own = base + QStringLiteral("/Vantiro");
    QVERIFY(QDir().mkpath(own));
    QVERIFY(chmodPath(own, 0777));
    const CheckedFolder looked = CheckedFolder::look(own);
    QVERIFY(!looked.isValid());
    QVERIFY2(looked.problem().contains(QStringLiteral("may be changed by every user")),
             qPrintable(looked.problem()));
    QCOMPARE(modeOf(own), mode_t(0777));
    QVERIFY(!CheckedFolder::look(base + QStringLiteral("/missing")).isValid());
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/missing")));
    QVERIFY(chmodPath(own, 0755));
    QVERIFY(CheckedFolder::look(own).isValid());
}

void TstCheckedFolder::othersNamesNotUtf8_data()
{
    // Another user's entry in an own level under a name that is no UTF-8:
    // it goes as one with any other name does, and the report names it by
    // its bytes (never decoded into U+FFFD, which names nothing).
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown"); // as the report shows the name
    QTest::newRow("a file") << QByteArray("bad\xff") << "file"
                            << "bad\\xff";
    QTest::newRow("a folder") << QByteArray("dir\xfe\xff") << "folder"
                              << "dir\\xfe\\xff";
    QTest::newRow("a link") << QByteArray("lnk\xff") << "link"
                            << "lnk\\xff";
    QTest::newRow("a file with a line break too")
        << QByteArray("his\nFATAL 12:00:00.000 Vantiro : FORGED \xc3") << "file"
        << "his\\nFATAL 12:00:00.000 Vantiro : FORGED \\xc3";
    QTest::newRow("a link, a letter of UTF-8 before")
        << QByteArray("\xc3\x9c\xff") << "link" << QString::fromUtf8("\xc3\x9c") + "\\xff";
}

void TstCheckedFolder::othersNamesNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    if (!canGiveAway())
        QSKIP("giving an entry to another user needs root");
    const QString db = base + QStringLiteral("/Vantiro/db");
    QVERIFY(QDir().mkpath(db));
    const QByteArray at = QFile::encodeName(db) + '/' + name;
    // QTemporaryDir's removal decodes names and cannot remove these.
    const auto removeAll = qScopeGuard([&db]() {
        for (const QByteArray &entry : rawNames(db)) {
            const QByteArray path = QFile::encodeName(db) + '/' + entry;
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    });
    if (kind == QLatin1String("file")) {
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(::write(fd, "theirs", 6) == 6);
        ::close(fd);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(at.constData(), 0755) == 0);
    } else {
        QVERIFY(::symlink(QFile::encodeName(base).constData(), at.constData()) == 0);
    }
    QVERIFY(::lchown(at.constData(), OtherUid, OtherUid) == 0);

    const CheckedFolder folder = CheckedFolder::reach(base, QStringLiteral("Vantiro/db"));
    QVERIFY2(folder.isValid(), qPrintable(folder.problem()));
    struct stat info;
    QVERIFY2(::lstat(at.constData(), &info) != 0 && errno == ENOENT,
             qPrintable(QStringLiteral("another user's %1 named %2 is still at its name; said: %3")
                            .arg(kind, QString::fromLatin1(name.toPercentEncoding()),
                                 folder.changesSaid().join(QStringLiteral("; ")))));
    // A link is removed, anything else set aside under a name that keeps
    // the old one's bytes, still his; either is said.
    QList<QByteArray> aside;
    for (const QByteArray &entry : rawNames(db)) {
        if (entry.startsWith(".moved-aside.") && entry.endsWith('.' + name))
            aside << entry;
    }
    const QString said = folder.changesSaid().join(QStringLiteral("; "));
    if (kind == QLatin1String("link")) {
        QCOMPARE(aside.size(), 0);
        QCOMPARE(folder.removedLinks(), QStringList{db + QLatin1Char('/') + shown});
        QVERIFY2(said.contains(QStringLiteral("links of other users removed, 1: %1/%2").arg(db, shown)),
                 qPrintable(said));
    } else {
        QCOMPARE(aside.size(), 1);
        QVERIFY(::lstat((QFile::encodeName(db) + '/' + aside.first()).constData(), &info) == 0);
        QCOMPARE(uint(info.st_uid), OtherUid);
        // Where it stood and where it stands now, each by its bytes.
        const QString movedTo = HeldFolder::printableName(aside.first());
        QVERIFY(movedTo.endsWith(QLatin1Char('.') + shown));
        QCOMPARE(
            folder.movedAside(),
            QStringList{QStringLiteral("%1/%2 (uid %3) to %4").arg(db, shown).arg(OtherUid).arg(movedTo)});
        QVERIFY2(said.contains(QStringLiteral("moved aside, 1: %1/%2 (uid %3) to %4")
                                   .arg(db, shown)
                                   .arg(OtherUid)
                                   .arg(movedTo)),
                 qPrintable(said));
    }
    QVERIFY2(!said.contains(QChar(QChar::ReplacementCharacter)) && !said.contains(QLatin1Char('\n')),
             qPrintable(said));
    QVERIFY(folder.folder().othersEntries().isEmpty());
}

void TstCheckedFolder::files_data()
{
    QTest::addColumn<QString>("what"); // what stands at the name
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("problem"); // "" when taken
    QTest::addColumn<QString>("mode");    // of the name afterwards ("" none there)
    QTest::newRow("missing, only checked") << "" << int(CheckedFolder::CheckOnly) << ""
                                           << "";
    QTest::newRow("missing, made") << "" << int(CheckedFolder::Create) << ""
                                   << "600";
    QTest::newRow("a file of ours, narrowed") << "file 644" << int(CheckedFolder::Narrow) << ""
                                              << "600";
    QTest::newRow("a file of ours, only checked") << "file 644" << int(CheckedFolder::CheckOnly) << ""
                                                  << "644";
    QTest::newRow("a link to a file of ours")
        << "link" << int(CheckedFolder::Create | CheckedFolder::Narrow) << "is a link"
        << "777";
    QTest::newRow("a dangling link") << "dangling" << int(CheckedFolder::Create) << "is a link"
                                     << "777";
    QTest::newRow("a FIFO") << "fifo" << int(CheckedFolder::Create) << "is not a plain file"
                            << "644";
    QTest::newRow("a file with a second name") << "hard" << int(CheckedFolder::Narrow) << "has 2 names"
                                               << "644";
    QTest::newRow("another user's file") << "other" << int(CheckedFolder::Narrow) << "belongs to another user"
                                         << "666";
}

void TstCheckedFolder::files()
{
    QFETCH(QString, what);
    QFETCH(int, options);
    QFETCH(QString, problem);
    QFETCH(QString, mode);
    if (what == QLatin1String("other") && !canGiveAway())
        QSKIP("giving a file to another user needs root");
    const CheckedFolder folder = CheckedFolder::reach(base, QStringLiteral("own"));
    QVERIFY(folder.isValid());
    const QString name = folder.filePath(QStringLiteral("VantiroDB.db"));
    const QString target = base + QStringLiteral("/target");
    QVERIFY(write(target, "target"));
    QVERIFY(chmodPath(target, 0644));
    if (what.startsWith(QLatin1String("file")) || what == QLatin1String("other")) {
        QVERIFY(write(name, "data"));
        QVERIFY(chmodPath(name, what == QLatin1String("other") ? 0666 : 0644));
        if (what == QLatin1String("other"))
            QVERIFY(giveAway(name));
    } else if (what == QLatin1String("link")) {
        QVERIFY(QFile::link(target, name));
    } else if (what == QLatin1String("dangling")) {
        QVERIFY(QFile::link(base + QStringLiteral("/nothing"), name));
    } else if (what == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0644) == 0);
    } else if (what == QLatin1String("hard")) {
        QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0);
    }

    QString said;
    const bool taken = folder.checkFile(QStringLiteral("VantiroDB.db"), options, &said);
    QCOMPARE(taken, problem.isEmpty());
    QVERIFY2(said.contains(problem), qPrintable(said));
    QCOMPARE(mode.isEmpty() ? QString() : QString::number(modeOf(name), 8), mode);
    // A link leads nowhere: what it leads to keeps its mode and bytes.
    QCOMPARE(modeOf(target), mode_t(0644));
    QCOMPARE(read(target), QByteArray("target"));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/nothing")));
}

void TstCheckedFolder::databaseSideFiles()
{
    const CheckedFolder folder = CheckedFolder::reach(base, QStringLiteral("own"));
    QVERIFY(folder.isValid());
    QVERIFY(folder.checkDatabaseFile(QStringLiteral("main.db")));
    QCOMPARE(modeOf(folder.filePath(QStringLiteral("main.db"))), mode_t(0600));
    // A journal of ours left by a crash is narrowed; a link at a side
    // file's name refuses the database.
    QVERIFY(write(folder.filePath(QStringLiteral("main.db-journal")), "journal"));
    QVERIFY(chmodPath(folder.filePath(QStringLiteral("main.db-journal")), 0644));
    QVERIFY(folder.checkDatabaseFile(QStringLiteral("main.db")));
    QCOMPARE(modeOf(folder.filePath(QStringLiteral("main.db-journal"))), mode_t(0600));
    QVERIFY(QFile::link(base + QStringLiteral("/wal"), folder.filePath(QStringLiteral("main.db-wal"))));
    QString said;
    QVERIFY(!folder.checkDatabaseFile(QStringLiteral("main.db"), &said));
    QVERIFY2(said.endsWith(QStringLiteral("main.db-wal is a link")), qPrintable(said));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/wal")));
}

void TstCheckedFolder::databaseMovedAsideTakesItsSideFiles()
{
    // A database of ours with a second name (a hard link another user made
    // while an older layout left its folder open; the operator may share the
    // file under it) is moved aside whole: its journal and write-ahead log go
    // to its new name's, so that SQLite never plays them into the new
    // database made at the name.
    const CheckedFolder folder = CheckedFolder::reach(base, QStringLiteral("own"));
    QVERIFY(folder.isValid());
    const QString db = folder.filePath(QStringLiteral("main.db"));
    const QString shared = base + QStringLiteral("/shared.db");
    QVERIFY(write(db, "older database"));
    QVERIFY(::link(QFile::encodeName(db).constData(), QFile::encodeName(shared).constData()) == 0);
    QVERIFY(write(db + QStringLiteral("-journal"), "its journal"));
    QVERIFY(write(db + QStringLiteral("-wal"), "its log"));

    QString problem;
    QStringList aside;
    QVERIFY2(folder.checkDatabaseFile(QStringLiteral("main.db"), &problem, &aside), qPrintable(problem));
    QCOMPARE(aside.size(), 3);
    const QString moved = aside.first();
    QCOMPARE(QFileInfo(moved).path(), folder.path());
    QVERIFY2(HeldFolder::isSetAside(QFileInfo(moved).fileName()), qPrintable(moved));
    QCOMPARE(aside.mid(1), (QStringList{moved + QStringLiteral("-journal"), moved + QStringLiteral("-wal")}));
    QCOMPARE(read(moved), QByteArray("older database"));
    QCOMPARE(read(moved + QStringLiteral("-journal")), QByteArray("its journal"));
    QCOMPARE(read(moved + QStringLiteral("-wal")), QByteArray("its log"));
    QCOMPARE(read(shared), QByteArray("older database"));
    // At the name a new empty database of ours, private, with one name and
    // nothing beside it.
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(db).constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_size, off_t(0));
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    for (const char *side : {"-journal", "-wal", "-shm"})
        QVERIFY2(!QFileInfo::exists(db + QLatin1String(side)), side);
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             4);
}

void TstCheckedFolder::saveReplacesWhatStandsAtTheName_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("nothing") << "";
    QTest::newRow("an older file") << "file";
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a dangling link") << "dangling";
}

void TstCheckedFolder::saveReplacesWhatStandsAtTheName()
{
    QFETCH(QString, what);
    const QString target = base + QStringLiteral("/target");
    QVERIFY(write(target, "target"));
    QVERIFY(chmodPath(target, 0644));
    const QString shared = dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    const QString name = shared + QStringLiteral("/list.csv");
    if (what == QLatin1String("file"))
        QVERIFY(write(name, "older"));
    else if (what == QLatin1String("link"))
        QVERIFY(QFile::link(target, name));
    else if (what == QLatin1String("dangling"))
        QVERIFY(QFile::link(base + QStringLiteral("/nothing"), name));

    QString problem;
    QVERIFY2(
        HeldSaveFile::save(HeldFolder::open(shared), QStringLiteral("list.csv"), "the list", 0600, &problem),
        qPrintable(problem));
    QVERIFY(!QFileInfo(name).isSymLink());
    QCOMPARE(read(name), QByteArray("the list"));
    QCOMPARE(modeOf(name), mode_t(0600));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.csv")});
    QCOMPARE(read(target), QByteArray("target"));
    QCOMPARE(modeOf(target), mode_t(0644));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/nothing")));
}

void TstCheckedFolder::failedSaveLeavesNothing()
{
    const QString shared = dir->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/list.csv/inside")));
    // A folder at the name is not replaced; the new file goes again.
    HeldSaveFile file(HeldFolder::open(shared), QStringLiteral("list.csv"));
    QVERIFY(file.open());
    QVERIFY(file.write("the list"));
    QVERIFY(!file.commit());
    QVERIFY(!file.errorString().isEmpty());
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.csv")});
    QVERIFY(QFileInfo(shared + QStringLiteral("/list.csv/inside")).isDir());
    // Dropped before the commit: the older file stays as it was.
    QVERIFY(QDir(shared + QStringLiteral("/list.csv")).removeRecursively());
    QVERIFY(write(shared + QStringLiteral("/list.csv"), "older"));
    {
        HeldSaveFile dropped(HeldFolder::open(shared), QStringLiteral("list.csv"));
        QVERIFY(dropped.open());
        QVERIFY(dropped.write("half"));
    }
    QCOMPARE(read(shared + QStringLiteral("/list.csv")), QByteArray("older"));
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.csv")});
    // No folder: nothing opens.
    HeldSaveFile nowhere(HeldFolder::open(dir->filePath(QStringLiteral("missing"))), QStringLiteral("x"));
    QVERIFY(!nowhere.open());
    QVERIFY(!nowhere.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TstCheckedFolder)
#include "tst_checkedfolder.moc"
