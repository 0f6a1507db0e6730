/*
 * Loads designer forms at run time through AppUiLoader and checks what comes out, along with the
 * style, delegate and label helpers that programs apply to such widgets. Many cases set the global
 * appResolution first and load or style afterwards, because form, sheet and sizes follow the value
 * it has at that moment. Forms come either from the resources through loadForm or from the raw
 * strings below through loadTranslatedForm, which serves the language, keyboard and focus cases.
 * Those keyboard and focus cases show a real dialog, bring the focus to a control, send key events
 * and compare the counted effects or the place of the focus.
 */
#include "WidgetTestHelpers.h"
#include <HeldKey.h>

#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <BasicStyledItemDelegate.h>
#include <ClickableLabel.h>
#include <LayoutUtil.h>
#include <WidgetUtil.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

// A tile that, like the video tile, derives its role from its object name.
class ProbeTile : public QWidget
{
    Q_OBJECT
public:
    explicit ProbeTile(QWidget *parent) : QWidget(parent) {}
    // Hides QObject::setObjectName, which is not virtual, so the role is set only when the call
    // goes through a ProbeTile pointer. Naming the same tile through a QWidget pointer changes the
    // name and leaves the role alone. "tileMain" ends in "Main" and gives 1; a name without that
    // ending gives 0.
    void setObjectName(const QString &name)
    {
        role = name.endsWith(QLatin1String("Main")) ? 1 : 0;
        QObject::setObjectName(name);
    }
    // Stays at -1 until the class's own setObjectName has run, so a tile that was named some other
    // way can be told from one whose name gave 0.
    int role = -1;
};

// Receives the four label signals by signature.
class LabelReceiver : public QObject
{
    Q_OBJECT
public slots:
    // These have to be declared as slots, since the label helper is given them as SLOT() strings,
    // which Qt looks up by signature at run time. Each appends its own word.
    void onPressed() { events << QStringLiteral("pressed"); }
    void onClicked() { events << QStringLiteral("clicked"); }
    void onEnter() { events << QStringLiteral("enter"); }
    void onLeave() { events << QStringLiteral("leave"); }

public:
    // Holds the words in order of arrival, so a comparison covers the sequence of signals as well
    // as their number.
    QStringList events;
};

// Brackets every text of the test form's context: "Save" reads "[Save]".
class BracketTranslator : public QTranslator
{
public:
    // A null string tells Qt that this translator has no entry, and the lookup goes on to the
    // source text. Empty source texts are refused too; otherwise an empty label would come back as
    // "[]".
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "LanguageForm") != 0 || !*sourceText)
            return QString();
        return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
    }
    // The base class counts as empty while no translation data is loaded, and installTranslator
    // then returns false and announces no language change. Answering false makes this purely
    // computed translator take part.
    bool isEmpty() const override { return false; }
};

// A form with a text of each kind: translated ones, an empty one code draws a
// picture into, one code replaces, style sheets, a form-filled combo box.
// Tool buttons beside a line edit and a dialog's default push button.
const char *const ButtonsFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ButtonsForm</class>
 <widget class="QWidget" name="ButtonsForm">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditName"/></item>
   <item><widget class="QToolButton" name="toolButtonSave"><property name="text"><string>Save</string></property></widget></item>
   <item><widget class="QToolButton" name="toolButtonMore"><property name="text"><string>More</string></property></widget></item>
   <item><widget class="QPushButton" name="pushButtonDefault"><property name="text"><string>OK</string></property><property name="default"><bool>true</bool></property></widget></item>
  </layout>
 </widget>
</ui>
)";

// Every kind of control a held key reaches, in a dialog with a default button;
// the note last, as Tab types into it.
const char *const HeldKeysFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>HeldKeysForm</class>
 <widget class="QWidget" name="HeldKeysForm">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditName"/></item>
   <item><widget class="QToolButton" name="toolButtonSave"><property name="text"><string>Save</string></property></widget></item>
   <item><widget class="QPushButton" name="pushButtonApply"><property name="text"><string>Apply</string></property></widget></item>
   <item><widget class="QCheckBox" name="checkBoxOn"><property name="text"><string>On</string></property></widget></item>
   <item><widget class="QComboBox" name="comboState">
    <item><property name="text"><string>Enable</string></property></item>
    <item><property name="text"><string>Disable</string></property></item>
   </widget></item>
   <item><widget class="QToolButton" name="toolButtonMore"><property name="text"><string>More</string></property></widget></item>
   <item><widget class="QPushButton" name="pushButtonDefault"><property name="text"><string>OK</string></property><property name="default"><bool>true</bool></property></widget></item>
   <item><widget class="QPlainTextEdit" name="plainTextNotes"/></item>
  </layout>
 </widget>
</ui>
)";

// A table between two other stops, as the list dialogs have it.
const char *const TableFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TableForm</class>
 <widget class="QWidget" name="TableForm">
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLineEdit" name="lineEditFilter"/></item>
   <item><widget class="QTableWidget" name="tableWidgetRows"/></item>
   <item><widget class="QPushButton" name="pushButtonAdd"><property name="text"><string>Add</string></property></widget></item>
  </layout>
 </widget>
</ui>
)";

// The name in the class element is the context under which the form's strings are translated, so
// it must stay equal to the one BracketTranslator compares with. The label with an empty string
// later carries a picture, the button has both a text and a style sheet of its own, and the top
// widget's sheet applies to all its children.
const char *const LanguageFormUi = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>LanguageForm</class>
 <widget class="QWidget" name="LanguageForm">
  <property name="styleSheet"><string>QWidget{background-color:#1a1a1a;color:#ffffff;}</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item><widget class="QLabel" name="labelFormText"><property name="text"><string>Device</string></property></widget></item>
   <item><widget class="QLabel" name="labelPicture"><property name="text"><string/></property></widget></item>
   <item><widget class="QLabel" name="labelColoured"><property name="text"><string>User</string></property></widget></item>
   <item><widget class="QPushButton" name="buttonMute">
    <property name="text"><string>Mute</string></property>
    <property name="styleSheet"><string>QPushButton{color:#ffffff;}</string></property>
   </widget></item>
   <item><widget class="QComboBox" name="comboState">
    <item><property name="text"><string>On</string></property></item>
    <item><property name="text"><string>Off</string></property></item>
   </widget></item>
  </layout>
 </widget>
</ui>)";

// A form given as its text, loaded as the program loads its own.
static QWidget *loadTranslatedForm(const char *text, QWidget *host)
{
    // The data has to be set before the buffer is opened, because setData does nothing on an open
    // one. Buffer and loader both end with this function, so whatever a form needs for a later
    // language change must live on without them. Null comes back when the buffer does not open.
    QBuffer ui;
    ui.setData(text);
    if (!ui.open(QIODevice::ReadOnly))
        return nullptr;
    AppUiLoader loader;
    return loader.loadTranslated(&ui, host);
}

// Qt Test runs the private slots in the order of their declaration. initTestCase runs once at the
// start, init and cleanup run around each test function and each of its data rows, and a slot
// named like a test plus "_data" supplies the rows of that test. A new case therefore needs a
// declaration here among the private slots to run at all.
class TestAppUiLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registers the resource collection explicitly. When it is linked in from a static
        // library, the linker may otherwise drop its initialiser, and the resource paths would
        // then lead nowhere.
        Q_INIT_RESOURCE(testforms);
        AppUiLoader::registerWidget(QStringLiteral("ProbeTile"),
                                    [](QWidget *parent, const QString &name) -> QWidget * {
                                        // The pointer must keep the type ProbeTile until the name
                                        // is set, or the base class's setObjectName would be
                                        // called and the role would stay at -1. The registration
                                        // is made once and stays for all cases that follow.
                                        auto *tile = new ProbeTile(parent);
                                        tile->setObjectName(name);
                                        return tile;
                                    });
    }
    void init() { appResolution = 1080; }
    // Runs after a failed case as well. A failing QVERIFY or QCOMPARE returns from the test at
    // once, so a reset written at the end of the test body could be skipped and 720 would leak
    // into the next case.
    void cleanup() { appResolution = 1080; }

    void formPathFollowsLayout_data();
    void formPathFollowsLayout();
    void ownClassesAreRegistered();
    void createsRegisteredClassesFromForm_data();
    void createsRegisteredClassesFromForm();
    void registeredFactoryNamesItsWidget();
    void otherNamesGoToBaseLoader();
    void unregisteringFallsBack();
    void missingFormLoadsNothing();
    void scaledFormFollowsItsSource_data();
    void scaledFormFollowsItsSource();
    void programFormsLoadInBothLayouts_data();
    void programFormsLoadInBothLayouts();

    void readStyleSheetOfMissingFile();
    void checkboxStyleAppends();
    void radioButtonStyleByLayout();
    void sliderStyleReplaces();
    void tableHeaderStyleAppends();
    void scrollBarPaddingFollowsHeader_data();
    void scrollBarPaddingFollowsHeader();
    void tableScrollBarsStyled_data();
    void tableScrollBarsStyled();
    void scrollAreaStyleByLayout_data();
    void scrollAreaStyleByLayout();
    void noFocusDelegateShared();
    void noFocusDelegateDrawsNoFocus();
    void widgetBackgroundAndFrame();
    void clickableLabelWiring();
    void languageChangeKeepsWhatCodeWrote();
    void returnPressesToolButtons_data();
    void returnPressesToolButtons();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void quickSecondPressActs_data();
    void quickSecondPressActs();
    void tableRowsFollowTheFocus_data();
    void tableRowsFollowTheFocus();
};

