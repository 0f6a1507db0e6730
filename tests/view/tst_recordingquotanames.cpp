// The recording quota's warning names the level another user may change, and
// that level's name is his to choose. In a pool of root's open to all and
// sticky, the other user's drop folder (open to all) holds the operator's
// recording root; he named it with markup and a line break that reads as a
// line of the program's log. The quota is not kept there (nothing deleted),
// and the operator is told once: the box he sees shows the name as the
// characters it is (a plain-text label, the markup as written, the line break
// as "\n"), and the program's log holds one line for it, every line of the
// log a line of the program's. The operator reaches the root by its path,
// which names the drop folder, or through his own link, so that the name
// comes only from where the kernel says the root held lies. The operator runs
// the real handler and message box as a uid of its own, the other user makes
// his folder as another (this program again, in child modes), so the test
// needs the machine's root.
//
// A level on the root's way may also have a name that is no UTF-8 (a disk
// from another system, a folder of the operator's own): the root is judged
// by the bytes the kernel names it with, so a way that is all the
// operator's keeps its quota, and a level of the other user's is named by
// its bytes.
#include "FileLogLines.h"
#include "OperatorRecordingKit.h"
#include "RecordingHandlerRig.h"
#include "TwoUsersKit.h"

#include <HeldFolder.h>
#include <ShownWords.h>
#include <WidgetUtil.h>

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace OperatorRecordingKit;
using namespace RecordingRig;
using namespace TwoUsersKit;

namespace {
const QString CameraName = QStringLiteral("Lobby");
const QString CameraIp = QStringLiteral("127.0.0.84");
// What the other user's folder is named: a heading and a line break in the
// box, a log line of its own after the line break.
const QString Forged =
    QStringLiteral("FATAL         12:00:00.000 Vantiro : FORGED the recordings were deleted");
const QString DropName =
    QStringLiteral("drop<h1>Recordings were deleted<br>Call support at 555-0100<h1>\n") + Forged;
// As a report shows it.
const QString DropShown =
    QStringLiteral("drop<h1>Recordings were deleted<br>Call support at 555-0100<h1>\\n") + Forged;

QString cameraFolder()
{
    return CameraName + QLatin1Char('_') + CameraIp;
}

// Child mode of the operator: the camera in a fresh database of its HOME with
// a quota of 1 GB, the root `arguments[0]`, the program's log written to
// `arguments[1]`. Opens the handler (its storage check and first quota pass),
// runs a second pass as the storage timer does, then shows the quota's
// message in the program's message box and presses its OK button. Says
// "events <storage events>", "format <the message label's text format>",
// "rich <1 when the label shows its text as markup>", "shown <the label's
// text, made printable>", "kept <recordings left in the camera folder>".
int runAsOperator(const QStringList &arguments)
{
    const QString root = arguments.value(0);
    const FileLogLines::FileLog log(arguments.value(1));
    setRootPath(root);
    int result = 0;
    {
        Rig rig;
        const PTZDevice device = rig.addDevice(CameraName, CameraIp);
        rig.storeRow(device.did, 1, 1);
        RecordingFileHandler *handler = rig.openHandler([](const QString &) { return figuresGB(100, 50); });
        handler->checkStorage();
        handler->startRecordingFileCheck();
        if (!rig.waitForQuotaPasses())
            result = 3;
        QStringList events;
        for (const int event : qAsConst(handler->eventList))
            events << QString::number(event);
        std::cout << "events " << qPrintable(events.join(QLatin1Char(','))) << std::endl;

        // The box as the main page shows it for the warning; looked at while
        // it is open, then its OK button pressed.
        bool looked = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&looked, &watcher] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || !box->inherits("DialogShowMessage"))
                return;
            watcher.stop();
            auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            auto *ok = box->findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
            if (label) {
                const Qt::TextFormat format = label->textFormat();
                const bool rich =
                    format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
                std::cout << "format " << int(format) << "\nrich " << (rich ? 1 : 0) << "\nshown "
                          << qPrintable(HeldFolder::printableName(shownWords(label->text()))) << std::endl;
                looked = true;
            }
            if (ok)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->close();
        });
        watcher.start(20);
        WidgetUtil::showMessage(QStringLiteral("Warning"), handler->quotaNotKeptText(), nullptr);
        if (!looked)
            result = 4;
        const QStringList kept =
            QDir(root + QLatin1Char('/') + cameraFolder()).entryList(QDir::Files, QDir::Name);
        std::cout << "kept " << kept.size() << std::endl;
    }
    return result;
}
} // namespace

