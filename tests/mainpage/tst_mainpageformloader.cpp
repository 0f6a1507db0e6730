// The main page's form loader on a small form of its own: the form's widgets
// are handed out by name and type, and each one the form lacks gets a hidden
// stand-in of its type that is logged once and listed.
#include <MainPageFormLoader.h>
#include <TestLogCapture.h>

#include <AppGlobals.h>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TstMainPageFormLoader : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

    // The levels of the lines that hold `part`.
    QList<int> levelsOf(const QString &part) const
    {
        QList<int> levels;
        for (const TestLogCapture::Line &line : capture.lines()) {
            if (line.text.contains(part))
                levels << line.level;
        }
        return levels;
    }

private slots:
    void initTestCase() { appResolution = 1080; }

    void cleanup() { MainPageFormLoader::setFormName(QString()); }

    void formWidgetsByNameAndType()
    {
        MainPageFormLoader::setFormName("FormLoaderProbe");
        QWidget page;
        MainPageFormLoader loader;
        loader.load(&page);
        QVERIFY(loader.isLoaded());
        QLabel *label = loader.widget<QLabel>("label");
        QCOMPARE(label->text(), QString("probe"));
        QVERIFY(page.isAncestorOf(label));
        // The form spells the camera page with a capital.
        QWidget *cameraPage = loader.widget<QWidget>("cameraPage", "CameraPage");
        QCOMPARE(cameraPage->objectName(), QString("CameraPage"));
        QVERIFY(cameraPage->parentWidget() != &page);
        QVERIFY(loader.missingWidgets().isEmpty());
    }

    void lackingWidgetGetsAHiddenStandIn_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("name");
        QTest::newRow("absent from the form") << "FormLoaderProbe"
                                              << "btnRecord";
        // A widget of another type does not count as the one asked for.
        QTest::newRow("label is no button") << "FormLoaderProbe"
                                            << "label";
        QTest::newRow("form not loaded") << "NoSuchFormLoaderProbe"
                                         << "btnAbout";
    }

    void lackingWidgetGetsAHiddenStandIn()
    {
        QFETCH(QString, form);
        QFETCH(QString, name);
        MainPageFormLoader::setFormName(form);
        QWidget page;
        MainPageFormLoader loader;
        loader.load(&page);
        QCOMPARE(loader.isLoaded(), form == "FormLoaderProbe");
        const QByteArray latin = name.toLatin1();
        QPushButton *button = loader.widget<QPushButton>(latin.constData());
        QVERIFY(button);
        QCOMPARE(button->objectName(), name);
        QCOMPARE(button->parentWidget(), &page);
        // It stays out of sight when the page is shown.
        page.show();
        QVERIFY(button->isHidden());
        QVERIFY(!button->isVisible());
        QCOMPARE(loader.missingWidgets(), QStringList{name});
        QTRY_COMPARE(levelsOf(QString("DialogMainPage::initForm ; form widget [%1] missing").arg(name)),
                     QList<int>{2});
        if (form != "FormLoaderProbe")
            QTRY_COMPARE(levelsOf(QString("DialogMainPage::initForm ; form [%1] not loaded").arg(form)),
                         QList<int>{2});
        // The form's own widgets are still handed out.
        if (loader.isLoaded())
            QVERIFY(loader.widget<QPushButton>("btnAbout")->isVisible());
        QCOMPARE(loader.missingWidgets().size(), 1);
    }

    void missingNamesInTheOrderAsked()
    {
        MainPageFormLoader::setFormName("FormLoaderProbe");
        QWidget page;
        MainPageFormLoader loader;
        loader.load(&page);
        loader.widget<QLabel>("labelPreset");
        loader.widget<QLabel>("label");
        loader.widget<QPushButton>("btnHome");
        QCOMPARE(loader.missingWidgets(), QStringList({"labelPreset", "btnHome"}));
    }
};

QTEST_MAIN(TstMainPageFormLoader)
#include "tst_mainpageformloader.moc"