void TestAppUiLoader::formPathFollowsLayout_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("path");
    // A plain literal streamed into a row is stored as a QString, which is why it fits the QString
    // column. Other values must have exactly the type their column was declared with.
    QTest::newRow("1080") << 1080 << ":/forms/resource/forms/DialogShowMessage.ui";
    QTest::newRow("720") << 720 << ":/forms/resource/forms/DialogShowMessage_720p.ui";
    QTest::newRow("other values use the 720 forms")
        << 768 << ":/forms/resource/forms/DialogShowMessage_720p.ui";
}

void TestAppUiLoader::formPathFollowsLayout()
{
    QFETCH(int, resolution);
    QFETCH(QString, path);
    appResolution = resolution;
    QCOMPARE(AppUiLoader::formPath(QStringLiteral("DialogShowMessage")), path);
}

void TestAppUiLoader::ownClassesAreRegistered()
{
    // The suite itself registers no more than ProbeTile and TemporaryLabel, so the four names
    // expected here have to be brought by the loader's side. The name is passed as the failure
    // message, as the loop would not otherwise show which one was absent.
    const QStringList names = AppUiLoader::registeredClasses();
    for (const char *name : {"ClickableLabel", "CameraComboBox", "CustPushButton", "CustomLineEditText"})
        QVERIFY2(names.contains(QLatin1String(name)), name);
    // Created in code by their owners, never from a form.
    QVERIFY(!AppUiLoader::isRegistered(QStringLiteral("CustComboBox")));
    QVERIFY(!AppUiLoader::isRegistered(QStringLiteral("SwitchControl")));
    // Names compare exactly.
    QVERIFY(!AppUiLoader::isRegistered(QStringLiteral("clickablelabel")));
}

void TestAppUiLoader::createsRegisteredClassesFromForm_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("minWidth");
    for (int resolution : {1080, 720}) {
        // Widths of the 720 layout are two thirds of those at 1080: 120 * 2 / 3 = 80. The camera
        // combo box below is an exception, since 250 would give about 167 and it has 142; its pair
        // of values is therefore written out.
        const int width = resolution == 1080 ? 120 : 80;
        // The resolution goes into the tag so that the twelve rows have distinct names and a
        // single one can be picked on the command line. newRow copies the text, so the temporary
        // may go away afterwards.
        const QByteArray tag = QByteArray::number(resolution) + " ";
        QTest::newRow(tag + "label") << resolution << "labelClickable"
                                     << "ClickableLabel" << width;
        QTest::newRow(tag + "camera combo") << resolution << "comboCamera"
                                            << "CameraComboBox" << (resolution == 1080 ? 250 : 142);
        QTest::newRow(tag + "button") << resolution << "pushButtonUp"
                                      << "CustPushButton" << width;
        QTest::newRow(tag + "edit") << resolution << "lineEditPreset"
                                    << "CustomLineEditText" << width;
        QTest::newRow(tag + "registered later") << resolution << "tileMain"
                                                << "ProbeTile" << width;
        QTest::newRow(tag + "Qt class") << resolution << "pushButtonPlain"
                                        << "QPushButton" << width;
    }
}

void TestAppUiLoader::createsRegisteredClassesFromForm()
{
    QFETCH(int, resolution);
    QFETCH(QString, objectName);
    QFETCH(QString, className);
    QFETCH(int, minWidth);
    appResolution = resolution;
    QDialog dialog;
    QWidget *form = AppUiLoader::loadForm(&dialog, QStringLiteral("TestCustomWidgets"));
    QVERIFY(form);
    QCOMPARE(form->parentWidget(), &dialog);
    // The form is the single item of a layout that loadForm gives the dialog. With no margins the
    // form fills the dialog to its edges, and the minimum size keeps the dialog from shrinking
    // below what the form asks for.
    QCOMPARE(dialog.layout()->count(), 1);
    QCOMPARE(dialog.layout()->contentsMargins(), QMargins());
    QCOMPARE(dialog.minimumSize(), dialog.sizeHint());
    QWidget *widget = dialog.findChild<QWidget *>(objectName);
    QVERIFY(widget);
    // Compares the exact dynamic class. A qobject_cast would also accept a subclass, and the check
    // for a plain QPushButton could then not tell it from a registered class derived from it. The
    // class needs Q_OBJECT for its own name to appear here.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->minimumWidth(), minWidth);
}

void TestAppUiLoader::registeredFactoryNamesItsWidget()
{
    QDialog dialog;
    QVERIFY(AppUiLoader::loadForm(&dialog, QStringLiteral("TestCustomWidgets")));
    // Found by type and name together, so a tile that the base loader had made as a plain QWidget
    // would give null here and stop the case before its role is read.
    auto *tile = dialog.findChild<ProbeTile *>(QStringLiteral("tileMain"));
    QVERIFY(tile);
    // The factory's own naming ran, not only QObject::setObjectName.
    QCOMPARE(tile->role, 1);
    auto *label = dialog.findChild<ClickableLabel *>(QStringLiteral("labelClickable"));
    QVERIFY(label);
    // The text comes from the form, which shows that properties are still applied to a widget that
    // a registered factory has created.
    QCOMPARE(label->text(), QStringLiteral("Camera"));
    QVERIFY(label->hasMouseTracking());
}

void TestAppUiLoader::otherNamesGoToBaseLoader()
{
    // createWidget is called directly here, without a form. Whichever route makes the widget, the
    // loader's own table or the base class, the result must carry the given name and parent, as
    // the form builder and findChild depend on both.
    AppUiLoader loader;
    QWidget parent;
    QWidget *button = loader.createWidget(QStringLiteral("QToolButton"), &parent, QStringLiteral("b"));
    QVERIFY(qobject_cast<QToolButton *>(button));
    QCOMPARE(button->objectName(), QStringLiteral("b"));
    QCOMPARE(button->parentWidget(), &parent);
    QWidget *label = loader.createWidget(QStringLiteral("ClickableLabel"), &parent, QStringLiteral("l"));
    QVERIFY(qobject_cast<ClickableLabel *>(label));
    QCOMPARE(label->objectName(), QStringLiteral("l"));
    QCOMPARE(label->parentWidget(), &parent);
}

