// When the log library has no room left for the module "Lumavex", every line of
// Lumavex is dropped (a program of its own: the module table cannot be emptied).
#include "TestLogCapture.h"
#include "Util.h"

#include <Scribora.h>

#include <QtTest>

class TstLumavexLogRefused : public QObject
{
    Q_OBJECT

private slots:
    void refusedModuleDropsEveryLine()
    {
        TestLogCapture logs;
        Scribora *scribora = Scribora::getSysScribora();
        for (int i = scribora->getRegisteredModules().size(); i < Scribora::MaxModules; ++i)
            QVERIFY(scribora->registerLoggedModule(QStringLiteral("filler%1").arg(i)) >= 0);
        logs.clear();

        Util::writeLog(2, QStringLiteral("never written"));
        Util::writeLog(4, QStringLiteral("never written"));
        QCOMPARE(logs.count(QStringLiteral("never written")), 0);
        QVERIFY(!scribora->getRegisteredModules().contains(QStringLiteral("Lumavex")));
        // The library said why, once, under its own module.
        QCOMPARE(logs.count(QStringLiteral("\"Lumavex\" cannot be registered")), 1);
    }
};

QTEST_GUILESS_MAIN(TstLumavexLogRefused)
#include "tst_lumavexlogrefused.moc"