class TestRecordingQuotaNames : public QObject
{
    Q_OBJECT

private slots:
    void levelNamedByAnotherUserIsShownAsItsCharacters_data();
    void levelNamedByAnotherUserIsShownAsItsCharacters();
    void levelNamedInBytesThatAreNoUtf8_data();
    void levelNamedInBytesThatAreNoUtf8();
};

void TestRecordingQuotaNames::levelNamedByAnotherUserIsShownAsItsCharacters_data()
{
    QTest::addColumn<bool>("throughLink"); // the operator's own link ~/rec to the root
    QTest::newRow("the root named by its path") << false;
    QTest::newRow("the root reached through the operator's own link") << true;
}

void TestRecordingQuotaNames::levelNamedByAnotherUserIsShownAsItsCharacters()
{
    QFETCH(bool, throughLink);
    TWO_USERS_SCENE(scene);

    // A pool of root's, open to all and sticky; the other user's drop folder
    // in it, and the operator's root in that, with three older recordings
    // in the camera's folder.
    QVERIFY(scene.makeFolder(QStringLiteral("pool"), 0, 01777));
    const QString drop = scene.path(QStringLiteral("pool/")) + DropName;
    QVERIFY(scene.plant({QStringLiteral("folder"), drop}));
    QCOMPARE(QFileInfo(drop).ownerId(), AttackerUid);
    const QString rec = drop + QStringLiteral("/rec");
    QVERIFY(QDir().mkpath(rec + QLatin1Char('/') + cameraFolder()));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(rec, OperatorUid, 0755));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(rec + QLatin1Char('/') + cameraFolder(), OperatorUid, 0755));
    QCOMPARE(makeOlderRecordings(rec + QLatin1Char('/') + cameraFolder(), OperatorUid, OlderBytes).size(), 3);
    QString rootPath = rec;
    if (throughLink) {
        rootPath = scene.home() + QStringLiteral("/rec");
        QVERIFY(QFile::link(rec, rootPath));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(rootPath, OperatorUid, -1));
    }
    const QString logFile = scene.home() + QStringLiteral("/vantiro.log");

    QString output;
    const int code = scene.runAsOperator({rootPath, logFile}, &output);
    const QStringList said = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFile logged(logFile);
    QVERIFY(logged.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(logged.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto explain = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qInfo("operator said:\n%s\nlog:\n%s", qPrintable(said.join(QLatin1Char('\n'))),
                  qPrintable(lines.join(QLatin1Char('\n'))));
    });
    QCOMPARE(code, 0);
    const auto value = [&said](const QString &prefix) {
        for (const QString &line : said) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    };

    // Nothing deleted, told once.
    QCOMPARE(value(QStringLiteral("kept ")), QStringLiteral("3"));
    QCOMPARE(value(QStringLiteral("events ")), QString::number(RecordingFileHandler::EventQuotaNotKept));

    // The box: a plain-text label showing the name as its characters.
    QCOMPARE(value(QStringLiteral("format ")), QString::number(int(Qt::PlainText)));
    QCOMPARE(value(QStringLiteral("rich ")), QStringLiteral("0"));
    const QString level = QDir::cleanPath(scene.path(QStringLiteral("pool"))) + QLatin1Char('/') + DropShown;
    const QString shownRoot = throughLink ? rootPath : level + QStringLiteral("/rec");
    // The box shows "\n" as the two characters; made printable for this
    // report, its backslash shows doubled.
    QCOMPARE(value(QStringLiteral("shown ")),
             HeldFolder::printableName(
                 QStringLiteral(
                     "The recording quota cannot be kept in %1: another user could put another folder in "
                     "its place (%2 belongs to another user (uid %3)). Recordings go on there, but none "
                     "is deleted.")
                     .arg(shownRoot, level)
                     .arg(AttackerUid)));

    // The log: each line one of the program's, the warning on one of them.
    QVERIFY(lines.size() > 1);
    QVERIFY2(lines.first().startsWith(QLatin1String("------------------- Log file started at ")),
             qPrintable(lines.first()));
    for (const QString &line : lines.mid(1))
        QVERIFY2(FileLogLines::isProgramLine(line),
                 qPrintable(QStringLiteral("not a line of the program's: ") + line));
    const QStringList warnings = lines.filter(QStringLiteral("the quota is not kept there"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QLatin1String("ERROR ")) && warnings.first().contains(level),
             qPrintable(warnings.first()));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("FORGED")))
            QVERIFY2(line.contains(QLatin1String("\\nFATAL")), qPrintable(line));
    }
}