void TestAppUiLoader::unregisteringFallsBack()
{
    // Uses a name that no other case needs, because the table of classes is shared by the whole
    // run and is not reset between cases.
    AppUiLoader::registerClass<QLabel>(QStringLiteral("TemporaryLabel"));
    QVERIFY(AppUiLoader::isRegistered(QStringLiteral("TemporaryLabel")));
    AppUiLoader loader;
    QWidget parent;
    QVERIFY(qobject_cast<QLabel *>(
        loader.createWidget(QStringLiteral("TemporaryLabel"), &parent, QStringLiteral("t"))));
    // A null factory takes the entry out. The loader was created while the entry still existed and
    // yet gives null afterwards, so the table is consulted at each createWidget call and not
    // copied when a loader is constructed. The base loader does not know the name either, hence
    // the null result.
    AppUiLoader::registerWidget(QStringLiteral("TemporaryLabel"), nullptr);
    QVERIFY(!AppUiLoader::isRegistered(QStringLiteral("TemporaryLabel")));
    QVERIFY(!loader.createWidget(QStringLiteral("TemporaryLabel"), &parent, QStringLiteral("t")));
}

void TestAppUiLoader::missingFormLoadsNothing()
{
    QDialog dialog;
    QVERIFY(!AppUiLoader::loadForm(&dialog, QStringLiteral("NoSuchForm")));
    // A failed load must leave the dialog untouched. A layout left behind would get in the way of
    // a later load, as a widget can have only one layout.
    QVERIFY(!dialog.layout());
    // This form does exist, as programFormsLoadInBothLayouts shows, so the missing dialog alone
    // makes the load fail, and it does so with a null result instead of a crash.
    QVERIFY(!AppUiLoader::loadForm(nullptr, QStringLiteral("DialogShowMessage")));
}

void TestAppUiLoader::scaledFormFollowsItsSource_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("formSize");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("maxHeight");
    // The values of the form as it was written; the 720 row holds what has to become of each of
    // them.
    QTest::newRow("1080 as written") << 1080 << QSize(300, 270) << 12 << 9 << 12
                                     << "QLabel{padding-left:15px;border:1px solid #ffffff;"
                                        "background-image:url(:/picture/Picture/dialog_bar.png);}"
                                     << 40;
    // Each length is two thirds of the one above: 300 by 270 gives 200 by 180, margin 12 gives 8,
    // spacing 9 gives 6, 12 points give 8 and a padding of 15px gives 10px. The height limit shows
    // the rounding, 40 * 2 / 3 = 26.67 becoming 27. The 1px border stays at 1px, and the picture
    // path changes to the 720 folder instead of being scaled.
    QTest::newRow("720 generated") << 720 << QSize(200, 180) << 8 << 6 << 8
                                   << "QLabel{padding-left:10px;border:1px solid #ffffff;"
                                      "background-image:url(:/picture720p/Picture_720p/dialog_bar.png);}"
                                   << 27;
}

void TestAppUiLoader::scaledFormFollowsItsSource()
{
    QFETCH(int, resolution);
    QFETCH(QSize, formSize);
    QFETCH(int, margin);
    QFETCH(int, spacing);
    QFETCH(int, points);
    QFETCH(QString, sheet);
    QFETCH(int, maxHeight);
    appResolution = resolution;
    QDialog dialog;
    QWidget *form = AppUiLoader::loadForm(&dialog, QStringLiteral("TestCustomWidgets"));
    QVERIFY(form);
    // Read before the dialog is ever shown. Showing it would let the dialog's layout resize the
    // form, and the size from the form's own geometry would be lost.
    QCOMPARE(form->size(), formSize);
    // The bottom margin is 0 in both layouts, so a scaled margin must not be raised to some
    // minimum of 1.
    QCOMPARE(form->layout()->contentsMargins(), QMargins(margin, margin, margin, 0));
    QCOMPARE(form->layout()->spacing(), spacing);
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("labelClickable"));
    QCOMPARE(label->font().pointSize(), points);
    QCOMPARE(label->styleSheet(), sheet);
    auto *plain = dialog.findChild<QPushButton *>(QStringLiteral("pushButtonPlain"));
    // QWIDGETSIZE_MAX is Qt's value for "no limit". It must come through unscaled, for two thirds
    // of it would be a real limit on the width.
    QCOMPARE(plain->maximumSize(), QSize(QWIDGETSIZE_MAX, maxHeight));
}

void TestAppUiLoader::programFormsLoadInBothLayouts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("formSize");
    QTest::addColumn<QStringList>("children");
    // Names of widgets that have to be found in the loaded form, whatever the resolution. One that
    // was renamed or dropped in just one of the two layouts fails its row with that name as the
    // message.
    const QStringList message = {"scrollArea",     "scrollAreaWidgetContents",
                                 "labelTitleText", "stackedWidget",
                                 "page",           "labelMessageText",
                                 "page_2",         "textEdit",
                                 "toolButtonOK",   "scrollArea_2",
                                 "checkBox"};
    const QStringList yesNo = {"scrollArea",       "scrollAreaWidgetContents", "labelTitleText",
                               "labelMessageText", "toolButtonCancel",         "toolButtonOK",
                               "scrollArea_2"};
    // The sizes of these forms do not follow the two-thirds rule: 522 by 263 would give about 348
    // by 175, while the 720 form has 337 by 170. Both pairs are therefore written out, not
    // computed.
    QTest::newRow("message 1080") << "DialogShowMessage" << 1080 << QSize(522, 263) << message;
    QTest::newRow("message 720") << "DialogShowMessage" << 720 << QSize(337, 170) << message;
    QTest::newRow("yes/no 1080") << "DialogShowYesNoMessage" << 1080 << QSize(522, 263) << yesNo;
    QTest::newRow("yes/no 720") << "DialogShowYesNoMessage" << 720 << QSize(337, 170) << yesNo;
}

void TestAppUiLoader::programFormsLoadInBothLayouts()
{
    QFETCH(QString, form);
    QFETCH(int, resolution);
    QFETCH(QSize, formSize);
    QFETCH(QStringList, children);
    appResolution = resolution;
    QDialog dialog;
    QWidget *top = AppUiLoader::loadForm(&dialog, form);
    QVERIFY(top);
    // Compares the minimum size, not the current one, since the minimum is what holds when the
    // dialog's layout resizes the form.
    QCOMPARE(top->minimumSize(), formSize);
    for (const QString &name : children)
        QVERIFY2(dialog.findChild<QWidget *>(name), qPrintable(name));
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitleText"));
    // Here the 720 value is two thirds again, 45 becoming 30, although the outer size of the same
    // form is not.
    QCOMPARE(title->maximumHeight(), resolution == 1080 ? 45 : 30);
    auto *ok = dialog.findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
    // At 720 the button has a fixed size, its minimum being equal to its maximum. At 1080 only the
    // lower limit is compared.
    if (resolution == 720) {
        QCOMPARE(ok->minimumSize(), QSize(87, 22));
        QCOMPARE(ok->maximumSize(), QSize(87, 22));
    } else {
        QCOMPARE(ok->minimumSize(), QSize(135, 34));
    }
}

// ---- style helpers ----

