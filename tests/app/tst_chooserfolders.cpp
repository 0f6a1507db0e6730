// Where each file chooser opens: where its own kind of file was last chosen
// (recordings in the recording root, device lists where the last export or
// import went, firmware where the last firmware file was), else the program's
// folder, and never in the folder another chooser left behind. Before every
// row the snapshot folder is chosen once, as Setup -> System does, so Qt's
// memory of the last folder points there. The program's real choosers are
// opened from their buttons and answered as an operator would.
#include "LookCatalogue.h"
#include "TreePaths.h"

#include <DeviceListTransfer.h>
#include <DialogMultiFirmwareUpdate.h>
#include <DialogRecordingFile.h>
#include <DialogTestKit.h>
#include <FileChooser.h>
#include <StackedWidgetSetup.h>
#include <Util.h>
#include <ViewTestKit.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Answers the program's choosers in turn: each one's starting folder is
// noted, then it is accepted with the next path of the script, or cancelled
// when the script is used up.
class ChooserScript : public QObject
{
public:
    explicit ChooserScript(QStringList answers = {}) : answers(std::move(answers))
    {
        connect(&timer, &QTimer::timeout, this, &ChooserScript::poll);
        timer.start(5);
    }
    QStringList starts; // the folder each chooser opened in
    QStringList captions;

private:
    void poll()
    {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible() || chooser == answered)
            return;
        answered = chooser;
        starts << QDir(chooser->directory()).absolutePath();
        captions << chooser->windowTitle();
        if (answers.isEmpty()) {
            chooser->reject();
            return;
        }
        // Typed into the name field, as an operator may.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            chooser->reject();
            return;
        }
        name->setText(answers.takeFirst());
        QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
    }
    QStringList answers;
    QTimer timer;
    QPointer<QFileDialog> answered;
};

} // namespace

