// The focus shows on every control of a form loaded as the program loads its
// own, not only on buttons: Tab onto a drop-list, a slider, a table, a list or
// read-only text draws the white edge over it, and Tab on takes it away; a
// field that takes typing shows its caret and no edge; a drop-list's open
// list gets none. On a check box or radio button the edge runs round the box
// and its text, not along the empty room a margin or a stretched layout
// leaves beside them. Arrow keys move round a group of radio buttons however
// it is laid out, and Tab enters one on its chosen button. Offscreen, driven
// by keys as an operator drives it.
#include "WidgetTestHelpers.h"

#include <AppUiLoader.h>
#include <FocusMarkFrame.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Controls styled as the program styles its own, each a Tab stop: a field,
// a drop-list, a slider, a table, a list, read-only text, a spin box, an
// editable drop-list; a radio button with a margin on its left, as the
// firmware dialog's second one.
const char *const ControlsFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ControlsForm</class>
 <widget class="QWidget" name="ControlsForm">
  <property name="styleSheet"><string>QWidget{background-color:#1a1a1a;color:#ffffff;}</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditName"/></item>
   <item><widget class="QComboBox" name="comboBoxType">
    <property name="styleSheet"><string>QComboBox{background-color:#313131;border:1px solid #565656;color:#ffffff;}</string></property>
    <item><property name="text"><string>Admin</string></property></item>
    <item><property name="text"><string>User</string></property></item>
   </widget></item>
   <item><widget class="QSlider" name="volumeSlider">
    <property name="orientation"><enum>Qt::Horizontal</enum></property>
   </widget></item>
   <item><widget class="QTableWidget" name="tableWidgetGroup">
    <property name="minimumSize"><size><width>0</width><height>60</height></size></property>
    <property name="rowCount"><number>2</number></property>
    <property name="columnCount"><number>2</number></property>
   </widget></item>
   <item><widget class="QListWidget" name="listWidgetDevices">
    <property name="minimumSize"><size><width>0</width><height>60</height></size></property>
    <item><property name="text"><string>Lobby</string></property></item>
   </widget></item>
   <item><widget class="QLineEdit" name="lineEditPath">
    <property name="readOnly"><bool>true</bool></property>
    <property name="text"><string>/srv/firmware</string></property>
   </widget></item>
   <item><widget class="QSpinBox" name="spinBoxHour"/></item>
   <item><widget class="QComboBox" name="comboBoxTyped">
    <property name="editable"><bool>true</bool></property>
   </widget></item>
   <item><widget class="QWidget" name="widgetRadios">
    <layout class="QHBoxLayout" name="layoutRadios">
     <item><widget class="QRadioButton" name="radioButtonAuto">
      <property name="text"><string>Auto update</string></property>
      <property name="checked"><bool>true</bool></property>
     </widget></item>
     <item><widget class="QRadioButton" name="radioButtonManual">
      <property name="styleSheet"><string>QRadioButton{color:white;margin-left:50px;}</string></property>
      <property name="text"><string>Choose FW file manually</string></property>
     </widget></item>
    </layout>
   </widget></item>
   <item><widget class="QCheckBox" name="checkBoxWide">
    <property name="text"><string>Every day</string></property>
   </widget></item>
  </layout>
 </widget>
</ui>
)";

// Three radio buttons in a column, and three in a button group whose
// buttons lie in two rows of different parents.
const char *const GroupsFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>GroupsForm</class>
 <widget class="QWidget" name="GroupsForm">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QWidget" name="widgetColumn">
    <layout class="QVBoxLayout" name="layoutColumn">
     <item><widget class="QRadioButton" name="radioAll"><property name="text"><string>All</string></property>
      <property name="checked"><bool>true</bool></property></widget></item>
     <item><widget class="QRadioButton" name="radioGroup"><property name="text"><string>Group</string></property></widget></item>
     <item><widget class="QRadioButton" name="radioDevice"><property name="text"><string>Device</string></property></widget></item>
    </layout>
   </widget></item>
   <item><widget class="QWidget" name="widgetFirstRow">
    <layout class="QHBoxLayout" name="layoutFirstRow">
     <item><widget class="QRadioButton" name="radioIp"><property name="text"><string>IP</string></property></widget></item>
     <item><widget class="QRadioButton" name="radioHost"><property name="text"><string>Host name</string></property></widget></item>
    </layout>
   </widget></item>
   <item><widget class="QWidget" name="widgetSecondRow">
    <layout class="QHBoxLayout" name="layoutSecondRow">
     <item><widget class="QRadioButton" name="radioNdi"><property name="text"><string>NDI</string></property></widget></item>
    </layout>
   </widget></item>
  </layout>
 </widget>
</ui>
)";