void TestAppUiLoader::readStyleSheetOfMissingFile()
{
    // An absent sheet reads as an empty string instead of an error. QCOMPARE treats null and empty
    // strings as equal, so this does not pin down which of the two is returned.
    QCOMPARE(WidgetUtil::readStyleSheet(QStringLiteral("noSuchSheet.qss")), QString());
    // Guards the comparisons in the cases below. If reading failed for sheets that do exist,
    // expected and actual value could both be empty and the comparison would prove nothing.
    QVERIFY(!WidgetUtil::readStyleSheet(QStringLiteral("checkbox_1080.qss")).isEmpty());
}

void TestAppUiLoader::checkboxStyleAppends()
{
    for (int resolution : {1080, 720}) {
        appResolution = resolution;
        // The sheet for the 720 layout carries 728 in its name; the slider, radio button and
        // scroll bar sheets do so too, while the table header sheet has 720.
        const QString file = WidgetUtil::readStyleSheet(
            resolution == 1080 ? QStringLiteral("checkbox_1080.qss") : QStringLiteral("checkbox_728.qss"));
        QCheckBox box;
        box.setStyleSheet(QStringLiteral("QCheckBox{color:red;}"));
        WidgetUtil::setCheckboxStyle(&box);
        // The second call is deliberate. The helper appends without looking whether its rules are
        // already there, so two calls leave the sheet in twice, after the widget's own rule. Code
        // that styles the same box repeatedly makes its sheet longer each time.
        WidgetUtil::setCheckboxStyle(&box);
        QCOMPARE(box.styleSheet(), QStringLiteral("QCheckBox{color:red;}") + file + file);
    }
    // A null box is accepted and ignored, so reaching the end of the case without a crash is the
    // check.
    WidgetUtil::setCheckboxStyle(nullptr);
}

void TestAppUiLoader::radioButtonStyleByLayout()
{
    // A plain QWidget is enough, since only the style sheet text is compared and nothing is drawn.
    // At 1080 that text is one fixed rule, while at 720 it is read from a sheet file.
    QWidget radio;
    WidgetUtil::setRadioButtonStyle(&radio);
    QCOMPARE(radio.styleSheet(), QStringLiteral("QRadioButton::indicator { width: 16px; height: 16px;}"));
    appResolution = 720;
    // A fresh widget, so the text compared for 720 cannot contain anything from the 1080 call
    // above.
    QWidget small;
    WidgetUtil::setRadioButtonStyle(&small);
    QCOMPARE(small.styleSheet(), WidgetUtil::readStyleSheet(QStringLiteral("radiobutton_728.qss")));
    QVERIFY(!small.styleSheet().isEmpty());
}

void TestAppUiLoader::sliderStyleReplaces()
{
    QWidget slider;
    // This rule has to be gone afterwards: unlike the check box helper, this one sets the sheet
    // instead of adding to it.
    slider.setStyleSheet(QStringLiteral("QSlider{color:red;}"));
    WidgetUtil::setSliderStyle(&slider);
    QCOMPARE(slider.styleSheet(), WidgetUtil::readStyleSheet(QStringLiteral("sliderbar_1080.qss")));
    // The same widget is styled again for the other layout. Since the helper replaces the sheet,
    // nothing of the 1080 rules is left over, and a widget may be restyled as often as needed.
    appResolution = 720;
    WidgetUtil::setSliderStyle(&slider);
    QCOMPARE(slider.styleSheet(), WidgetUtil::readStyleSheet(QStringLiteral("sliderbar_728.qss")));
}

void TestAppUiLoader::tableHeaderStyleAppends()
{
    QWidget header;
    // A marker rule that must still stand in front of the added sheet. The order matters, because
    // of two rules that match equally well the later one wins.
    header.setStyleSheet(QStringLiteral("X{}"));
    appResolution = 720;
    WidgetUtil::setTableHeaderStyle(&header);
    QCOMPARE(header.styleSheet(),
             QStringLiteral("X{}") + WidgetUtil::readStyleSheet(QStringLiteral("tableheader_720.qss")));
}

void TestAppUiLoader::scrollBarPaddingFollowsHeader_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("headerHeight");
    // 30 and 45 pixels of header give a top padding of 46 and 61, the header's height plus 16. The
    // rows with 30 expect the same numbers in both layouts, so the 16 is not scaled.
    QTest::newRow("1080, 30") << 1080 << 30;
    QTest::newRow("720, 30") << 720 << 30;
    QTest::newRow("1080, 45") << 1080 << 45;
}

void TestAppUiLoader::scrollBarPaddingFollowsHeader()
{
    QFETCH(int, resolution);
    QFETCH(int, headerHeight);
    appResolution = resolution;
    QTableWidget table(3, 2);
    // The table is never shown, so the height is fixed by hand to give the helper a known value to
    // read.
    table.horizontalHeader()->setFixedHeight(headerHeight);
    // The sheet has to be on the scroll bar before the padding is set, because setScrollBarPadding
    // rewrites two numbers in the text it finds there.
    table.verticalScrollBar()->setStyleSheet(WidgetUtil::tableVerticalScrollBarSheet());
    WidgetUtil::setScrollBarPadding(&table);
    // The length comparison at the end proves that nothing else changed. With a header of 30, "
    // 46" takes the place of a two-character value and adds 1, and " 30" takes the place of a
    // one-character value and adds 2, so the sheet grows by 3. The "+ 1" terms stand for the blank
    // written before each number.
    const QString sheet = table.verticalScrollBar()->styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("padding-top: %1px;").arg(headerHeight + 16)));
    QVERIFY(sheet.contains(
        QStringLiteral("sub-line:vertical{border-top: %1px solid #282828;").arg(headerHeight)));
    // Only the first padding-top is changed; the bottom padding stays.
    QCOMPARE(sheet.count(QStringLiteral("padding-top")), 1);
    QVERIFY(sheet.contains(QStringLiteral("padding-bottom:16px;")));
    // The rest of the sheet is untouched.
    QCOMPARE(sheet.size() - WidgetUtil::tableVerticalScrollBarSheet().size(),
             QString::number(headerHeight + 16).size() + 1 - 2 + QString::number(headerHeight).size() + 1 -
                 1);
}

void TestAppUiLoader::tableScrollBarsStyled_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("pictures");
    QTest::newRow("1080") << 1080 << "width:20px"
                          << ":/picture/Picture/";
    QTest::newRow("720") << 720 << "width:14px"
                         << ":/picture720p/Picture_720p/";
}

void TestAppUiLoader::tableScrollBarsStyled()
{
    QFETCH(int, resolution);
    QFETCH(QString, width);
    QFETCH(QString, pictures);
    appResolution = resolution;
    QTableWidget table(3, 2);
    // Must come before the styling, which works the header's height into the vertical bar: 30 + 16
    // gives the 46px expected below.
    table.horizontalHeader()->setFixedHeight(30);
    WidgetUtil::setScrollBarStyle(&table);
    // The same helper also stops the header from emphasising the sections of selected cells, so a
    // caller gets more from it than scroll bars.
    QVERIFY(!table.horizontalHeader()->highlightSections());
    const QString vertical = table.verticalScrollBar()->styleSheet();
    QVERIFY(vertical.contains(width));
    QVERIFY(vertical.contains(QStringLiteral("padding-top: 46px;")));
    // The folder in the path must match the layout, as each layout has pictures of its own. A
    // wrong folder would still be a valid sheet, and the bar would merely lack its arrows.
    QVERIFY(vertical.contains(pictures + QStringLiteral("ptz_up_hover.png")));
    QVERIFY(vertical.contains(pictures + QStringLiteral("ptz_dw_hover.png")));
    const QString horizontal = table.horizontalScrollBar()->styleSheet();
    QVERIFY(horizontal.contains(pictures + QStringLiteral("ptz_left_hover.png")));
    QVERIFY(horizontal.contains(pictures + QStringLiteral("ptz_right_hover.png")));
    // Every picture a sheet names is in the resources.
    for (const char *name :
         {"ptz_up_hover.png", "ptz_dw_hover.png", "ptz_left_hover.png", "ptz_right_hover.png"})
        QVERIFY2(!QImage(pictures + QLatin1String(name)).isNull(), name);
}