class TstChooserFolders : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    LookCatalogue::Rig rig;
    std::unique_ptr<StackedWidgetSetup> page;

    QString folder(const QString &name) const
    {
        if (name == QLatin1String("program"))
            return QDir(FileChooser::programFolder()).absolutePath();
        return work.filePath(name);
    }

    // The snapshot folder chosen as the system page chooses it.
    void chooseSnapshotFolder()
    {
        ChooserScript script({folder("snapshots")});
        QCOMPARE(FileChooser::existingFolder(nullptr, StackedWidgetSetup::tr("Snapshot Folder"),
                                             folder("snapshots")),
                 folder("snapshots"));
    }

    // One export or import through the setup page's own choosers.
    void exportTo(const QString &target)
    {
        DialogTestKit::MessageBoxes boxes;
        ChooserScript script({target});
        DeviceListTransfer::of(page.get())->exportDevice();
        QVERIFY(boxes.waitForCount(1));
    }
    void importFrom(const QString &file)
    {
        // An empty list: refused with a box, then the chooser again (cancelled).
        DialogTestKit::MessageBoxes boxes;
        ChooserScript script({file});
        QVERIFY(!DeviceListTransfer::of(page.get())->importDevice());
        QCOMPARE(script.starts.size(), 2);
    }
    // The firmware dialog's chooser (manual mode): its starting folder, after
    // choosing answer there when given.
    QString firmwareStart(const QString &answer = QString())
    {
        // Without a download server the dialog says so in a box first.
        DialogTestKit::MessageBoxes boxes;
        DialogMultiFirmwareUpdate dialog(rig.devices);
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonManualUpdate"))->click();
        ChooserScript script(answer.isEmpty() ? QStringList() : QStringList{answer});
        dialog.findChild<QToolButton *>(QStringLiteral("toolButtonSelectManualFirmware"))->click();
        return script.starts.value(0);
    }
    QString recordingStart()
    {
        DialogRecordingFile dialog;
        ChooserScript script;
        dialog.findChild<QToolButton *>(QStringLiteral("toolButtonFolder"))->click();
        return script.starts.value(0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        for (const char *name : {"snapshots", "recordings", "exports", "imports", "firmware"})
            QVERIFY(QDir().mkpath(folder(QLatin1String(name))));
        QFile empty(folder("imports") + QStringLiteral("/empty.csv"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QFile firmware(folder("firmware") + QStringLiteral("/camera.dat"));
        QVERIFY(firmware.open(QIODevice::WriteOnly) && firmware.write("not an archive") > 0);
        QVERIFY(rig.open());
    }
    void cleanupTestCase()
    {
        page.reset();
        rig.close();
    }
    void init()
    {
        Util::writeSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString());
        page = std::make_unique<StackedWidgetSetup>(nullptr);
        chooseSnapshotFolder();
    }
    void cleanup() { page.reset(); }

    // The rows run in order: the firmware chooser remembers its folder for
    // the whole run, as the program does from one dialog to the next.
    void startFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        QTest::newRow("snapshot") << "snapshot"
                                  << ""
                                  << "snapshots";
        QTest::newRow("recording, no root yet") << "recording"
                                                << ""
                                                << "program";
        QTest::newRow("recording, root stored") << "recording"
                                                << "root"
                                                << "recordings";
        QTest::newRow("export, first") << "export"
                                       << ""
                                       << "program";
        QTest::newRow("import, first") << "import"
                                       << ""
                                       << "program";
        QTest::newRow("export after an export") << "export"
                                                << "export"
                                                << "exports";
        QTest::newRow("import after an export") << "import"
                                                << "export"
                                                << "exports";
        QTest::newRow("import after an import") << "import"
                                                << "export,import"
                                                << "imports";
        QTest::newRow("export after an import") << "export"
                                                << "import"
                                                << "imports";
        QTest::newRow("firmware, first") << "firmware"
                                         << ""
                                         << "program";
        QTest::newRow("firmware, next dialog") << "firmware"
                                               << "firmware"
                                               << "firmware";
    }
    void startFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        for (const QString &step : before.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("root"))
                Util::writeSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"),
                                         folder("recordings"));
            else if (step == QLatin1String("export"))
                exportTo(folder("exports"));
            else if (step == QLatin1String("import"))
                importFrom(folder("imports") + QStringLiteral("/empty.csv"));
            else if (step == QLatin1String("firmware"))
                QCOMPARE(firmwareStart(folder("firmware") + QStringLiteral("/camera.dat")),
                         folder("program"));
            if (QTest::currentTestFailed())
                return;
        }
        QString start;
        if (kind == QLatin1String("snapshot")) {
            ChooserScript script;
            FileChooser::existingFolder(nullptr, QStringLiteral("Snapshot Folder"), folder("snapshots"));
            start = script.starts.value(0);
        } else if (kind == QLatin1String("recording")) {
            start = recordingStart();
        } else if (kind == QLatin1String("export")) {
            ChooserScript script;
            DeviceListTransfer::of(page.get())->exportDevice();
            start = script.starts.value(0);
        } else if (kind == QLatin1String("import")) {
            ChooserScript script;
            QVERIFY(!DeviceListTransfer::of(page.get())->importDevice());
            start = script.starts.value(0);
        } else if (kind == QLatin1String("firmware")) {
            start = firmwareStart();
        }
        QCOMPARE(start, folder(expected));
    }

    // A folder that does not exist (a removed recording root) opens the
    // program's folder, not Qt's last one.
    void missingFolderGivesTheProgramFolder()
    {
        ChooserScript script;
        FileChooser::openFile(nullptr, QStringLiteral("Import Device"), folder("gone"), QString());
        QCOMPARE(script.starts, QStringList{folder("program")});
        QCOMPARE(FileChooser::startFolder({QString(), folder("gone"), folder("exports")}), folder("exports"));
    }

    // The firmware chooser asks for a file, and says so in every language.
    void firmwareChooserNamesAFile()
    {
        QTranslator translator;
        QVERIFY(translator.load(VANTIRO_QM_DIR + QStringLiteral("/Vantiro_en_US.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        DialogTestKit::MessageBoxes boxes;
        DialogMultiFirmwareUpdate dialog(rig.devices);
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonManualUpdate"))->click();
        ChooserScript script;
        dialog.findChild<QToolButton *>(QStringLiteral("toolButtonSelectManualFirmware"))->click();
        QCOMPARE(script.captions, QStringList{QStringLiteral("Firmware File")});
        QCoreApplication::removeTranslator(&translator);
        for (const char *locale : {"zh_TW", "ko_KR"}) {
            QTranslator other;
            QVERIFY(other.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(QLatin1String(locale))));
            const QString caption = other.translate("DialogMultiFirmwareUpdate", "Firmware Folder");
            // "file", not "folder".
            QVERIFY2(caption.contains(QString::fromUtf8(qstrcmp(locale, "zh_TW") == 0 ? "檔案" : "파일")),
                     qPrintable(caption));
        }
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstChooserFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chooserfolders.moc"
