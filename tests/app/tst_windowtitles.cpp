// Every window and dialog an operator can open names itself in its title bar:
// a window manager draws the title, and a blank one says nothing. Each window
// is built as the program builds it (the look catalogue's windows and the
// other dialogs), with no translation (the English source texts), in Chinese
// (Taiwan) and in Korean: the title is the window's own name, or the
// program's, and in the two languages it is translated.
#include "LookCatalogue.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <DarkTheme.h>
#include <ViewTestKit.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QTranslator>
#include <QtTest>

using LookCatalogue::Rig;
using LookCatalogue::Window;

namespace {

const QString Program = QStringLiteral("Vantiro");

struct Expected
{
    const char *name;
    const char *title; // the English title; the program's name needs no translation
};

// The window's catalogue name and its English title.
const Expected Windows[] = {
    {"login", "Vantiro"},
    {"emailSetting", "E-Mail Setting"},
    {"forgotPassword", "Forgot Password"},
    {"about", "About"},
    {"deviceAdd", "Add Device"},
    {"deviceEdit", "Edit Device"},
    {"autoSearch", "Auto Search"},
    {"fileChooser", "Export Device"},
    {"exportDone", "Vantiro"},
    {"question", "Vantiro"},
    {"ipConflict", "IP conflict"},
    {"scheduleList", "Scheduling"},
    {"scheduleEditor", "Device Control Schedule"},
    {"cruiseSetting", "Cruise Setting"},
    {"cruiseManagement", "Cruise Management"},
    {"recordingFile", "Recording"},
    {"ruleList", "System Notifications"},
    {"ruleEditorAll", "Add Device to be Notified"},
    {"ruleMail", "E-Mail Settings"},
    {"userAdd", "Add User"},
    {"userEdit", "Edit User"},
    {"groupList", "Group List"},
    {"groupEdit", "Edit Group"},
    {"groupDevices", "Add existing device"},
    {"sortDevices", "Sort Device"},
    {"factoryReset", "Factory Reset"},
    {"firmwareUpdate", "Firmware Update"},
    {"import", "Import"},
    {"importConfiguration", "Import Configuration"},
    {"importProcessing", "Import"},
    {"controllerSetting", "Camera Controller Setting"},
    {"micSetting", "Mic Setting"},
    {"micRecording", "Audio recording and sending"},
    {"webLogin", "Login"},
    {"snapshot", "Vantiro"},
    {"cameraPage", "Vantiro"},
};

// Han characters for Chinese, Hangul syllables for Korean.
bool inScript(const QString &text, const QString &locale)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (locale == QLatin1String("zh_TW") && u >= 0x4E00 && u <= 0x9FFF)
            return true;
        if (locale == QLatin1String("ko_KR") && u >= 0xAC00 && u <= 0xD7A3)
            return true;
    }
    return false;
}

} // namespace

class TstWindowTitles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }
    void cleanupTestCase()
    {
        if (rigOpen)
            rig.close();
        rigOpen = false;
    }

    // The English source texts, at both layouts (each has forms of its own).
    void titles_data()
    {
        addColumns();
        for (const Expected &window : Windows) {
            for (int layout : LookCatalogue::Layouts)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(window.name)).arg(layout)))
                    << QString::fromLatin1(window.name) << QString::fromUtf8(window.title) << QString()
                    << layout;
        }
    }
    void titles() { checkTitle(); }

    // Chinese (Taiwan) at 720, Korean at 1080.
    void translatedTitles_data()
    {
        addColumns();
        for (const char *locale : {"zh_TW", "ko_KR"}) {
            const int layout = qstrcmp(locale, "zh_TW") == 0 ? 720 : 1080;
            for (const Expected &window : Windows)
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2").arg(QLatin1String(locale), QLatin1String(window.name))))
                    << QString::fromLatin1(window.name) << QString::fromUtf8(window.title)
                    << QString::fromLatin1(locale) << layout;
        }
    }
    void translatedTitles() { checkTitle(); }

    // What a window shows when it has no name of its own, and headings with
    // line breaks or markup.
    void titleOfAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("name") << "Auto Search"
                              << "Auto Search";
        QTest::newRow("empty") << "" << Program;
        QTest::newRow("one blank") << " " << Program;
        QTest::newRow("two lines") << "Add\nDevice"
                                   << "Add Device";
    }
    void titleOfAName()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(WindowTitle::of(name), title);
    }

    void titleOfAHeading()
    {
        QWidget window;
        QLabel rich(QStringLiteral("<b>Firmware</b> Update"));
        WindowTitle::set(&window, &rich);
        QCOMPARE(window.windowTitle(), QStringLiteral("Firmware Update"));
        QLabel plain(QStringLiteral("<b>x</b>"));
        plain.setTextFormat(Qt::PlainText);
        WindowTitle::set(&window, &plain);
        QCOMPARE(window.windowTitle(), QStringLiteral("<b>x</b>"));
        WindowTitle::set(&window, static_cast<const QLabel *>(nullptr));
        QCOMPARE(window.windowTitle(), Program);
    }

private:
    static void addColumns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("locale"); // empty: the source texts
        QTest::addColumn<int>("layout");
    }

    // Builds the row's window and reads its title.
    void checkTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, english);
        QFETCH(QString, locale);
        QFETCH(int, layout);
        QTranslator translator;
        if (!locale.isEmpty()) {
            const QString qm = (VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale);
            QVERIFY2(translator.load(qm), qPrintable(qm));
            QVERIFY(QCoreApplication::installTranslator(&translator));
        }
        appResolution = layout;
        DarkTheme::install();
        // One data model for the rows that read it; the log-in window and the
        // main page open their own.
        if (LookCatalogue::needsModel(name) != rigOpen) {
            if (rigOpen)
                rig.close();
            else
                QVERIFY(rig.open());
            rigOpen = !rigOpen;
        }
        Window window = LookCatalogue::build(name, rig);
        QVERIFY2(window.widget, qPrintable(name));
        QWidget *shown = window.above ? window.above : window.widget;
        QVERIFY(shown->isWindow());
        const QString title = shown->windowTitle();
        if (locale.isEmpty()) {
            QCOMPARE(title, english);
        } else {
            QVERIFY2(!title.trimmed().isEmpty(), qPrintable(name));
            if (english == Program)
                QCOMPARE(title, Program);
            else
                QVERIFY2(inScript(title, locale), qPrintable(title));
        }
        // The window below an editor names itself too.
        if (window.above)
            QVERIFY(!window.widget->windowTitle().trimmed().isEmpty());
        window = Window();
        appLogClosed = false;
        appResolution = 1080;
    }

    Rig rig;
    bool rigOpen = false;
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstWindowTitles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowtitles.moc"