void TestAppUiLoader::scrollAreaStyleByLayout_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("horizontal");
    QTest::newRow("1080") << 1080 << "layoutVerticalScrollBar_1080.qss"
                          << "layoutHorizontalScrollBar_1080.qss";
    QTest::newRow("720") << 720 << "layoutVerticalScrollBar_728.qss"
                         << "layoutHorizontalScrollBar_728.qss";
}

void TestAppUiLoader::scrollAreaStyleByLayout()
{
    QFETCH(int, resolution);
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    appResolution = resolution;
    LayoutUtil layout;
    QScrollArea area;
    // One call styles both bars of the area, each from its own sheet.
    layout.setScrollAreaStyle(&area);
    QVERIFY(!area.verticalScrollBar()->styleSheet().isEmpty());
    QCOMPARE(area.verticalScrollBar()->styleSheet(), WidgetUtil::readStyleSheet(vertical));
    QCOMPARE(area.horizontalScrollBar()->styleSheet(), WidgetUtil::readStyleSheet(horizontal));
    // A bar that belongs to no area gets the same sheet as an area's vertical one, so both helpers
    // have to read the same file for a layout.
    QScrollBar bar;
    layout.setVerticalScrollBarStyle(&bar);
    QCOMPARE(bar.styleSheet(), WidgetUtil::readStyleSheet(vertical));
    // Both helpers ignore null, as the check box helper does; running through is the check.
    layout.setScrollAreaStyle(nullptr);
    layout.setVerticalScrollBarStyle(nullptr);
}

void TestAppUiLoader::noFocusDelegateShared()
{
    WidgetUtil util;
    // The delegate is made on first use, so there is none before the first view asks for it.
    QVERIFY(!util.noFocusDelegate());
    QTableWidget table;
    QListWidget list;
    QTreeWidget tree;
    util.setNoFocusDelegate(&table);
    util.setNoFocusDelegate(&list);
    util.setNoFocusDelegate(&tree);
    QVERIFY(util.noFocusDelegate());
    // All three views must hold the very same object, so the comparison is by address.
    QCOMPARE(table.itemDelegate(), util.noFocusDelegate());
    QCOMPARE(list.itemDelegate(), util.noFocusDelegate());
    QCOMPARE(tree.itemDelegate(), util.noFocusDelegate());
    // Views do not take ownership of a delegate that is set on them, and this one has no parent
    // either. Its life is therefore tied to none of the three views, and deleting one of them
    // leaves the others with a working delegate.
    QVERIFY(!util.noFocusDelegate()->parent());
    WidgetUtil other;
    QListWidget otherList;
    other.setNoFocusDelegate(&otherList);
    // Sharing stops at the helper object: a second WidgetUtil makes a delegate of its own.
    QVERIFY(otherList.itemDelegate() != util.noFocusDelegate());
}

namespace {
// Draws one selected item into an image without showing anything. Two calls with the same delegate
// differ in nothing but the focus flag, so a difference between the images can be put down to the
// focus frame.
QImage paintItem(const QStyledItemDelegate &delegate, bool focus)
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Camera 1"));
    QListWidget view;
    QImage image(120, 30, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. Without the fill, two drawings of the same item could
    // differ where the delegate paints nothing.
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // The view only lends its palette and font to the option; the item itself comes from the
    // separate model above.
    option.initFrom(&view);
    option.rect = image.rect();
    // Assigned as a whole, replacing what initFrom read from the hidden view. The item would
    // otherwise be drawn as whatever state that view happens to have.
    option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active;
    if (focus)
        option.state |= QStyle::State_HasFocus;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}
} // namespace

void TestAppUiLoader::noFocusDelegateDrawsNoFocus()
{
    BasicStyledItemDelegate basic;
    QCOMPARE(paintItem(basic, true), paintItem(basic, false));
    // The cross-check for the line above: with the standard delegate the two images should differ.
    // Where they do not, equal images from the other delegate say nothing, and the case is
    // reported as skipped, not passed.
    QStyledItemDelegate plain;
    if (paintItem(plain, true) == paintItem(plain, false))
        QSKIP("the style in use draws no focus frame, so there is nothing to compare against");
}

void TestAppUiLoader::widgetBackgroundAndFrame()
{
    QWidget widget;
    const QColor text(Qt::white);
    // The text colour goes in as a pointer so that it can be left out: null means that the text
    // colour stays as it is, which the second widget below checks.
    WidgetUtil::setWidgetBackground(&widget, QColor(0x31, 0x31, 0x31), &text);
    // Without this flag a plain child widget does not fill itself with its palette's Window
    // colour, and setting the colour alone would change nothing on the screen.
    QVERIFY(widget.autoFillBackground());
    QCOMPARE(widget.palette().color(QPalette::Window), QColor(0x31, 0x31, 0x31));
    QCOMPARE(widget.palette().color(QPalette::WindowText), text);
    QWidget noText;
    const QColor before = noText.palette().color(QPalette::WindowText);
    WidgetUtil::setWidgetBackground(&noText, Qt::red, nullptr);
    QCOMPARE(noText.palette().color(QPalette::WindowText), before);
    QFrame frame;
    // A QFrame starts without a frame. It gets a box first so that the helper has something to
    // remove.
    frame.setFrameShape(QFrame::Box);
    WidgetUtil::setNoFrame(&frame);
    QCOMPARE(frame.frameShape(), QFrame::NoFrame);
}

