// The layout a start of the program chooses: the stored one always wins; with
// none stored, the 1080 layout only where its main page fits the available
// area of the screen, and nothing is stored until the operator chooses. The
// screen sizes are given to the choice in place of the offscreen screen's
// (800 x 600, itself a screen too small for the 1080 layout).
#include "LoginTestKit.h"

#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <MainPageResources.h>
#include <StartLayout.h>

#include <QFile>
#include <QSettings>
#include <QXmlStreamReader>
#include <QtTest>

class TstStartLayout : public QObject
{
    Q_OBJECT

    QScopedPointer<Vantiro> window;

    static bool layoutStored()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        return settings.contains(QStringLiteral("Setting/Resolution"));
    }
    static void clearSettings()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
    }
    void openWindow()
    {
        window.reset(new Vantiro);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    }
    // The size the main page's form is drawn for at the current layout.
    static QSize mainPageFormSize()
    {
        MainPageResources::ensure();
        QFile file(AppUiLoader::formPath(QStringLiteral("DialogMainPage")));
        if (!file.open(QIODevice::ReadOnly))
            return QSize();
        // The form's own geometry is its first rectangle.
        QXmlStreamReader xml(&file);
        int width = -1;
        int height = -1;
        while (!xml.atEnd() && (width < 0 || height < 0)) {
            if (!xml.readNextStartElement())
                continue;
            if (xml.name() == QLatin1String("width"))
                width = xml.readElementText().toInt();
            else if (xml.name() == QLatin1String("height"))
                height = xml.readElementText().toInt();
        }
        return QSize(width, height);
    }

private slots:
    void initTestCase() { prepareLoginTests(); }
    void init()
    {
        clearSettings();
        LoginDb::reset();
        Util::writeSettingInt("GoogleAnalytics", "NeedShowHintDlg", 0);
    }
    void cleanup()
    {
        window.reset();
        appLogClosed = false;
        LoginDb::close();
        StartLayout::setAvailableAreaOverride(QSize(1920, 1040));
        appResolution = 1080;
    }

    void chosenLayout_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QSize>("loginMinimum");
        const QSize login1080(478, 639);
        const QSize login720(289, 384);
        QTest::newRow("1920x1080, none stored") << 0 << QSize(1920, 1040) << 1080 << login1080;
        QTest::newRow("1920x1080 without a panel, none stored") << 0 << QSize(1920, 1080) << 1080 << login1080;
        QTest::newRow("1366x768, none stored") << 0 << QSize(1366, 728) << 720 << login720;
        QTest::newRow("1280x720, none stored") << 0 << QSize(1280, 680) << 720 << login720;
        QTest::newRow("1280x720 without a panel, none stored") << 0 << QSize(1280, 720) << 720 << login720;
        QTest::newRow("1280x1024, none stored") << 0 << QSize(1280, 984) << 720 << login720;
        QTest::newRow("1080 stored on 1280x720") << 1080 << QSize(1280, 680) << 1080 << login1080;
        QTest::newRow("720 stored on 1920x1080") << 720 << QSize(1920, 1040) << 720 << login720;
    }
    void chosenLayout()
    {
        QFETCH(int, stored);
        QFETCH(QSize, area);
        QFETCH(int, layout);
        QFETCH(QSize, loginMinimum);
        StartLayout::setAvailableAreaOverride(area);
        if (stored)
            Util::writeSettingInt("Setting", "Resolution", stored);
        appResolution = layout == 1080 ? 720 : 1080; // the other one, left by an earlier window
        openWindow();
        QCOMPARE(appResolution, layout);
        QCOMPARE(window->minimumSize(), loginMinimum);
        // Chosen, not stored: a later start on another screen chooses again.
        QCOMPARE(layoutStored(), stored != 0);
        if (stored)
            QCOMPARE(Util::readSettingInt("Setting", "Resolution", 0), stored);
    }

    // The offscreen screen of the tests is 800 x 600: a real screen that
    // cannot hold the 1080 layout.
    void smallScreenGetsTheSmallLayout()
    {
        StartLayout::setAvailableAreaOverride(QSize());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().width() < 1280);
        openWindow();
        QCOMPARE(appResolution, 720);
        QCOMPARE(window->minimumSize(), QSize(289, 384));
        QVERIFY(!layoutStored());
    }

    // The area the choice asks for is the one the main page's 1080 form is
    // drawn for; the 720 form fits a 1280 x 720 screen with a panel.
    void mainPageFormsFitTheChoice()
    {
        appResolution = 1080;
        const QSize form1080 = mainPageFormSize();
        QCOMPARE(form1080, StartLayout::mainWindowAt1080());
        QCOMPARE(StartLayout::forArea(form1080), 1080);
        QCOMPARE(StartLayout::forArea(form1080 - QSize(1, 0)), 720);
        QCOMPARE(StartLayout::forArea(form1080 - QSize(0, 1)), 720);
        appResolution = 720;
        const QSize form720 = mainPageFormSize();
        QVERIFY2(form720.isValid() && form720.width() <= 1280 && form720.height() <= 680,
                 qPrintable(QString("%1x%2").arg(form720.width()).arg(form720.height())));
    }
};

QTEST_MAIN(TstStartLayout)
#include "tst_startlayout.moc"