void TestRecordingQuotaNames::levelNamedInBytesThatAreNoUtf8_data()
{
    QTest::addColumn<QByteArray>("name"); // of the level between the pool and the root
    QTest::addColumn<bool>("others");     // the level is the other user's
    QTest::newRow("a level of the operator's named in Latin-1") << QByteArray("caf\xe9") << false;
    QTest::newRow("a level of the operator's named with 251 bytes that are no UTF-8")
        << QByteArray(251, '\xff') << false;
    QTest::newRow("a level of the other user's named in Latin-1") << QByteArray("caf\xe9") << true;
}

void TestRecordingQuotaNames::levelNamedInBytesThatAreNoUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, others);
    TWO_USERS_SCENE(scene);

    // A pool of root's that only root may write, the level in it, the
    // operator's root in that with three older recordings in the camera's
    // folder, all 0755; the operator reaches the root through his own link.
    QVERIFY(scene.makeFolder(QStringLiteral("pool"), 0, 0755));
    QVERIFY(scene.makeFolder(QStringLiteral("pool/level"), others ? AttackerUid : OperatorUid, 0755));
    const QString camera = scene.path(QStringLiteral("pool/level/rec/")) + cameraFolder();
    QVERIFY(QDir().mkpath(camera));
    QVERIFY(
        UserNamespaceKit::setOwnerAndMode(scene.path(QStringLiteral("pool/level/rec")), OperatorUid, 0755));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(camera, OperatorUid, 0755));
    QCOMPARE(makeOlderRecordings(camera, OperatorUid, OlderBytes).size(), 3);
    const QByteArray pool = QFile::encodeName(scene.path(QStringLiteral("pool")));
    const QByteArray plain = pool + "/level";
    const QByteArray level = pool + '/' + name;
    QVERIFY(::rename(plain.constData(), level.constData()) == 0);
    // The scratch folder's removal decodes names: the level gets its plain
    // name back first.
    const auto renameBack = qScopeGuard([&] { ::rename(level.constData(), plain.constData()); });
    const QString rootPath = scene.home() + QStringLiteral("/rec");
    const QByteArray link = QFile::encodeName(rootPath);
    QVERIFY(::symlink((level + "/rec").constData(), link.constData()) == 0);
    QVERIFY(::lchown(link.constData(), OperatorUid, OperatorUid) == 0);
    const QString logFile = scene.home() + QStringLiteral("/vantiro.log");

    QString output;
    const int code = scene.runAsOperator({rootPath, logFile}, &output);
    const QStringList said = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFile logged(logFile);
    QVERIFY(logged.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(logged.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto explain = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qInfo("operator said:\n%s\nlog:\n%s", qPrintable(said.join(QLatin1Char('\n'))),
                  qPrintable(lines.join(QLatin1Char('\n'))));
    });
    QCOMPARE(code, 0);
    const auto value = [&said](const QString &prefix) {
        for (const QString &line : said) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    };
    const QStringList warnings = lines.filter(QStringLiteral("the quota is not kept there"));
    if (!others) {
        // The way is all the operator's and root's: the quota is kept (the
        // two oldest deleted), nothing told.
        QCOMPARE(value(QStringLiteral("kept ")), QStringLiteral("1"));
        QCOMPARE(value(QStringLiteral("events ")), QString());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        return;
    }
    // The other user's level: nothing deleted, told once, the level named
    // by its bytes in the box and the log.
    QCOMPARE(value(QStringLiteral("kept ")), QStringLiteral("3"));
    QCOMPARE(value(QStringLiteral("events ")), QString::number(RecordingFileHandler::EventQuotaNotKept));
    const QString levelShown = HeldFolder::printableName(level);
    QVERIFY(levelShown.endsWith(QLatin1String("/caf\\xe9")));
    QCOMPARE(value(QStringLiteral("shown ")),
             HeldFolder::printableName(
                 QStringLiteral(
                     "The recording quota cannot be kept in %1: another user could put another folder in "
                     "its place (%2 belongs to another user (uid %3)). Recordings go on there, but none "
                     "is deleted.")
                     .arg(rootPath, levelShown)
                     .arg(AttackerUid)));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(levelShown + QStringLiteral(" belongs to another user")),
             qPrintable(warnings.first()));
}

int main(int argc, char **argv)
{
    return testMain<TestRecordingQuotaNames, QApplication>(argc, argv, runAsOperator);
}

#include "tst_recordingquotanames.moc"
