// A list or editor of schedules or notification rules taken down while it is
// shown and a field in it has the keyboard focus (the program closing, the
// operator logged out under it): the field reports its leaving as the window
// is hidden on its way out, and the dialog, half gone by then, must not
// handle it. Offscreen, in both layouts, the focus brought there by keys.
#include "LookCatalogue.h"

#include <TargetEditorDialog.h>
#include <TargetListDialog.h>
#include <ViewTestKit.h>

#include <QApplication>
#include <QPointer>
#include <QtTest>

using LookCatalogue::Shown;

class TstWindowTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }

    void goneWithTheFocusInAField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("presses"); // Space on each, in turn
        QTest::addColumn<QString>("field");
        QTest::newRow("schedule editor, a time") << "scheduleEditor" << QStringList{"checkBox_OnTime"}
                                                 << "spinBox_OnTime_HR";
        QTest::newRow("schedule editor, the filter") << "scheduleEditor" << QStringList() << "lineEditFilter";
        QTest::newRow("schedule list, the filter") << "scheduleList" << QStringList() << "lineEditFilter";
        QTest::newRow("rule list, the filter") << "ruleList" << QStringList() << "lineEditFilter";
    }
    void goneWithTheFocusInAField()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, presses);
        QFETCH(QString, field);
        QPointer<QWidget> window;
        {
            Shown shown(name);
            QVERIFY(shown.widget());
            QWidget *top = shown.top();
            top->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(top, 10000));
            auto tabTo = [top](const QString &control) {
                for (int i = 0; i < 120; ++i) {
                    const QWidget *focus = QApplication::focusWidget();
                    if (focus && focus->objectName() == control)
                        return true;
                    QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
                }
                return false;
            };
            for (const QString &control : presses) {
                QVERIFY2(tabTo(control), qPrintable(control));
                QTest::keyClick(top->windowHandle(), Qt::Key_Space);
            }
            QVERIFY2(tabTo(field), qPrintable(field));
            // Something typed, so that leaving the field has news to tell.
            QTest::keyClick(top->windowHandle(), Qt::Key_1);
            window = top;
            QVERIFY(qobject_cast<TargetEditorDialog *>(top) || qobject_cast<TargetListDialog *>(top));
            QVERIFY(top->isVisible() && QApplication::focusWidget()->objectName() == field);
        }
        // Taken down whole, and the program goes on.
        QVERIFY(window.isNull());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstWindowTeardown test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowteardown.moc"