void TestAppUiLoader::clickableLabelWiring()
{
    ClickableLabel label;
    label.resize(50, 20);
    LabelReceiver receiver;
    // The slots are given in the order pressed, clicked, enter, leave. Null for enter means no
    // connection, so the enter event sent next must leave no trace in the list, even though the
    // receiver has a slot for it.
    WidgetUtil::connectClickableLabel(&label, &receiver, SLOT(onPressed()), SLOT(onClicked()), nullptr,
                                      SLOT(onLeave()));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    // The label was resized to 50 by 20, so the point (5, 5) lies inside it for both the press and
    // the release.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // clicked is queued: it arrives only once events run.
    QCOMPARE(receiver.events, QStringList({"pressed"}));
    QTRY_COMPARE(receiver.events, QStringList({"pressed", "clicked"}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    // Here no events are run between sending and comparing, so the leave signal, like pressed, has
    // to arrive directly and not through the queue.
    QCOMPARE(receiver.events, QStringList({"pressed", "clicked", "leave"}));
}

// A language change translates the form's texts that code left alone and
// keeps everything code wrote over the form since: a picture on a label whose
// form text is empty, a button's text and style sheet, a palette under the
// form's style sheet, a text code replaced.
void TestAppUiLoader::languageChangeKeepsWhatCodeWrote()
{
    QWidget window;
    QWidget *form = loadTranslatedForm(LanguageFormUi, &window);
    QVERIFY(form);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *formText = form->findChild<QLabel *>(QStringLiteral("labelFormText"));
    auto *picture = form->findChild<QLabel *>(QStringLiteral("labelPicture"));
    auto *coloured = form->findChild<QLabel *>(QStringLiteral("labelColoured"));
    auto *mute = form->findChild<QPushButton *>(QStringLiteral("buttonMute"));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("comboState"));
    QVERIFY(formText && picture && coloured && mute && combo);

    // What code does after loading.
    QPixmap dot(8, 8);
    dot.fill(Qt::blue);
    // A label shows either a picture or a text, and setText drops the picture even when the new
    // text is empty. Writing this label's empty form text back during a language change would
    // therefore wipe it.
    picture->setPixmap(dot);
    const QColor blueText(30, 165, 255);
    WidgetUtil::setWidgetBackground(coloured, QColor(38, 38, 38), &blueText);
    const QString muteSheet = QStringLiteral("QPushButton{border-image:url(:/mute.png);border:none;}");
    // The form gives this button the text "Mute", which has a translation. The language change
    // must not fill the emptied text in again, as the button now shows only the image from its
    // sheet.
    mute->setText(QString());
    mute->setStyleSheet(muteSheet);

    BracketTranslator brackets;
    QVERIFY(QCoreApplication::installTranslator(&brackets));
    // The language change reaches the widgets through posted events. The second pass delivers what
    // the handling of the first may have posted, so the texts are final when they are compared.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(formText->text(), QStringLiteral("[Device]"));
    QCOMPARE(coloured->text(), QStringLiteral("[User]"));
    // The entries of the combo box are items, not properties of a widget, so they need a
    // translation step apart from the one for labels and buttons.
    QCOMPARE(combo->itemText(0), QStringLiteral("[On]"));
    QCOMPARE(combo->itemText(1), QStringLiteral("[Off]"));
    QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(mute->text(), QString());
    QCOMPARE(mute->styleSheet(), muteSheet);
    QCOMPARE(coloured->palette().color(QPalette::Window), QColor(38, 38, 38));
    QCOMPARE(coloured->palette().color(QPalette::WindowText), blueText);
    QCOMPARE(form->styleSheet(), QStringLiteral("QWidget{background-color:#1a1a1a;color:#ffffff;}"));

    // Code writes a translated text of its own: the next change keeps it,
    // and the texts still the form's go back to the source.
    formText->setText(QStringLiteral("Camera 1"));
    // Chosen to equal what the translator makes of the form's own text "Mute". A loader that knew
    // its texts merely by comparing them with the current translation would take this one for the
    // form's and turn it back into "Mute" below. The text has to survive because code wrote it.
    mute->setText(QStringLiteral("[Mute]"));
    // Removing a translator is a language change as well: texts are looked up again, now find no
    // translation and fall back to the source, so "[User]" becomes "User" again.
    QVERIFY(QCoreApplication::removeTranslator(&brackets));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(formText->text(), QStringLiteral("Camera 1"));
    QCOMPARE(mute->text(), QStringLiteral("[Mute]"));
    QCOMPARE(coloured->text(), QStringLiteral("User"));
    QCOMPARE(combo->itemText(0), QStringLiteral("On"));
    QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(coloured->palette().color(QPalette::Window), QColor(38, 38, 38));
}

void TestAppUiLoader::returnPressesToolButtons_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("saved");    // clicks of toolButtonSave
    QTest::addColumn<int>("defaults"); // clicks of the dialog's default push button
    const int none = Qt::NoModifier;
    // Keys and modifiers are cast to int because the value in a row must have the type of its
    // column; an enum would not match the int columns declared above.
    QTest::newRow("Return on a tool button") << "toolButtonSave" << int(Qt::Key_Return) << none << false << 1 << 0;
    // Enter on the keypad arrives with KeypadModifier set. It must still count as a plain press,
    // so a test for "no modifiers" has to leave this one out.
    QTest::newRow("keypad Enter on a tool button")
        << "toolButtonSave" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1 << 0;
    // Space is handled by the button class itself. The single click expected here shows that the
    // added handling of Return does not make Space count twice.
    QTest::newRow("Space on a tool button, as before") << "toolButtonSave" << int(Qt::Key_Space) << none << false << 1 << 0;
    // With Shift nothing at all may be clicked: not the tool button, and not the default button by
    // way of the dialog either.
    QTest::newRow("Shift+Return on a tool button")
        << "toolButtonSave" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << 0 << 0;
    // Only a repeat is sent here, without a first press, so it can be seen that a repeat alone
    // neither clicks the tool button nor falls through to the dialog's default button.
    QTest::newRow("a held Return's repeats") << "toolButtonSave" << int(Qt::Key_Return) << none << true << 0 << 0;
    QTest::newRow("Return in a field, the dialog's default")
        << "lineEditName" << int(Qt::Key_Return) << none << false << 0 << 1;
    QTest::newRow("Return on a menu button opens its menu")
        << "toolButtonMore" << int(Qt::Key_Return) << none << false << 0 << 0;
}

// The program's action buttons are tool buttons: Return on one that Tab
// reached presses it, not the dialog's default push button, and only once.
void TestAppUiLoader::returnPressesToolButtons()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, saved);
    QFETCH(int, defaults);
    QDialog dialog;
    QWidget *form = loadTranslatedForm(ButtonsFormUi, &dialog);
    QVERIFY(form);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(form);
    auto *save = form->findChild<QToolButton *>(QStringLiteral("toolButtonSave"));
    auto *more = form->findChild<QToolButton *>(QStringLiteral("toolButtonMore"));
    auto *fallback = form->findChild<QPushButton *>(QStringLiteral("pushButtonDefault"));
    QVERIFY(save && more && fallback);
    // The tool button does not take ownership of its menu. Being local and declared after the
    // dialog, the menu is destroyed before the button that refers to it.
    QMenu menu;
    menu.addAction(QStringLiteral("Other"));
    more->setMenu(&menu);
    // In this mode a press opens the menu at once and the button's own click is not triggered, so
    // both click counters have to stay at 0 in the menu row.
    more->setPopupMode(QToolButton::InstantPopup);
    QSignalSpy saves(save, &QToolButton::clicked);
    QSignalSpy defaultClicks(fallback, &QPushButton::clicked);
    QSignalSpy menuShown(&menu, &QMenu::aboutToShow);
    // A menu that opens runs until it closes: Escape closes it, as the operator would.
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    });
    // Must be running before the key is sent. A menu opened by the press runs its own event loop
    // inside sendEvent, and the call returns only once the timer has closed the menu from within
    // that loop.
    closer.start();
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Tab to the widget, as the operator gets there.
    for (int i = 0; i < 6 && !(dialog.focusWidget() && dialog.focusWidget()->objectName() == focus); ++i)
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    // The form has four stops, so six Tabs are enough to reach any of them. If Tab cannot reach
    // the control, the bounded loop ends and the case fails here.
    QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
    // Built by hand because the row decides whether the event is marked as a repeat. The focus
    // widget is asked for again at the release, as the press may have moved the focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QApplication::sendEvent(dialog.focusWidget(), &press);
    QApplication::sendEvent(dialog.focusWidget(), &release);
    QCOMPARE(saves.count(), saved);
    QCOMPARE(defaultClicks.count(), defaults);
    // Its menu is all a menu button does: Return shows it, as a click does.
    QCOMPARE(menuShown.count(), focus == QLatin1String("toolButtonMore") && !autoRepeat ? 1 : 0);
    QVERIFY(!menu.isVisible());
    // Nothing in this form is wired to close the dialog, so a dialog that is gone means the key
    // was handled by the dialog itself.
    QVERIFY(dialog.isVisible());
}