// A dialog holding a form loaded as the program loads its forms, shown.
struct Shown
{
    explicit Shown(const char *text)
    {
        QBuffer ui;
        ui.setData(text);
        if (ui.open(QIODevice::ReadOnly)) {
            AppUiLoader loader;
            form = loader.loadTranslated(&ui, &dialog);
        }
        auto *layout = new QVBoxLayout(&dialog);
        if (form)
            layout->addWidget(form);
        dialog.resize(520, 640);
    }
    bool show()
    {
        dialog.show();
        return form && QTest::qWaitForWindowActive(&dialog, 10000);
    }
    template<class T> T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }
    void key(Qt::Key key) { QTest::keyClick(dialog.windowHandle(), key); }
    // Tab by key until the widget has the focus (a round and a half at most).
    bool tabTo(QWidget *widget)
    {
        for (int i = 0; i < 30 && QApplication::focusWidget() != widget; ++i)
            key(Qt::Key_Tab);
        return QApplication::focusWidget() == widget;
    }
    QDialog dialog;
    QWidget *form = nullptr;
};

// The part of the window over the widget's area, as the window shows it.
QImage picture(QWidget *widget, const QRect &area)
{
    QWidget *window = widget->window();
    return window->grab(QRect(widget->mapTo(window, area.topLeft()), area.size()))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// The middle of each edge of the picture is white: a mark's line runs there.
bool edgesWhite(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    if (w < 3 || h < 3)
        return false;
    for (const QPoint &point : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        if (image.pixelColor(point) != QColor(Qt::white))
            return false;
    return true;
}

int whitePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == QColor(Qt::white);
    return count;
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The form's radio buttons of those names (null for a missing one), put in
// a button group of their own when asked.
QList<QAbstractButton *> radioGroup(Shown &shown, const QStringList &names, bool buttonGroup)
{
    QList<QAbstractButton *> buttons;
    for (const QString &name : names)
        buttons << shown.child<QAbstractButton>(qPrintable(name));
    if (buttonGroup && !buttons.contains(nullptr)) {
        auto *together = new QButtonGroup(&shown.dialog);
        for (QAbstractButton *button : qAsConst(buttons))
            together->addButton(button);
    }
    return buttons;
}

} // namespace

class TestFocusMarkControls : public QObject
{
    Q_OBJECT

private slots:
    void controlsShowTheMark_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("drop-list") << QStringLiteral("comboBoxType");
        QTest::newRow("slider") << QStringLiteral("volumeSlider");
        QTest::newRow("table") << QStringLiteral("tableWidgetGroup");
        QTest::newRow("list") << QStringLiteral("listWidgetDevices");
        QTest::newRow("read-only text") << QStringLiteral("lineEditPath");
    }
    // Tab onto the control draws the edge round it; Tab on takes it away and
    // the control draws as before.
    void controlsShowTheMark()
    {
        QFETCH(QString, control);
        Shown shown(ControlsFormUi);
        QVERIFY(shown.show());
        auto *target = shown.child<QWidget>(qPrintable(control));
        QVERIFY(target);
        const QImage before = picture(target, target->rect());
        QVERIFY(!edgesWhite(before));
        QVERIFY(shown.tabTo(target));
        QTRY_VERIFY(edgesWhite(picture(target, target->rect())));
        QCOMPARE(WidgetTest::shownChildren<FocusMarkFrame>(target, Qt::FindDirectChildrenOnly), 1);
        shown.key(Qt::Key_Tab);
        QTRY_VERIFY(focused() != target);
        QTRY_VERIFY(!edgesWhite(picture(target, target->rect())));
        QCOMPARE(WidgetTest::shownChildren<FocusMarkFrame>(target), 0);
        QCOMPARE(picture(target, target->rect()), before);
    }

    void typingFieldsShowTheirCaret_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("field") << QStringLiteral("lineEditName");
        QTest::newRow("spin box") << QStringLiteral("spinBoxHour");
        QTest::newRow("editable drop-list") << QStringLiteral("comboBoxTyped");
    }
    // A field that takes typing shows the focus by its caret: no edge over it.
    void typingFieldsShowTheirCaret()
    {
        QFETCH(QString, field);
        Shown shown(ControlsFormUi);
        QVERIFY(shown.show());
        auto *target = shown.child<QWidget>(qPrintable(field));
        QVERIFY(target);
        QVERIFY(shown.tabTo(target->focusProxy() ? target->focusProxy() : target) || target->hasFocus());
        QVERIFY(target->hasFocus());
        QCOMPARE(WidgetTest::shownChildren<FocusMarkFrame>(&shown.dialog), 0);
    }

    // The open list of a drop-list is a window of its own that shows its
    // chosen row; the mark stays off it and comes back on the drop-list as
    // the list closes.
    void openListGetsNoMark()
    {
        Shown shown(ControlsFormUi);
        QVERIFY(shown.show());
        auto *combo = shown.child<QComboBox>("comboBoxType");
        QVERIFY(shown.tabTo(combo));
        QTRY_COMPARE(WidgetTest::shownChildren<FocusMarkFrame>(combo, Qt::FindDirectChildrenOnly), 1);
        QTest::keyClick(combo, Qt::Key_F4);
        QTRY_VERIFY(combo->view()->isVisible());
        QTRY_VERIFY(combo->view()->hasFocus());
        QCOMPARE(WidgetTest::shownChildren<FocusMarkFrame>(combo->view()), 0);
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());
        QTRY_VERIFY(combo->hasFocus());
        QTRY_COMPARE(WidgetTest::shownChildren<FocusMarkFrame>(combo, Qt::FindDirectChildrenOnly), 1);
    }

    void markHugsBoxAndText_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("radio button with a margin") << QStringLiteral("radioButtonManual");
        QTest::newRow("check box in a wide layout") << QStringLiteral("checkBoxWide");
    }
    // On a check box or radio button the edge runs round its box and text:
    // it begins at the box, not at the widget's left edge 50 pixels before
    // it, and ends after the text, not at the far end of a stretched row.
    void markHugsBoxAndText()
    {
        QFETCH(QString, button);
        Shown shown(ControlsFormUi);
        QVERIFY(shown.show());
        auto *target = shown.child<QAbstractButton>(qPrintable(button));
        QVERIFY(target);
        // Tab stops at the chosen radio button of a group; Down goes on to
        // the next one.
        if (target->objectName() == QLatin1String("radioButtonManual")) {
            QVERIFY(shown.tabTo(shown.child<QWidget>("radioButtonAuto")));
            shown.key(Qt::Key_Down);
        }
        QVERIFY(shown.tabTo(target));
        FocusMarkFrame *frame = nullptr;
        QTRY_VERIFY((frame = target->findChild<FocusMarkFrame *>()) != nullptr);
        const QRect area = frame->geometry();
        QTRY_VERIFY(edgesWhite(picture(target, area)));
        // The text lies inside the edge.
        const int textWidth = target->fontMetrics().horizontalAdvance(target->text());
        QVERIFY2(area.width() > textWidth, qPrintable(QString::number(area.width())));
        // Nothing white in the empty room beside it.
        const QImage whole = picture(target, target->rect());
        if (area.left() > 4)
            QCOMPARE(whitePixels(whole, QRect(0, 0, area.left() - 2, whole.height())), 0);
        if (area.right() < whole.width() - 5)
            QCOMPARE(whitePixels(whole, QRect(area.right() + 3, 0, whole.width() - area.right() - 3,
                                             whole.height())),
                     0);
        QVERIFY(area.left() > 4 || area.right() < whole.width() - 5);
    }

    void arrowsMoveRoundTheGroup_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("group"); // in reading order
        QTest::addColumn<bool>("buttonGroup");
        QTest::newRow("a row of two") << "controls" << QStringList{"radioButtonAuto", "radioButtonManual"}
                                      << false;
        QTest::newRow("a column of three") << "groups" << QStringList{"radioAll", "radioGroup", "radioDevice"}
                                           << false;
        QTest::newRow("a button group in two rows")
            << "groups" << QStringList{"radioIp", "radioHost", "radioNdi"} << true;
    }
    // Down and Right choose the next button in reading order, Up and Left the
    // one before, round the group; the focus never leaves it.
    void arrowsMoveRoundTheGroup()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, group);
        QFETCH(bool, buttonGroup);
        Shown shown(form == QLatin1String("controls") ? ControlsFormUi : GroupsFormUi);
        const QList<QAbstractButton *> buttons = radioGroup(shown, group, buttonGroup);
        QVERIFY(!buttons.contains(nullptr));
        if (buttonGroup)
            buttons.first()->setChecked(true);
        QVERIFY(shown.show());
        QVERIFY(shown.tabTo(buttons.first()));
        const int count = buttons.size();
        const struct
        {
            Qt::Key key;
            int step;
        } arrows[] = {{Qt::Key_Down, 1}, {Qt::Key_Right, 1}, {Qt::Key_Up, -1}, {Qt::Key_Left, -1}};
        for (const auto &arrow : arrows) {
            // Round the whole group and back to where it began.
            int at = 0;
            for (int i = 0; i < count; ++i) {
                shown.key(arrow.key);
                at = (at + arrow.step + count) % count;
                QCOMPARE(focused(), static_cast<QWidget *>(buttons.at(at)));
                QVERIFY(buttons.at(at)->isChecked());
            }
            QCOMPARE(at, 0);
        }
    }

    void tabEntersGroupOnChecked_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("group"); // in reading order
        QTest::addColumn<int>("checked");
        QTest::addColumn<bool>("buttonGroup");
        QTest::newRow("the second of a row")
            << "controls" << QStringList{"radioButtonAuto", "radioButtonManual"} << 1 << false;
        QTest::newRow("the last of a column")
            << "groups" << QStringList{"radioAll", "radioGroup", "radioDevice"} << 2 << false;
        QTest::newRow("the middle of a button group in two rows")
            << "groups" << QStringList{"radioIp", "radioHost", "radioNdi"} << 1 << true;
    }
    // Tab and Shift+Tab enter a group of radio buttons on its chosen button,
    // never on another (where Space would change the choice), also after the
    // choice was changed by the program while the group kept a stop.
    void tabEntersGroupOnChecked()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, group);
        QFETCH(int, checked);
        QFETCH(bool, buttonGroup);
        Shown shown(form == QLatin1String("controls") ? ControlsFormUi : GroupsFormUi);
        const QList<QAbstractButton *> buttons = radioGroup(shown, group, buttonGroup);
        QVERIFY(!buttons.contains(nullptr));
        // As a dialog shows a stored choice.
        buttons.at(checked)->setChecked(true);
        QVERIFY(shown.show());
        // The group's buttons Tab (or Shift+Tab) stops on, round the window.
        auto stopsInGroup = [&shown, &buttons](Qt::KeyboardModifiers modifiers) {
            QList<QAbstractButton *> stops;
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(shown.dialog.windowHandle(), Qt::Key_Tab, modifiers);
                auto *now = qobject_cast<QAbstractButton *>(focused());
                if (buttons.contains(now) && !stops.contains(now))
                    stops << now;
            }
            return stops;
        };
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            QCOMPARE(stopsInGroup(modifiers), QList<QAbstractButton *>{buttons.at(checked)});
            QVERIFY(buttons.at(checked)->isChecked());
        }
        // The program chooses another (a record loaded) after the focus was
        // in the group.
        const int other = (checked + 1) % buttons.size();
        buttons.at(other)->setChecked(true);
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
            QCOMPARE(stopsInGroup(modifiers), QList<QAbstractButton *>{buttons.at(other)});
        // Space on the stop keeps the choice.
        QVERIFY(shown.tabTo(buttons.at(other)));
        shown.key(Qt::Key_Space);
        QVERIFY(buttons.at(other)->isChecked());
    }
};

QTEST_MAIN(TestFocusMarkControls)
#include "tst_focusmarkcontrols.moc"
