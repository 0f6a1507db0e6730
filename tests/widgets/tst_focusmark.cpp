// The mark on the button that has the keyboard focus, in forms loaded as the
// program loads its own: it shows on tool and push buttons reached by Tab
// (pictured ones and ones made after the form was loaded too), over the
// button's own look, and goes when the focus leaves; a button whose style
// sheet shows the focus itself keeps its own mark alone; nested forms mark a
// button once. Offscreen, driven by keys as an operator drives it.
#include "WidgetTestHelpers.h"

#include <AppUiLoader.h>
#include <FocusMark.h>
#include <FocusMarkFrame.h>

#include <QBuffer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A field and three buttons styled as the program styles its own: a rounded
// tool button, a push button drawn from a picture (border image) and a plain
// push button; a check box and a radio button; an empty box for buttons made
// later.
const char *const ButtonsFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>MarkForm</class>
 <widget class="QWidget" name="MarkForm">
  <property name="styleSheet"><string>QWidget{background-color:#1a1a1a;color:#ffffff;}</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditName"/></item>
   <item><widget class="QToolButton" name="toolButtonSave">
    <property name="minimumSize"><size><width>135</width><height>34</height></size></property>
    <property name="styleSheet"><string>QToolButton{background-color:#2f8fd8;border:none;border-radius:4px;color:#ffffff;}</string></property>
    <property name="text"><string>Save</string></property>
   </widget></item>
   <item><widget class="QPushButton" name="pushButtonFilter">
    <property name="minimumSize"><size><width>40</width><height>40</height></size></property>
    <property name="maximumSize"><size><width>40</width><height>40</height></size></property>
    <property name="styleSheet"><string>QPushButton{border:none;border-image:url(:/picture/Picture/filter_normal.png);}</string></property>
   </widget></item>
   <item><widget class="QPushButton" name="pushButtonPlain">
    <property name="styleSheet"><string>QPushButton{background-color:#464646;border:1px solid #5a5a5a;color:#ffffff;}</string></property>
    <property name="text"><string>Cancel</string></property>
   </widget></item>
   <item><widget class="QCheckBox" name="checkBoxGroup">
    <property name="styleSheet"><string>QCheckBox{color:#ffffff;spacing:8px;} QCheckBox::indicator{width:16px;height:16px;border:1px solid #8a8a8a;border-radius:3px;background-color:#1a1a1a;}</string></property>
    <property name="text"><string>Demo</string></property>
   </widget></item>
   <item><widget class="QRadioButton" name="radioButtonIp">
    <property name="text"><string>IP</string></property>
   </widget></item>
   <item><widget class="QWidget" name="widgetLater">
    <layout class="QHBoxLayout" name="layoutLater"/>
   </widget></item>
  </layout>
 </widget>
</ui>
)";

// A form whose button shows the focus itself, as the log-in window's does.
const char *const OwnMarkFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>OwnMarkForm</class>
 <widget class="QWidget" name="OwnMarkForm">
  <property name="styleSheet"><string>QWidget{background-color:#1a1a1a;color:#ffffff;}
QToolButton{background-color:#2f8fd8;border:2px solid transparent;border-radius:4px;color:#ffffff;}
QToolButton:focus{border-color:#ffffff;}</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditName"/></item>
   <item><widget class="QToolButton" name="toolButtonLogin">
    <property name="minimumSize"><size><width>135</width><height>34</height></size></property>
    <property name="text"><string>Login</string></property>
   </widget></item>
  </layout>
 </widget>
</ui>
)";

QWidget *loadForm(const char *text, QWidget *host)
{
    QBuffer ui;
    ui.setData(text);
    if (!ui.open(QIODevice::ReadOnly))
        return nullptr;
    AppUiLoader loader;
    return loader.loadTranslated(&ui, host);
}

// A dialog holding a form loaded as the program loads its forms, shown.
struct Shown
{
    explicit Shown(const char *text = ButtonsFormUi)
    {
        form = loadForm(text, &dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(form);
        dialog.resize(300, 300);
    }
    bool show()
    {
        dialog.show();
        return QTest::qWaitForWindowActive(&dialog, 10000);
    }
    template<class T> T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }
    // Tab by key until the widget has the focus (at most a round and a half).
    bool tabTo(QWidget *widget)
    {
        for (int i = 0; i < 12 && QApplication::focusWidget() != widget; ++i)
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        return QApplication::focusWidget() == widget;
    }
    QDialog dialog;
    QWidget *form = nullptr;
};

// The widget as its window shows it (a button's clear parts show what lies
// below it), or the part of it where its mark runs.
QImage picture(QWidget *widget, const QRect &area)
{
    QWidget *window = widget->window();
    const QRect place(widget->mapTo(window, area.topLeft()), area.size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage picture(QWidget *widget)
{
    return picture(widget, widget->rect());
}

// The middle of each edge is white: the mark's line runs along the edge.
bool edgesWhite(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    for (const QPoint &point : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        if (image.pixelColor(point) != QColor(Qt::white))
            return false;
    return true;
}

// The two pictures differ only within the mark's width of the edge: what the
// button draws inside is untouched.
bool sameInside(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const int inset = FocusMarkFrame::lineWidth() + 1;
    for (int y = inset; y < a.height() - inset; ++y)
        for (int x = inset; x < a.width() - inset; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

int framesIn(QWidget *widget)
{
    return WidgetTest::shownChildren<FocusMarkFrame>(widget);
}

} // namespace

class TestFocusMark : public QObject
{
    Q_OBJECT

private slots:
    void markFollowsTheFocus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("rounded tool button") << QStringLiteral("toolButtonSave");
        QTest::newRow("push button drawn from a picture") << QStringLiteral("pushButtonFilter");
        QTest::newRow("plain push button") << QStringLiteral("pushButtonPlain");
        QTest::newRow("tool button made after loading") << QStringLiteral("toolButtonLater");
        QTest::newRow("check box") << QStringLiteral("checkBoxGroup");
        QTest::newRow("radio button") << QStringLiteral("radioButtonIp");
    }
    // Tab onto the button shows the mark along its edge (a check box's or a
    // radio button's: round its box and text) over its own look; Tab on takes
    // it away and the button draws as before.
    void markFollowsTheFocus()
    {
        QFETCH(QString, button);
        Shown shown;
        QVERIFY(shown.form);
        // As a list dialog adds a row's button to a loaded form.
        auto *later = new QToolButton;
        later->setObjectName(QStringLiteral("toolButtonLater"));
        later->setMinimumSize(34, 34);
        later->setStyleSheet(
            QStringLiteral("QToolButton{border:none;border-image:url(:/picture/Picture/more_normal.png);}"));
        shown.child<QWidget>("widgetLater")->layout()->addWidget(later);
        QVERIFY(shown.show());
        auto *target = shown.child<QAbstractButton>(qPrintable(button));
        QVERIFY(target);
        const QRect area = FocusMarkFrame::area(target);
        const QImage before = picture(target, area);
        QVERIFY(!edgesWhite(before));
        QVERIFY(shown.tabTo(target));
        QTRY_VERIFY(edgesWhite(picture(target, area)));
        QCOMPARE(framesIn(&shown.dialog), 1);
        QCOMPARE(framesIn(target), 1);
        // The mark keeps to the edge: inside, the button draws what it draws
        // with the focus (a push button tints itself a little) and no more.
        const QImage marked = picture(target, area);
        FocusMarkFrame *frame = target->findChild<FocusMarkFrame *>();
        QCOMPARE(frame->geometry(), area);
        frame->hide();
        const QImage bare = picture(target, area);
        frame->show();
        QVERIFY(!edgesWhite(bare));
        QVERIFY(sameInside(bare, marked));
        QTest::keyClick(shown.dialog.windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(!target->hasFocus());
        QTRY_COMPARE(picture(target, area), before);
        QCOMPARE(framesIn(target), 0);
    }

    // A field with the focus shows no button mark; Shift+Tab back onto a
    // button marks it again.
    void markGoesBackAndForth()
    {
        Shown shown;
        QVERIFY(shown.show());
        auto *edit = shown.child<QLineEdit>("lineEditName");
        auto *save = shown.child<QToolButton>("toolButtonSave");
        QVERIFY(edit && save);
        QVERIFY(shown.tabTo(edit));
        QCOMPARE(framesIn(&shown.dialog), 0);
        QTest::keyClick(shown.dialog.windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(save->hasFocus());
        QTRY_VERIFY(edgesWhite(picture(save)));
        QTest::keyClick(shown.dialog.windowHandle(), Qt::Key_Backtab);
        QTRY_VERIFY(edit->hasFocus());
        QTRY_VERIFY(!edgesWhite(picture(save)));
        QTest::keyClick(shown.dialog.windowHandle(), Qt::Key_Tab);
        QTRY_VERIFY(edgesWhite(picture(save)));
    }

    // The mark keeps to the button's edge when the button changes size.
    void markFollowsTheSize()
    {
        Shown shown;
        QVERIFY(shown.show());
        auto *save = shown.child<QToolButton>("toolButtonSave");
        QVERIFY(shown.tabTo(save));
        QTRY_VERIFY(edgesWhite(picture(save)));
        save->setMinimumSize(220, 50);
        QTRY_COMPARE(save->size().height(), 50);
        QTRY_VERIFY(edgesWhite(picture(save)));
    }

    // Another window taking the focus takes the mark with it; it comes back
    // when the form's window is active again.
    void markOnlyInTheActiveWindow()
    {
        Shown shown;
        QVERIFY(shown.show());
        auto *save = shown.child<QToolButton>("toolButtonSave");
        QVERIFY(shown.tabTo(save));
        QTRY_VERIFY(edgesWhite(picture(save)));
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, 10000));
        QTRY_VERIFY(!edgesWhite(picture(save)));
        other.hide();
        shown.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.dialog, 10000));
        QTRY_VERIFY(save->hasFocus());
        QTRY_VERIFY(edgesWhite(picture(save)));
    }

    // A button that goes while it has the focus takes its mark along; the
    // next button Tab reaches gets one.
    void buttonGoneWhileMarked()
    {
        Shown shown;
        QVERIFY(shown.show());
        auto *save = shown.child<QToolButton>("toolButtonSave");
        QVERIFY(shown.tabTo(save));
        QTRY_COMPARE(framesIn(&shown.dialog), 1);
        delete save;
        QTRY_COMPARE(framesIn(&shown.dialog), 0);
        auto *plain = shown.child<QPushButton>("pushButtonPlain");
        QVERIFY(shown.tabTo(plain));
        QTRY_VERIFY(edgesWhite(picture(plain)));
        QCOMPARE(framesIn(&shown.dialog), 1);
    }

    // Disabling a control that has the focus hands the focus on inside the
    // call; the mark the focus left is only hidden there, so work that listed
    // the form's widgets before (a panel disabling each of them) goes on over
    // whole widgets, and the mark goes once that work is over.
    void markLeftWhileListedStaysWhole()
    {
        Shown shown;
        QVERIFY(shown.show());
        auto *save = shown.child<QToolButton>("toolButtonSave");
        QVERIFY(shown.tabTo(save));
        QTRY_COMPARE(framesIn(save), 1);
        QPointer<FocusMarkFrame> left = save->findChild<FocusMarkFrame *>();
        const QList<QWidget *> listed = shown.dialog.findChildren<QWidget *>();
        QVERIFY(listed.contains(left.data()));
        for (QWidget *widget : listed)
            widget->setEnabled(false);
        QVERIFY(left && left->isHidden());
        QCOMPARE(framesIn(&shown.dialog), 0);
        for (QWidget *widget : listed)
            widget->setEnabled(true);
        QTRY_VERIFY(!left);
        QVERIFY(shown.tabTo(save));
        QTRY_VERIFY(edgesWhite(picture(save)));
        QCOMPARE(framesIn(&shown.dialog), 1);
    }

    // A form loaded into a form: its buttons carry one mark, not one per form.
    void nestedFormsMarkOnce()
    {
        Shown outer;
        QWidget *host = outer.child<QWidget>("widgetLater");
        QWidget *inner = loadForm(OwnMarkFormUi, host);
        QVERIFY(inner);
        auto *innerButton = inner->findChild<QToolButton *>(QStringLiteral("toolButtonLogin"));
        QVERIFY(innerButton);
        // Without a focus look of its own, so that the mark is the forms' one.
        inner->setStyleSheet(QStringLiteral("QWidget{background-color:#1a1a1a;color:#ffffff;}"
                                            "QToolButton{background-color:#2f8fd8;border:none;}"));
        host->layout()->addWidget(inner);
        QVERIFY(outer.show());
        QVERIFY(outer.tabTo(innerButton));
        QTRY_VERIFY(edgesWhite(picture(innerButton)));
        QCOMPARE(framesIn(&outer.dialog), 1);
        QCOMPARE(framesIn(innerButton), 1);
    }

    // The log-in windows' buttons show the focus by their own style sheet: no
    // second mark is drawn over theirs.
    void ownFocusLookKeptAlone()
    {
        Shown shown(OwnMarkFormUi);
        QVERIFY(shown.show());
        auto *login = shown.child<QToolButton>("toolButtonLogin");
        QVERIFY(login);
        QVERIFY(shown.tabTo(login));
        QTRY_VERIFY(edgesWhite(picture(login)));
        QCOMPARE(framesIn(&shown.dialog), 0);
    }

    void showsOwnFocus_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("name"); // of the tool button
        QTest::addColumn<bool>("own");
        const QString save = QStringLiteral("toolButtonSave");
        QTest::newRow("by its class") << "QToolButton:focus{border-color:#ffffff;}" << save << true;
        QTest::newRow("by a class it inherits") << "QAbstractButton:focus{color:red;}" << save << true;
        QTest::newRow("any widget") << "*:focus{color:red;}" << save << true;
        QTest::newRow("by its name") << "#toolButtonSave:focus{color:red;}" << save << true;
        QTest::newRow("inside another widget") << "QDialog QToolButton:focus{color:red;}" << save << true;
        QTest::newRow("one of a list") << "QLineEdit:focus, QToolButton:focus{color:red;}" << save << true;
        QTest::newRow("after other rules")
            << "QToolButton{border:none;}\nQToolButton:hover{color:red;}QToolButton:focus{color:red;}" << save
            << true;
        QTest::newRow("another button's name") << "#toolButtonCancel:focus{color:red;}" << save << false;
        QTest::newRow("another class") << "QPushButton:focus{color:red;}" << save << false;
        QTest::newRow("a field's") << "QLineEdit:focus{border:1px solid #2f8fd8;}" << save << false;
        QTest::newRow("without the focus") << "QToolButton:!focus{color:red;}" << save << false;
        QTest::newRow("a part of the button") << "QToolButton::menu-indicator:focus{image:none;}" << save << false;
        QTest::newRow("in a comment") << "/* QToolButton:focus{color:red;} */ QToolButton{border:none;}" << save
                                      << false;
        QTest::newRow("none") << "QToolButton{border:none;}" << save << false;
    }
    // Which style sheets count as the button showing the focus itself.
    void showsOwnFocus()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, name);
        QFETCH(bool, own);
        QDialog dialog;
        QWidget around(&dialog);
        QToolButton button(&around);
        button.setObjectName(name);
        // On the button, and on a widget around it.
        button.setStyleSheet(sheet);
        QCOMPARE(FocusMark::showsOwnFocus(&button), own);
        button.setStyleSheet(QString());
        around.setStyleSheet(sheet);
        QCOMPARE(FocusMark::showsOwnFocus(&button), own);
    }
};

QTEST_MAIN(TestFocusMark)
#include "tst_focusmark.moc"