void TestAppUiLoader::heldKeyActsOnce_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Space, then the held key: the held Return lands in the combo box's open list.
    QTest::addColumn<bool>("openListFirst");
    // What the press did, as "<what>=<times>" for everything that counts.
    QTest::addColumn<QString>("acted");
    // The repeat that comes unmarked, as X11 gives one that Qt read apart
    // (0: none).
    QTest::addColumn<int>("unmarkedRepeat");
    QTest::newRow("Return on a push button")
        << "pushButtonApply" << int(Qt::Key_Return) << false << "apply=1" << 0;
    // The text lists whatever happened and not just the expected effect. A repeat that strayed to
    // the default button would add "default=1" to it and fail the row.
    QTest::newRow("Space on a push button") << "pushButtonApply" << int(Qt::Key_Space) << false << "apply=1" << 0;
    QTest::newRow("Return on a tool button") << "toolButtonSave" << int(Qt::Key_Return) << false << "save=1" << 0;
    QTest::newRow("Space on a tool button") << "toolButtonSave" << int(Qt::Key_Space) << false << "save=1" << 0;
    QTest::newRow("Return in a field, the dialog's default button")
        << "lineEditName" << int(Qt::Key_Return) << false << "default=1" << 0;
    // The check box is counted by its toggles, so an even number of extra toggles, which would
    // leave it in the right state, is noticed too.
    QTest::newRow("Space on a check box") << "checkBoxOn" << int(Qt::Key_Space) << false << "toggled=1" << 0;
    QTest::newRow("Return in a combo box's open list picks once")
        << "comboState" << int(Qt::Key_Return) << true << "picked=1" << 0;
    QTest::newRow("Return on a menu button opens its menu once")
        << "toolButtonMore" << int(Qt::Key_Return) << false << "menu=1" << 0;
    QTest::newRow("Space on a menu button opens its menu once")
        << "toolButtonMore" << int(Qt::Key_Space) << false << "menu=1" << 0;
    // The form's dialog and the window below it count under the same name. A repeat that closed
    // the lower window as well would make this "rejected=2".
    QTest::newRow("Escape closes the dialog once")
        << "lineEditName" << int(Qt::Key_Escape) << false << "rejected=1" << 0;
    // Typing goes on repeating: 1 press and 12 repeats.
    QTest::newRow("a letter held in a field") << "lineEditName" << int(Qt::Key_A) << false << "typed=13" << 0;
    QTest::newRow("Space held in a field") << "lineEditName" << int(Qt::Key_Space) << false << "typed=13" << 0;
    // Counts changes in the number of text blocks: each Return in the note starts a new one, so a
    // press and its twelve repeats give 13.
    QTest::newRow("Return held in a note") << "plainTextNotes" << int(Qt::Key_Return) << false << "lines=13" << 0;
    // A repeat the window system gives unmarked is a repeat all the same;
    // typing still types it.
    QTest::newRow("Return on a tool button, a repeat read apart")
        << "toolButtonSave" << int(Qt::Key_Return) << false << "save=1" << 4;
    // The 4 falls within the twelve repeats, so the unmarked one arrives while the key is still
    // held and has marked repeats after it.
    QTest::newRow("Space on a push button, a repeat read apart")
        << "pushButtonApply" << int(Qt::Key_Space) << false << "apply=1" << 4;
    QTest::newRow("Return in a field, a repeat read apart")
        << "lineEditName" << int(Qt::Key_Return) << false << "default=1" << 4;
    QTest::newRow("Escape, a repeat read apart")
        << "lineEditName" << int(Qt::Key_Escape) << false << "rejected=1" << 4;
    QTest::newRow("a letter held in a field, a repeat read apart")
        << "lineEditName" << int(Qt::Key_A) << false << "typed=13" << 4;
}

// A held key acts once, whatever it is held on; the repeats reach the same
// control, or the one that has the keyboard after the press (the dialog under
// a closed list, the menu that opened), and none of them acts again.
void TestAppUiLoader::heldKeyActsOnce()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, openListFirst);
    QFETCH(QString, acted);
    QFETCH(int, unmarkedRepeat);
    // The window below, which the repeats reach once the dialog has closed.
    QDialog home;
    home.show();
    QDialog dialog(&home);
    QWidget *form = loadTranslatedForm(HeldKeysFormUi, &dialog);
    QVERIFY(form);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(form);
    auto *more = form->findChild<QToolButton *>(QStringLiteral("toolButtonMore"));
    auto *combo = form->findChild<QComboBox *>(QStringLiteral("comboState"));
    QVERIFY(more && combo);
    QMenu menu;
    menu.addAction(QStringLiteral("Edit"));
    menu.addAction(QStringLiteral("Delete"));
    more->setMenu(&menu);
    more->setPopupMode(QToolButton::InstantPopup);
    QMap<QString, int> counts;
    // Makes a handler that adds one to the entry of the given name. An entry comes into being with
    // its first count, so things that did not happen are absent from the result instead of showing
    // as 0. The captured pointer stays valid because the callers pass literals.
    auto count = [&counts](const char *what) { return [&counts, what] { ++counts[QLatin1String(what)]; }; };
    connect(form->findChild<QPushButton *>(QStringLiteral("pushButtonApply")), &QPushButton::clicked,
            count("apply"));
    connect(form->findChild<QToolButton *>(QStringLiteral("toolButtonSave")), &QToolButton::clicked,
            count("save"));
    connect(form->findChild<QPushButton *>(QStringLiteral("pushButtonDefault")), &QPushButton::clicked,
            count("default"));
    connect(form->findChild<QCheckBox *>(QStringLiteral("checkBoxOn")), &QCheckBox::toggled,
            count("toggled"));
    // The signal is overloaded in some Qt versions, hence the explicit choice of the int form.
    // activated reports each pick by the user, even one that leaves the index as it was.
    connect(combo, QOverload<int>::of(&QComboBox::activated), count("picked"));
    connect(&menu, &QMenu::aboutToShow, count("menu"));
    // Counted apart from the opening: a repeat landing in the open menu could trigger one of its
    // entries, which would show up as "chosen".
    connect(&menu, &QMenu::triggered, count("chosen"));
    // textEdited reports typing and not text set by code, so the count is that of the keystrokes
    // that took effect.
    connect(form->findChild<QLineEdit *>(QStringLiteral("lineEditName")), &QLineEdit::textEdited,
            count("typed"));
    connect(form->findChild<QPlainTextEdit *>(QStringLiteral("plainTextNotes")),
            &QPlainTextEdit::blockCountChanged, count("lines"));
    connect(&dialog, &QDialog::rejected, count("rejected"));
    connect(&home, &QDialog::rejected, count("rejected"));
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Tab to the control, as the operator gets there.
    for (int i = 0; i < 10 && !(dialog.focusWidget() && dialog.focusWidget()->objectName() == focus); ++i)
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    // There are eight stops in this form, so ten Tabs reach any of them; a control that Tab misses
    // fails here.
    QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
    if (openListFirst) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
        // The list opens with some delay. Going on before it is visible would send the next keys
        // to the closed combo box, and the held key would not start in the list.
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Down);
    }

    // Held for a dozen repeats; a menu still open then is closed by Escape.
    bool held = true;
    QTimer closer;
    closer.setInterval(5);
    // While the key is held, an open popup is left alone so that the repeats arrive in it; closing
    // it earlier would send them elsewhere and test something different.
    connect(&closer, &QTimer::timeout, [&held] {
        if (QWidget *popup = QApplication::activePopupWidget(); popup && !held)
            QTest::keyClick(popup, Qt::Key_Escape);
    });
    closer.start();
    // The condition is true from the twelfth repeat on; with 0 to 11 repeats the key stays down.
    // It also updates the flag the timer reads, so that a menu is closed only after the last
    // repeat. Both are captured by reference and have to outlive the held key.
    HeldKey press(
        &dialog, Qt::Key(key),
        [&] {
            held = press.repeats() < 12;
            return !held;
        },
        Qt::NoModifier, 30, unmarkedRepeat);
    QTRY_VERIFY(press.isReleased());
    // The closing timer may need another round after the release. The counts are read only when no
    // popup is left, since its loop could still be handling events.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QStringList seen;
    // A QMap is walked in the order of its keys, so the text does not depend on which effect came
    // first.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        seen << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    QCOMPARE(seen.join(QLatin1Char(' ')), acted);
}

