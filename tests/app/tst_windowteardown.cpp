// Every window taken down while it is shown and a field in it has the keyboard
// focus (the program closing, the operator logged out under it): the field
// reports its leaving as the window is hidden on its way out, and the window,
// half gone by then, must not handle it (a crash, or undefined behaviour that
// the sanitized build reports). Offscreen, the focus brought there by keys:
// each field of each window of the catalogue, and the schedule and rule
// editors' fields that a choice enables first, in both layouts.
#include "LookCatalogue.h"

#include <TargetEditorDialog.h>
#include <TargetListDialog.h>
#include <ViewTestKit.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <functional>

using LookCatalogue::Shown;

namespace {

// The fields of the window an operator types into, in the order of the
// widget tree: line edits (not those inside a spin or combo box), spin boxes
// and editable combo boxes that are shown, enabled and reached by Tab.
QList<QWidget *> fieldsOf(QWidget *top)
{
    QList<QWidget *> fields;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (widget->window() != top || !widget->isVisible() || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget *parent = widget->parentWidget();
        const bool inner = qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent);
        const auto *combo = qobject_cast<QComboBox *>(widget);
        if ((qobject_cast<QLineEdit *>(widget) && !inner) || qobject_cast<QAbstractSpinBox *>(widget)
            || (combo && combo->isEditable()))
            fields << widget;
    }
    return fields;
}

// A field's name in a row: its object name, or its class.
QString fieldName(const QWidget *field)
{
    return field->objectName().isEmpty() ? QLatin1String(field->metaObject()->className()) : field->objectName();
}

// Presses Tab in the window until the widget has the focus (or a focus proxy
// of it does); false when a whole round never reached it.
bool tabTo(QWidget *top, const std::function<bool()> &reached)
{
    for (int i = 0; i < 400; ++i) {
        if (reached())
            return true;
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
    }
    return reached();
}

} // namespace

class TstWindowTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }

    // Each field of each window: the dialogs first, the pages and the other
    // windows in a second part. A window is built once to list its fields
    // and once more for each of them.
    void dialogsGoneWithTheFocusInEachField_data() { addFieldRows(LookCatalogue::names()); }
    void dialogsGoneWithTheFocusInEachField() { goneWithTheFocusIn(); }
    void othersGoneWithTheFocusInEachField_data()
    {
        addFieldRows(LookCatalogue::pageNames() + LookCatalogue::otherNames());
    }
    void othersGoneWithTheFocusInEachField() { goneWithTheFocusIn(); }

    void goneWithTheFocusInAField_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("presses"); // Space on each, in turn
        QTest::addColumn<QString>("field");
        for (int resolution : LookCatalogue::Layouts) {
            const QByteArray at = QByteArray::number(resolution) + ": ";
            QTest::newRow(at + "schedule editor, a time")
                << resolution << "scheduleEditor" << QStringList{"checkBox_OnTime"} << "spinBox_OnTime_HR";
            QTest::newRow(at + "schedule editor, the filter")
                << resolution << "scheduleEditor" << QStringList() << "lineEditFilter";
            QTest::newRow(at + "schedule list, the filter")
                << resolution << "scheduleList" << QStringList() << "lineEditFilter";
            QTest::newRow(at + "rule list, the filter") << resolution << "ruleList" << QStringList() << "lineEditFilter";
        }
    }
    void goneWithTheFocusInAField()
    {
        QFETCH(int, resolution);
        QFETCH(QString, name);
        QFETCH(QStringList, presses);
        QFETCH(QString, field);
        QPointer<QWidget> window;
        {
            Shown shown(name, resolution);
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

private:
    // A row per field of each named window, at the 1080 layout: what happens
    // at a window's end does not depend on its layout.
    static void addFieldRows(const QStringList &names)
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        for (const QString &name : names) {
            Shown shown(name, 1080);
            QVERIFY2(shown.widget(), qPrintable(name));
            const QList<QWidget *> fields = fieldsOf(shown.top());
            for (int i = 0; i < fields.size(); ++i)
                QTest::addRow("%s #%d: %s", qPrintable(name), i, qPrintable(fieldName(fields.at(i)))) << name << i;
        }
    }

    static void goneWithTheFocusIn()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QPointer<QWidget> window;
        {
            Shown shown(name, 1080);
            QVERIFY(shown.widget());
            QWidget *top = shown.top();
            top->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(top, 10000));
            const QList<QWidget *> fields = fieldsOf(top);
            QVERIFY(index < fields.size());
            QPointer<QWidget> field = fields.at(index);
            QVERIFY2(tabTo(top, [&field] { return field && field->hasFocus(); }), "Tab never reached the field");
            // Something typed, so that leaving the field has news to tell.
            QTest::keyClick(top->windowHandle(), Qt::Key_1);
            QVERIFY(field && field->hasFocus() && top->isVisible());
            window = top;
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
