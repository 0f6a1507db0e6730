#include "TestLogCapture.h"

#include <AppGlobals.h>
#include <FormChild.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

// The look-up of a loaded form's widgets that every dialog shares: what a
// present, a missing and a wrongly typed widget give, what is logged, and the
// layout's sizes.
class TestFormChild : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The owner is the root of the object tree, so deleting it in cleanup() deletes the form,
        // the field, the label and the layout, and the QPointers to them become null.
        owner.reset(new QWidget);
        form = new QWidget(owner.data());
        present = new QLineEdit(form);
        present->setObjectName(QStringLiteral("lineEditName"));
        auto *label = new QLabel(form);
        label->setObjectName(QStringLiteral("labelOnly"));
        // Giving the form to the constructor installs this as the form's layout, which is what
        // layouts() compares the look-up with.
        auto *layout = new QVBoxLayout(form);
        layout->setObjectName(QStringLiteral("verticalLayout"));
        capture.reset(new TestLogCapture);
    }
    void cleanup()
    {
        capture.reset();
        owner.reset();
        // The resolution is a global that layoutValue() changes; without this the 720 row would
        // carry over into whatever runs next.
        appResolution = 1080;
    }

    void lookUp_data()
    {
        QTest::addColumn<bool>("withForm");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("standIn");
        QTest::addColumn<bool>("found");

        auto row = [](const char *tag, bool withForm, const char *name, bool standIn, bool found) {
            QTest::newRow(tag) << withForm << QString::fromLatin1(name) << standIn << found;
        };
        row("present, null when missing", true, "lineEditName", false, true);
        row("present, stand-in when missing", true, "lineEditName", true, true);
        row("absent, null", true, "lineEditOther", false, false);
        row("absent, stand-in", true, "lineEditOther", true, false);
        // A widget of that name but another type is not the one asked for.
        row("other type, null", true, "labelOnly", false, false);
        row("other type, stand-in", true, "labelOnly", true, false);
        row("no form, null", false, "lineEditName", false, false);
        row("no form, stand-in", false, "lineEditName", true, false);
    }
    void lookUp()
    {
        QFETCH(bool, withForm);
        QFETCH(QString, name);
        QFETCH(bool, standIn);
        QFETCH(bool, found);

        FormChild children(withForm ? form.data() : nullptr, owner.data(),
                           QStringLiteral("TestDialog::TestDialog ; no widget %1"),
                           standIn ? FormChild::Missing::StandIn : FormChild::Missing::Null);
        const int before = owner->findChildren<QLineEdit *>().size();
        QLineEdit *widget = children.get<QLineEdit>(name);

        if (found) {
            QCOMPARE(widget, present.data());
            QVERIFY(children.missingNames().isEmpty());
            QVERIFY(!capture->contains(QStringLiteral("TestDialog::TestDialog")));
            return;
        }
        QCOMPARE(children.missingNames(), QStringList{name});
        const QString line = QStringLiteral("TestDialog::TestDialog ; no widget ") + name;
        // A FormChild built without a level logs with 2 in front, while logLevelAndOrder() passes
        // 1 and expects 1. The check polls for up to ten seconds, so a line that arrives after
        // get() has returned still counts.
        QTRY_COMPARE_WITH_TIMEOUT(capture->count(QStringLiteral("2 ") + line), 1, 10000);
        if (!standIn) {
            QVERIFY(!widget);
            QCOMPARE(owner->findChildren<QLineEdit *>().size(), before);
            return;
        }
        // An empty hidden widget of the type and name, owned by the dialog.
        QVERIFY(widget);
        QVERIFY(widget != present.data());
        QCOMPARE(widget->parent(), owner.data());
        QCOMPARE(widget->objectName(), name);
        QVERIFY(widget->isHidden());
        QVERIFY(widget->text().isEmpty());
        QCOMPARE(owner->findChildren<QLineEdit *>().size(), before + 1);
    }

    // A present widget is asked for between two missing ones, so the list must hold just the
    // missing names, in the order of the calls.
    void logLevelAndOrder()
    {
        FormChild children(form, owner.data(), QStringLiteral("TestView::build ; form has no [%1]"),
                           FormChild::Missing::StandIn, 1);
        children.get<QLabel>("first");
        children.get<QLineEdit>("lineEditName");
        children.get<QLabel>(QStringLiteral("second"));
        QCOMPARE(children.missingNames(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QTRY_COMPARE_WITH_TIMEOUT(capture->count(QStringLiteral("1 TestView::build ; form has no [first]")), 1,
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(capture->count(QStringLiteral("1 TestView::build ; form has no [second]")), 1,
                                  10000);
    }

    void layouts()
    {
        FormChild children(form, owner.data(), QStringLiteral("TestDialog ; no widget %1"),
                           FormChild::Missing::StandIn);
        QCOMPARE(children.layout<QVBoxLayout>("verticalLayout"), form->layout());
        // Layouts are never stood in for, and a missing one is logged only when asked.
        QVERIFY(!children.layout<QHBoxLayout>("verticalLayout"));
        // The look-up before this one passed no message; this one does, and only its name ends up
        // in the missing list.
        QVERIFY(!children.layout<QVBoxLayout>("verticalLayout_9", QStringLiteral("TestDialog ; no layout %1")));
        QCOMPARE(children.missingNames(), QStringList{QStringLiteral("verticalLayout_9")});
        QTRY_COMPARE_WITH_TIMEOUT(capture->count(QStringLiteral("2 TestDialog ; no layout verticalLayout_9")), 1,
                                  10000);
        // Both the widget and the layout message contain this text, so a line from the earlier
        // silent look-up would make the count 2.
        QCOMPARE(capture->count(QStringLiteral("TestDialog ; no")), 1);
    }

    void layoutValue_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("expected");
        QTest::newRow("1080 lines") << 1080 << 34;
        QTest::newRow("720 lines") << 720 << 22;
    }
    void layoutValue()
    {
        QFETCH(int, resolution);
        QFETCH(int, expected);
        appResolution = resolution;
        // The first argument is the size for 1080 lines and the second for 720, so (34, 22) gives
        // 34 or 22.
        QCOMPARE(FormChild::layoutValue(34, 22), expected);
    }

private:
    QScopedPointer<QWidget> owner;
    QPointer<QWidget> form;
    QPointer<QLineEdit> present;
    QScopedPointer<TestLogCapture> capture;
};

QTEST_MAIN(TestFormChild)
#include "tst_formchild.moc"