// A press that comes soon after the key's release, but not with it, is the
// operator's own: it acts.
void TestAppUiLoader::quickSecondPressActs_data()
{
    QTest::addColumn<int>("gapMs"); // from the release to the next press
    QTest::addColumn<int>("saved");
    // X11 reports an unmarked repeat as a release and a press that bear the same time, which is
    // what a gap of 0 reproduces. This row must therefore yield one click, while the others yield
    // two.
    QTest::newRow("with the release: a repeat") << 0 << 1;
    QTest::newRow("a double press") << 40 << 2;
    QTest::newRow("a second press") << 300 << 2;
}

void TestAppUiLoader::quickSecondPressActs()
{
    QFETCH(int, gapMs);
    QFETCH(int, saved);
    QDialog dialog;
    QWidget *form = loadTranslatedForm(HeldKeysFormUi, &dialog);
    QVERIFY(form);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(form);
    auto *save = form->findChild<QToolButton *>(QStringLiteral("toolButtonSave"));
    QVERIFY(save);
    int clicks = 0;
    connect(save, &QToolButton::clicked, [&clicks] { ++clicks; });
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The focus is set directly, as reaching the button with Tab is covered by other cases and
    // extra key events would only blur the timing here.
    save->setFocus(Qt::TabFocusReason);
    QCOMPARE(dialog.focusWidget(), save);
    // As the window system gives a keyboard's Return: its scan code and the
    // time of each event.
    ulong time = 700000;
    // Goes in at the window system level because that is where an event can be given its own time
    // and scan code. The flush delivers it at once, so the click counter is up to date when the
    // call returns.
    auto send = [&](QEvent::Type type, ulong at) {
        QWindowSystemInterface::handleExtendedKeyEvent(
            dialog.windowHandle(), at, type, Qt::Key_Return, Qt::NoModifier, 36, 0, 0, QStringLiteral("\r"));
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    // The gaps exist only in these times; nothing waits between the calls. For a gap of 40 the
    // events lie at 700000, 700090, 700130 and 700220. Telling a repeat from a new press has to
    // rest on the times the events carry, as a clock read on delivery would see almost no gap in
    // any row.
    send(QEvent::KeyPress, time);
    send(QEvent::KeyRelease, time += 90);
    send(QEvent::KeyPress, time += ulong(gapMs));
    send(QEvent::KeyRelease, time += 90);
    QCOMPARE(clicks, saved);
}

void TestAppUiLoader::tableRowsFollowTheFocus_data()
{
    QTest::addColumn<bool>("tableTakesFocus");
    QTest::addColumn<bool>("severalRows"); // ticked rows are its selection
    // In the first row Tab has to pass over the table itself and still visit the controls in its
    // cells; the second adds the table as a stop of its own.
    QTest::newRow("table without focus, one row selected") << false << false;
    QTest::newRow("table with focus, one row selected") << true << false;
    QTest::newRow("table without focus, ticked rows selected") << false << true;
}

// Tab goes through the controls in a table's rows and on out of the table,
// Shift+Tab back; the table's current row is the row of the control with the
// focus, and a table that selects one row shows it so. A table whose
// selection is its ticked rows keeps that selection. A click on another
// row's text takes the focus there (or to the table, when it takes it).
void TestAppUiLoader::tableRowsFollowTheFocus()
{
    QFETCH(bool, tableTakesFocus);
    QFETCH(bool, severalRows);
    QDialog dialog;
    QWidget *form = loadTranslatedForm(TableFormUi, &dialog);
    QVERIFY(form);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(form);
    auto *table = form->findChild<QTableWidget *>(QStringLiteral("tableWidgetRows"));
    QVERIFY(table);
    table->setFocusPolicy(tableTakesFocus ? Qt::StrongFocus : Qt::NoFocus);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(severalRows ? QAbstractItemView::MultiSelection
                                        : QAbstractItemView::SingleSelection);
    table->setColumnCount(2);
    table->setRowCount(3);
    QList<QCheckBox *> boxes;
    for (int row = 0; row < 3; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("Row %1").arg(row)));
        auto *box = new QCheckBox(QStringLiteral("on"));
        box->setObjectName(QStringLiteral("box%1").arg(row));
        // The box sits in a container, not directly in the cell. Finding the row of the focused
        // control thus means going up from the control to the widget that was set on the cell. The
        // table takes ownership of items and cell widgets.
        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(box);
        table->setCellWidget(row, 1, cell);
        boxes << box;
    }
    // Stands for a ticked row. The Rows flag extends the single index to the entire row, which
    // selectedRows needs, as it reports fully selected rows only.
    if (severalRows)
        table->selectionModel()->select(table->model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Gives the selected rows as text, such as "0,2". Sorting makes the result independent of the
    // order of selection; sorting as text is enough for the single-digit rows here.
    auto selected = [table] {
        QStringList rows;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            rows << QString::number(index.row());
        rows.sort();
        return rows.join(QLatin1Char(','));
    };
    // Describes where the focus is. For a box it adds the current row and the selection, as in
    // "box1 row 1 [1]", so one comparison covers all three; for other widgets the name alone is
    // returned.
    auto stop = [&dialog, table, &selected] {
        const QString name = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
        return name.startsWith(QLatin1String("box"))
                   ? QStringLiteral("%1 row %2 [%3]").arg(name).arg(table->currentRow()).arg(selected())
                   : name;
    };
    QCOMPARE(stop(), QStringLiteral("lineEditFilter"));
    QStringList forward;
    // Three boxes and the Add button make four stops, and a table that takes the focus itself
    // makes five, coming before its boxes.
    for (int i = 0; i < (tableTakesFocus ? 5 : 4); ++i) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        forward << stop();
    }
    // With ticked rows the selection stays at row 2 wherever the focus goes, giving "box0 row 0
    // [2]". With a single selection it follows the focus, giving "box0 row 0 [0]".
    const QString one = severalRows ? QStringLiteral("2") : QString();
    QStringList expected;
    if (tableTakesFocus)
        expected << QStringLiteral("tableWidgetRows");
    for (int row = 0; row < 3; ++row)
        expected
            << QStringLiteral("box%1 row %1 [%2]").arg(row).arg(severalRows ? one : QString::number(row));
    expected << QStringLiteral("pushButtonAdd");
    QCOMPARE(forward, expected);
    // The focus is on the Add button now, so the first step back enters the table at its last box
    // and the second reaches box 1. Current row and selection must follow backwards too.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Backtab);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Backtab);
    QCOMPARE(stop(), QStringLiteral("box1 row 1 [%1]").arg(severalRows ? one : QStringLiteral("1")));

    // Clicks the text in the first column, not the box. The event goes to the viewport, which
    // receives a table's mouse events and whose coordinates visualRect uses.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(0, 0)).center());
    QCOMPARE(table->currentRow(), 0);
    // A table that takes the focus keeps it after the click. Otherwise it goes to the box in the
    // clicked row, and under multiple selection the click adds row 0 to row 2, hence "0,2".
    if (tableTakesFocus)
        QCOMPARE(stop(), QStringLiteral("tableWidgetRows"));
    else if (severalRows)
        QCOMPARE(stop(), QStringLiteral("box0 row 0 [0,2]")); // the click ticks the row, as before
    else
        QCOMPARE(stop(), QStringLiteral("box0 row 0 [0]"));
}

// Supplies a main function that creates a QApplication, which the widgets here need, and then runs
// the cases. The moc output has to be included below because classes with Q_OBJECT are declared in
// a source file, not in a header.
QTEST_MAIN(TestAppUiLoader)
#include "tst_appuiloader.moc"
