// The look of the main page's camera, device setup and management pages and of
// the live view's sixteen layout, offscreen in both layouts with the program's
// dark theme installed as the log-in window installs it: every label's and
// table header section's text fits its place in the font it is drawn with, and
// every widget uses the application font (the dialogs: tst_look).
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <ViewTestKit.h>

#include <QApplication>
#include <QtTest>

using LookCatalogue::Shown;

class TstLookPages : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY2(LookCatalogue::useProgramFont(), qPrintable(LookChecks::appFamily())); }

    void everyPage_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : LookCatalogue::pageNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyPage()
    {
        QFETCH(QString, name);
        Shown shown(name);
        QVERIFY(shown.widget());
        const QString problems = LookChecks::windowProblems(shown.widget());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookpages.moc"
