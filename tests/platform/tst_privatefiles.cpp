// Private folders and files under the umask 002 of a user with a group of its
// own: every folder made is 0700 and every private file 0600 from the start,
// folders of ours are narrowed while links and other users' folders are left
// alone, and no existing name or link is ever written through.
#include "FileModes.h"
#include "LongTextCompare.h"
#include "PlantedIpc.h"
#include "PrivateFiles.h"

#include <HeldFolder.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

class TstPrivateFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    int serial = 0;
    // A fresh folder made by the umask, as an older version made its folders.
    QString umaskFolder()
    {
        const QString path = dir.filePath(QStringLiteral("case%1").arg(++serial));
        if (!QDir().mkdir(path))
            qFatal("cannot make %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        FileModes::useGroupUmask();
        QVERIFY(dir.isValid());
    }

    void missingLevelsAreMadePrivate()
    {
        const QString base = umaskFolder();
        QCOMPARE(FileModes::octal(base), FileModes::umaskFolder());
        const QString deep = base + QStringLiteral("/Braxel/Log/Vantiro/");
        QVERIFY(PrivateFiles::makeFolder(deep));
        for (const QString &level : {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Log"),
                                     QStringLiteral("/Braxel/Log/Vantiro")})
            QCOMPARE(FileModes::octal(base + level), QStringLiteral("700"));
        // The folder that was there keeps its mode; making it again changes nothing.
        QCOMPARE(FileModes::octal(base), FileModes::umaskFolder());
        QVERIFY(PrivateFiles::makeFolder(deep));
        QCOMPARE(FileModes::octal(base + QStringLiteral("/Braxel/Log/Vantiro")), QStringLiteral("700"));
        // An older start left the folder itself wider: it is narrowed, the ones above are not.
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/Braxel/Log"), QFile::Permissions(0x7750)));
        QVERIFY(QFile::setPermissions(base + QStringLiteral("/Braxel/Log/Vantiro"), QFile::Permissions(0x7775)));
        QVERIFY(PrivateFiles::makeFolder(deep));
        QCOMPARE(FileModes::octal(base + QStringLiteral("/Braxel/Log/Vantiro")), QStringLiteral("700"));
        QCOMPARE(FileModes::octal(base + QStringLiteral("/Braxel/Log")), QStringLiteral("750"));
        QCOMPARE(FileModes::octal(base), FileModes::umaskFolder());
        // A plain file in the way: no folder.
        QFile plain(base + QStringLiteral("/plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!PrivateFiles::makeFolder(plain.fileName() + QStringLiteral("/below")));
        QVERIFY(!PrivateFiles::makeFolder(QString()));
    }

    void narrowing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("after");
        QTest::newRow("ours, umask 002") << "ours" << 0775 << true << "700";
        QTest::newRow("ours, umask 022") << "ours" << 0755 << true << "700";
        QTest::newRow("ours, set-group-id") << "ours" << 02770 << true << "700";
        QTest::newRow("ours, owner's rights only") << "ours" << 0500 << true << "500";
        QTest::newRow("ours, private") << "ours" << 0700 << true << "700";
        QTest::newRow("a link to one of ours") << "link" << 0775 << false << "775";
        QTest::newRow("a link given with a closing slash") << "link/" << 0775 << false << "775";
        QTest::newRow("another user's") << "foreign" << 0775 << false << "775";
        QTest::newRow("a plain file") << "file" << 0664 << false << "664";
    }
    void narrowing()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(bool, result);
        QFETCH(QString, after);
        const QString base = umaskFolder();
        QString target = base + QStringLiteral("/target");
        if (kind == QLatin1String("file")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(target));
        }
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        if (kind == QLatin1String("foreign")) {
            if (!PlantedIpc::canActAsAnotherUser())
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(target).constData(), PlantedIpc::stranger(),
                            PlantedIpc::stranger()) == 0);
        }
        QString asked = target;
        if (kind.startsWith(QLatin1String("link"))) {
            asked = base + QStringLiteral("/link");
            QVERIFY(QFile::link(target, asked));
            asked += kind.mid(4);
        }
        QCOMPARE(PrivateFiles::narrowFolder(asked), result);
        QCOMPARE(FileModes::octal(target), after);
        QVERIFY(!PrivateFiles::narrowFolder(base + QStringLiteral("/missing")));
    }

    // A link on the way to a folder is followed only when nobody but the
    // user (or root) can have put it there: the folder holding it is ours
    // and nobody else may write it, and the link is ours. A link of ours in
    // a folder others may write (sticky or not) may have been moved there,
    // and another user's was put there while the folder was open: either
    // leads nowhere, nothing is made or narrowed where it points.
    void linksOnTheWay_data()
    {
        QTest::addColumn<int>("holderMode"); // of the folder the link stands in
        QTest::addColumn<bool>("strangers"); // the link is another user's
        QTest::addColumn<bool>("followed");
        QTest::newRow("ours, in a folder closed to others") << 0755 << false << true;
        QTest::newRow("ours, in a folder open to the group") << 0775 << false << false;
        QTest::newRow("ours, in a sticky folder open to all") << 01777 << false << false;
        QTest::newRow("another user's, in a folder closed to others") << 0755 << true << false;
        QTest::newRow("another user's, in a folder open to the group") << 0775 << true << false;
        QTest::newRow("another user's, in a sticky folder open to all") << 01777 << true << false;
    }
    void linksOnTheWay()
    {
        QFETCH(int, holderMode);
        QFETCH(bool, strangers);
        QFETCH(bool, followed);
        if (strangers && !PlantedIpc::canActAsAnotherUser())
            QSKIP("giving a link to another user needs root");
        const QString holder = umaskFolder();
        QVERIFY(::chmod(QFile::encodeName(holder).constData(), mode_t(holderMode)) == 0);
        // Where the link leads: folders of ours an older version left open.
        const QString target = umaskFolder();
        QVERIFY(QDir().mkdir(target + QStringLiteral("/old")));
        QFile log(target + QStringLiteral("/old/Vantiro-240101-001.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        const QString link = holder + QStringLiteral("/link");
        QVERIFY(QFile::link(target, link));
        if (strangers)
            QVERIFY(::lchown(QFile::encodeName(link).constData(), PlantedIpc::stranger(),
                             PlantedIpc::stranger()) == 0);
        const auto ourKind = [](const QString &entry) { return entry.startsWith(QLatin1String("Vantiro-")); };

        QCOMPARE(PrivateFiles::makeFolder(link + QStringLiteral("/new/deeper")), followed);
        QCOMPARE(QFileInfo::exists(target + QStringLiteral("/new/deeper")), followed);
        QCOMPARE(PrivateFiles::narrowFiles(link + QStringLiteral("/old"), ourKind), followed ? 1 : 0);
        QCOMPARE(FileModes::octal(log.fileName()), followed ? QStringLiteral("600") : FileModes::umaskFile());
        QCOMPARE(PrivateFiles::narrowFolder(link + QStringLiteral("/old")), followed);
        QCOMPARE(FileModes::octal(target + QStringLiteral("/old")),
                 followed ? QStringLiteral("700") : FileModes::umaskFolder());
        // A link at the folder's own name is never narrowed through, and
        // what it leads to is no private folder while others may change it.
        QVERIFY(!PrivateFiles::narrowFolder(link));
        QVERIFY(!PrivateFiles::makeFolder(link));
        QCOMPARE(FileModes::octal(target), FileModes::umaskFolder());
        // Once the user has made it private, it is one where the link is followed.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        QCOMPARE(PrivateFiles::makeFolder(link), followed);
    }

    // Files an older version wrote by the umask, in a folder of ours: only
    // plain files of ours of the program's kind are narrowed, and not one
    // that has another name too (a file shared elsewhere that someone linked
    // under a log name).
    void narrowingFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("after");
        QTest::newRow("a log of ours, umask 002") << "file"
                                                  << "Vantiro-240101-001.log" << 0664 << "600";
        QTest::newRow("a log of ours, umask 022") << "file"
                                                  << "Vantiro-240101-002.log" << 0644 << "600";
        QTest::newRow("owner's rights kept") << "file"
                                             << "Vantiro-240101-003.log" << 0474 << "400";
        QTest::newRow("private already") << "file"
                                         << "Vantiro-240101-004.log" << 0600 << "600";
        QTest::newRow("another kind") << "file"
                                      << "notes.txt" << 0664 << "664";
        QTest::newRow("a link of our kind") << "link"
                                            << "Vantiro-240101-005.log" << 0664 << "664";
        QTest::newRow("a folder of our kind") << "folder"
                                              << "Vantiro-240101-006.log" << 0775 << "775";
        QTest::newRow("another user's") << "foreign"
                                        << "Vantiro-240101-007.log" << 0664 << "664";
        QTest::newRow("one of ours with another name too") << "hard link"
                                                           << "Vantiro-240101-008.log" << 0664 << "664";
    }
    void narrowingFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(QString, after);
        const auto ourKind = [](const QString &entry) { return entry.startsWith(QLatin1String("Vantiro-")); };
        const QString base = umaskFolder();
        // What a link leads to lies elsewhere, with a name of our kind.
        const QString elsewhere = umaskFolder();
        QString target = base + QLatin1Char('/') + name;
        if (kind == QLatin1String("link") || kind == QLatin1String("hard link"))
            target = elsewhere + QLatin1Char('/') + name;
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(target));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, base + QLatin1Char('/') + name));
        if (kind == QLatin1String("hard link"))
            QVERIFY(::link(QFile::encodeName(target).constData(),
                           QFile::encodeName(base + QLatin1Char('/') + name).constData()) == 0);
        if (kind == QLatin1String("foreign")) {
            if (!PlantedIpc::canActAsAnotherUser())
                QSKIP("giving a file to another user needs root");
            QVERIFY(::chown(QFile::encodeName(target).constData(), PlantedIpc::stranger(),
                            PlantedIpc::stranger()) == 0);
        }
        const bool narrows = after != QString::number(mode, 8);
        QCOMPARE(PrivateFiles::narrowFiles(base, ourKind), narrows ? 1 : 0);
        QCOMPARE(FileModes::octal(target), after);
        // The folder itself is not the files' business.
        QCOMPARE(FileModes::octal(base), FileModes::umaskFolder());
        // Reached through a link, the folder's files are left alone.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(mode)) == 0);
        const QString linkedFolder = dir.filePath(QStringLiteral("linked%1").arg(serial));
        QVERIFY(QFile::link(base, linkedFolder));
        QCOMPARE(PrivateFiles::narrowFiles(linkedFolder, ourKind), 0);
        QCOMPARE(PrivateFiles::narrowFiles(linkedFolder + QLatin1Char('/'), ourKind), 0);
        QCOMPARE(FileModes::octal(target), QString::number(mode, 8));
        // Nothing there, nothing done.
        QCOMPARE(PrivateFiles::narrowFiles(base + QStringLiteral("/missing"), ourKind), 0);
    }

    // A log folder at a program's start. One of the user's, as an older
    // layout left it open to the group, is narrowed and kept: what stands
    // under a log name and is no plain file or folder goes (links put there
    // while others could, FIFOs), logs are narrowed, the old ones removed,
    // and nothing a link leads to is touched. A folder that is not private
    // afterwards (another user's, or one of ours open to others that a link
    // leads to) is left exactly as it is.
    void logFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::newRow("ours, left open by an older layout") << "open" << true;
        QTest::newRow("another user's") << "foreign" << false;
        QTest::newRow("a link of ours to a folder of ours open to the group") << "link to open" << false;
        QTest::newRow("a link of ours to a private folder of ours") << "link to private" << true;
    }
    void logFolders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        if (kind == QLatin1String("foreign") && !PlantedIpc::canActAsAnotherUser())
            QSKIP("giving a folder to another user needs root");
        const QDateTime now = QDateTime::currentDateTime();
        const QString base = umaskFolder();
        const QString elsewhere = umaskFolder();
        QString folder = base + QStringLiteral("/Vantiro");
        QVERIFY(QDir().mkdir(folder));
        const auto file = [](const QString &path, int ageDays) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("kept\n") == 5 && f.flush() &&
                   f.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime);
        };
        // What the links lead to: an old log of ours elsewhere.
        QVERIFY(file(elsewhere + QStringLiteral("/target.log"), 40));
        const QStringList links{"Vantiro-250101-001.log", "Vantiro-250102-001.log", "old-Vantiro-link.txt"};
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.log"), folder + '/' + links.at(0)));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/planted.txt"), folder + '/' + links.at(1)));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.log"), folder + '/' + links.at(2)));
        QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("/Vantiro-250103-001.log")).constData(), 0664) == 0);
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.log"), folder + QStringLiteral("/notes.lnk")));
        QVERIFY(QDir().mkdir(folder + QStringLiteral("/Vantiro-folder.log")));
        QVERIFY(file(folder + QStringLiteral("/Vantiro-240101-001.log"), 40));
        QVERIFY(file(folder + QStringLiteral("/Vantiro-250104-001.log"), 1));
        QVERIFY(file(folder + QStringLiteral("/old-Vantiro-notes.txt"), 40));
        QVERIFY(file(folder + QStringLiteral("/notes.txt"), 40));
        QString asked = folder;
        if (kind == QLatin1String("foreign")) {
            QVERIFY(::chown(QFile::encodeName(folder).constData(), PlantedIpc::stranger(),
                            PlantedIpc::stranger()) == 0);
        } else if (kind.startsWith(QLatin1String("link"))) {
            asked = base + QStringLiteral("/Linked");
            QVERIFY(QFile::link(folder, asked));
            // The link lies where nobody else may change it, so it is
            // followed; where it leads decides.
            QVERIFY(::chmod(QFile::encodeName(base).constData(), 0700) == 0);
            if (kind == QLatin1String("link to private"))
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        }
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const QString folderMode = FileModes::octal(folder);

        QStringList reports;
        const bool kept = PrivateFiles::keepLogFolder(
            asked + QLatin1Char('/'),
            [](const QString &name) {
                return name.startsWith(QLatin1String("Vantiro-")) && name.endsWith(QLatin1String(".log"));
            },
            [](const QString &name) { return name.contains(QLatin1String("Vantiro-")); }, 30, now,
            [&reports](const QString &text) { reports << text; });
        QCOMPARE(kept, usable);
        QCOMPARE(PrivateFiles::makeFolder(asked), usable);
        // Nothing outside the folder changed.
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files), QStringList{"target.log"});
        QCOMPARE(FileModes::octal(elsewhere + QStringLiteral("/target.log")), FileModes::umaskFile());
        QFile target(elsewhere + QStringLiteral("/target.log"));
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("kept\n"));
        if (!usable) {
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
            QCOMPARE(FileModes::octal(folder), folderMode);
            QCOMPARE(FileModes::octal(folder + QStringLiteral("/Vantiro-250104-001.log")), FileModes::umaskFile());
            QCOMPARE(reports, QStringList());
            return;
        }
        QCOMPARE(FileModes::octal(folder), QStringLiteral("700"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"Vantiro-250104-001.log", "Vantiro-folder.log", "notes.lnk", "notes.txt"}));
        QCOMPARE(FileModes::octal(folder + QStringLiteral("/Vantiro-250104-001.log")), QStringLiteral("600"));
        QCOMPARE(FileModes::octal(folder + QStringLiteral("/notes.txt")), FileModes::umaskFile());
        QCOMPARE(reports.size(), 1);
        for (const QString &name : links + QStringList{"Vantiro-250103-001.log"})
            QVERIFY2(reports.first().contains(name), qPrintable(reports.first()));
        QVERIFY2(reports.first().contains(QStringLiteral("a link to ") + elsewhere + QStringLiteral("/planted.txt")),
                 qPrintable(reports.first()));
        // Said once: a second start finds nothing to remove.
        QVERIFY(PrivateFiles::keepLogFolder(
            asked, [](const QString &name) { return name.startsWith(QLatin1String("Vantiro-")); },
            [](const QString &) { return false; }, 30, now, [&reports](const QString &text) { reports << text; }));
        QCOMPARE(reports.size(), 1);
    }

    // Thousands of entries under log names (planted while an older layout
    // left the folder open): links, which go, and hard links of a file of
    // ours shared elsewhere, which stay. Each kind is said in one report of
    // a few kilobytes, with the count, the first few names and targets cut
    // short, so that a start writes no line of megabytes to stderr and its
    // log; and every link is still removed.
    void manyPlantedEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("links") << "link"
                               << "removed what stood there under log names and was no plain file";
        QTest::newRow("hard links") << "hard link"
                                    << "not narrowed, as they have other names too (hard links)";
    }
    void manyPlantedEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        constexpr int Planted = 4000;
        const QString folder = umaskFolder() + QStringLiteral("/Vantiro");
        const QString elsewhere = umaskFolder();
        QVERIFY(QDir().mkdir(folder));
        // Where they lead: targets of every length a link may have, and a
        // file of ours the group may write.
        const QString shared = elsewhere + QStringLiteral("/shared.txt");
        QFile sharedFile(shared);
        QVERIFY(sharedFile.open(QIODevice::WriteOnly));
        sharedFile.close();
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0664) == 0);
        const QString longTarget = elsewhere + QLatin1Char('/') + QString(3900, QLatin1Char('t'));
        QStringList names;
        for (int i = 0; i < Planted; ++i) {
            names << QStringLiteral("Vantiro-250101-%1.log").arg(i, 4, 10, QLatin1Char('0'));
            const QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + names.last());
            if (kind == QLatin1String("link"))
                QVERIFY(::symlink(QFile::encodeName(i % 2 ? longTarget : shared).constData(),
                                  name.constData()) == 0);
            else
                QVERIFY(::link(QFile::encodeName(shared).constData(), name.constData()) == 0);
        }
        QFile log(folder + QStringLiteral("/Vantiro-250102-001.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();

        QStringList reports;
        QVERIFY(PrivateFiles::keepLogFolder(
            folder, [](const QString &name) { return name.startsWith(QLatin1String("Vantiro-")); },
            [](const QString &) { return false; }, 30, QDateTime::currentDateTime(),
            [&reports](const QString &text) { reports << text; }));
        QCOMPARE(reports.size(), 1);
        const QString report = reports.first();
        QVERIFY2(report.size() <= 8192,
                 qPrintable(QStringLiteral("%1 characters: %2...").arg(report.size()).arg(report.left(400))));
        QVERIFY2(report.contains(QStringLiteral(" ; %1, %2: ").arg(said).arg(Planted)),
                 qPrintable(report));
        // The first few by name, and how many more there were.
        int named = 0;
        for (const QString &name : qAsConst(names))
            named += report.contains(name) ? 1 : 0;
        QVERIFY2(named >= 1 && named <= 20, qPrintable(report));
        QVERIFY2(report.endsWith(QStringLiteral(" and %1 more").arg(Planted - named)), qPrintable(report));
        QVERIFY(!report.contains(longTarget));

        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(FileModes::octal(log.fileName()), QStringLiteral("600"));
        QCOMPARE(FileModes::octal(shared), QStringLiteral("664"));
        if (kind == QLatin1String("link")) {
            QCOMPARE(left, QStringList{"Vantiro-250102-001.log"});
            // Each named with where it led.
            QCOMPARE(report.count(QStringLiteral(" (a link to %1/").arg(elsewhere)), named);
        } else {
            QCOMPARE(left.size(), Planted + 1);
        }
    }

    // Names and link targets another user chose, as a report shows them: no
    // byte of theirs breaks a line or hides as a control, and what is shown
    // reads back one way only (a backslash of theirs is doubled).
    void printableNames_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a log name") << QByteArray("Vantiro-250101-001.log") << "Vantiro-250101-001.log";
        QTest::newRow("a line break") << QByteArray("his\nFATAL 12:00:00.000 Lumavex : FORGED")
                                      << "his\\nFATAL 12:00:00.000 Lumavex : FORGED";
        QTest::newRow("a backslash and n") << QByteArray("his\\nFATAL") << "his\\\\nFATAL";
        QTest::newRow("a backslash and x0a") << QByteArray("his\\x0a") << "his\\\\x0a";
        QTest::newRow("a carriage return") << QByteArray("a\rb") << "a\\x0db";
        QTest::newRow("a tab") << QByteArray("a\tb") << "a\\x09b";
        QTest::newRow("a terminal's escape") << QByteArray("\x1b[2J\x1b[31mred") << "\\x1b[2J\\x1b[31mred";
        QTest::newRow("DEL") << QByteArray("a\x7f") << "a\\x7f";
        QTest::newRow("letters of UTF-8") << QByteArray("\xc3\x9c"
                                                        "bersicht \xe7\x94\xbb\xe5\x83\x8f")
                                          << QString::fromUtf8("\xc3\x9c"
                                                               "bersicht \xe7\x94\xbb\xe5\x83\x8f");
        QTest::newRow("a picture sign")
            << QByteArray("\xf0\x9f\x93\xb7") << QString::fromUtf8("\xf0\x9f\x93\xb7");
        QTest::newRow("no UTF-8") << QByteArray("bad\xff") << "bad\\xff";
        QTest::newRow("a lone continuation byte") << QByteArray("\x80z") << "\\x80z";
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf";
        QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80";
        QTest::newRow("a sequence cut short") << QByteArray("a\xe6\x97") << "a\\xe6\\x97";
        QTest::newRow("C1 next line") << QByteArray("a\xc2\x85"
                                                    "FATAL")
                                      << "a\\xc2\\x85FATAL";
        QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8"
                                                      "FATAL")
                                        << "a\\xe2\\x80\\xa8FATAL";
        QTest::newRow("paragraph separator") << QByteArray("a\xe2\x80\xa9") << "a\\xe2\\x80\\xa9";
        QTest::newRow("right-to-left override") << QByteArray("\xe2\x80\xae"
                                                              "gpj.exe")
                                                << "\\xe2\\x80\\xaegpj.exe";
        // Cut to a bound, between two characters, saying how much of the
        // name is not shown; a path as long as the kernel takes stays whole.
        const int bound = HeldFolder::MaxPrintableBytes;
        QTest::newRow("as long as a path") << QByteArray(bound, 'a') << QString(bound, QLatin1Char('a'));
        QTest::newRow("a byte longer")
            << QByteArray(bound + 1, 'a') << QString(bound, QLatin1Char('a')) + "...[1 more bytes not shown]";
        QTest::newRow("its escape would pass the bound")
            << QByteArray(bound - 1, 'a') + "\n"
            << QString(bound - 1, QLatin1Char('a')) + "...[1 more bytes not shown]";
        QTest::newRow("a letter would pass the bound")
            << QByteArray(bound - 2, 'a') + "\xe7\x94\xbb"
            << QString(bound - 2, QLatin1Char('a')) + "...[3 more bytes not shown]";
        QTest::newRow("200000 controls")
            << QByteArray(200000, '\x01')
            << QStringLiteral("\\x01").repeated(bound / 4) +
                   QStringLiteral("...[%1 more bytes not shown]").arg(200000 - bound / 4);
    }
    void printableNames()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        COMPARE_LONG_TEXT(HeldFolder::printableName(raw), shown);
        // A name decoded already is shown the same, where it is UTF-8.
        if (QString::fromUtf8(raw).toUtf8() == raw)
            COMPARE_LONG_TEXT(HeldFolder::printableName(QString::fromUtf8(raw)), shown);
        // In a report's list too, however it is cut.
        const QString listed = HeldFolder::boundedList({QString::fromUtf8(raw), QStringLiteral("x")});
        QVERIFY2(!listed.contains(QLatin1Char('\n')) && !listed.contains(QLatin1Char('\r')) &&
                     !listed.contains(QChar(0x2028)) && !listed.contains(QChar(0x85)),
                 qPrintable(listed));
        // Not escaped twice (a name the list shows whole).
        const QString printable = HeldFolder::printableName(QString::fromUtf8(raw));
        if (printable.size() <= 300)
            QCOMPARE(listed.count(QLatin1Char('\\')), printable.count(QLatin1Char('\\')));
    }

    // A link under a log name whose name and target hold line breaks, left by
    // another user in an older open log folder: one report, on one line.
    void forgedNamesStayOnOneLine()
    {
        const QString folder = umaskFolder() + QStringLiteral("/Vantiro");
        QVERIFY(QDir().mkdir(folder));
        const QByteArray name = "Vantiro-\nFATAL 12:00:00.000 Vantiro : FORGED name.log";
        const QByteArray target = "/nowhere\nFATAL 12:00:00.000 Vantiro : FORGED target";
        const QByteArray at = QFile::encodeName(folder + QLatin1Char('/')) + name;
        QVERIFY(::symlink(target.constData(), at.constData()) == 0);
        QStringList reports;
        QVERIFY(PrivateFiles::keepLogFolder(
            folder, [](const QString &entry) { return entry.startsWith(QLatin1String("Vantiro-")); },
            [](const QString &) { return false; }, 30, QDateTime::currentDateTime(),
            [&reports](const QString &text) { reports << text; }));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(!reports.first().contains(QLatin1Char('\n')), qPrintable(reports.first()));
        QVERIFY2(reports.first().contains(QStringLiteral(
                     "Vantiro-\\nFATAL 12:00:00.000 Vantiro : FORGED name.log (a link to /nowhere\\nFATAL "
                     "12:00:00.000 Vantiro : FORGED target)")),
                 qPrintable(reports.first()));
    }

    // What another user left in an older open log folder, named with bytes
    // that are no UTF-8 (and a line break): his entries moved aside and a
    // link under a log name leading to such a name. The reports name each by
    // its bytes, where it stood and where it stands now, on one line; never
    // decoded into U+FFFD, which names nothing.
    void reportsNameBytesThatAreNoUtf8_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no UTF-8") << QByteArray("his\xff") << "his\\xff";
        QTest::newRow("two bytes of no UTF-8") << QByteArray("his\xfe\xff") << "his\\xfe\\xff";
        QTest::newRow("a line break and a sequence cut short")
            << QByteArray("his\nFATAL 12:00:00.000 Vantiro : FORGED \xe6\x97")
            << "his\\nFATAL 12:00:00.000 Vantiro : FORGED \\xe6\\x97";
    }
    void reportsNameBytesThatAreNoUtf8()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        if (!PlantedIpc::canActAsAnotherUser())
            QSKIP("giving an entry to another user needs root");
        const QString folder = umaskFolder() + QStringLiteral("/Vantiro");
        QVERIFY(QDir().mkdir(folder));
        const QByteArray native = QFile::encodeName(folder);
        // QTemporaryDir's removal decodes names and cannot remove these.
        const auto removeAll = qScopeGuard([&native]() {
            if (DIR *listing = ::opendir(native.constData())) {
                while (const dirent *entry = ::readdir(listing))
                    ::unlink((native + '/' + entry->d_name).constData());
                ::closedir(listing);
            }
        });
        const QByteArray his = native + '/' + raw;
        const int fd = ::open(his.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(::lchown(his.constData(), PlantedIpc::stranger(), PlantedIpc::stranger()) == 0);
        const QByteArray target = "/nowhere/" + raw;
        QVERIFY(::symlink(target.constData(), (native + "/Vantiro-250101-001.log").constData()) == 0);

        QStringList reports;
        QVERIFY(PrivateFiles::keepLogFolder(
            folder, [](const QString &entry) { return entry.startsWith(QLatin1String("Vantiro-")); },
            [](const QString &) { return false; }, 30, QDateTime::currentDateTime(),
            [&reports](const QString &text) { reports << text; }));
        QCOMPARE(reports.size(), 2);
        for (const QString &report : qAsConst(reports))
            QVERIFY2(!report.contains(QLatin1Char('\n')) &&
                         !report.contains(QChar(QChar::ReplacementCharacter)),
                     qPrintable(report));
        QVERIFY2(reports.first().endsWith(
                     QStringLiteral("1: Vantiro-250101-001.log (a link to /nowhere/%1)").arg(shown)),
                 qPrintable(reports.first()));
        const QRegularExpression moved(
            QStringLiteral("entries of other users moved aside, 1: %1 \\(uid %2\\) to "
                           "\\.moved-aside\\.[0-9a-f]{24}\\.%1$")
                .arg(QRegularExpression::escape(shown))
                .arg(PlantedIpc::stranger()));
        QVERIFY2(moved.match(reports.last()).hasMatch(), qPrintable(reports.last()));
    }
};

QTEST_GUILESS_MAIN(TstPrivateFiles)
#include "tst_privatefiles.moc"
