// The dark theme's controls, offscreen in both layouts with the theme
// installed as the log-in window installs it: radio buttons with a visible
// checked and unchecked state, spin boxes with arrows, placeholder texts
// dimmer than typed ones. Drop-lists: tst_lookdroplists; the places of the
// look fixed one by one: tst_lookplaces.
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <DarkTheme.h>
#include <ViewTestKit.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

using namespace LookChecks;
using LookCatalogue::Shown;

class TstLookControls : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY2(LookCatalogue::useProgramFont(), qPrintable(appFamily())); }


    void radioButtons_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"deviceAdd", "autoSearch", "scheduleEditor", "ruleEditorAll"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // A checked radio button shows the blue dot, an unchecked one a light ring
    // on the dark ground and no blue.
    void radioButtons()
    {
        QFETCH(QString, name);
        Shown shown(name);
        QVERIFY(shown.widget());
        int checked = 0;
        int unchecked = 0;
        for (QRadioButton *radio : shown.top()->findChildren<QRadioButton *>()) {
            if (!radio->isVisible() || !radio->isEnabled())
                continue;
            const QImage image = radio->grab().toImage();
            const QRect indicator = radioIndicator(radio);
            const int blue = pixelsNear(image, indicator, qRgb(0x05, 0x99, 0xff), 24);
            const int ring = lightPixels(image, indicator, 80);
            const QString what = QStringLiteral("%1: blue %2, ring %3").arg(radio->objectName()).arg(blue).arg(ring);
            if (radio->isChecked()) {
                QVERIFY2(blue >= indicator.width(), qPrintable(what));
                ++checked;
            } else {
                QVERIFY2(blue == 0 && ring >= indicator.width(), qPrintable(what));
                ++unchecked;
            }
        }
        QVERIFY(checked > 0);
        QVERIFY(unchecked > 0);
    }

    // Every time box of the schedule editor shows an up and a down arrow.
    void spinBoxArrows()
    {
        Shown shown(QStringLiteral("scheduleEditor"));
        QVERIFY(shown.widget());
        const QList<QAbstractSpinBox *> boxes = shown.widget()->findChildren<QAbstractSpinBox *>();
        QCOMPARE(boxes.size(), 6);
        for (QAbstractSpinBox *box : boxes) {
            const QImage image = box->grab().toImage();
            const QRect up = spinUpButton(box);
            const QRect down = spinDownButton(box);
            QVERIFY(!up.isEmpty() && !down.isEmpty() && up.bottom() < down.bottom());
            QVERIFY2(lightPixels(image, up, 140) >= 3, qPrintable(box->objectName()));
            QVERIFY2(lightPixels(image, down, 140) >= 3, qPrintable(box->objectName()));
        }
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("edit");
        const auto row = [](const char *name, const char *edit) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), QLatin1String(edit))))
                << QString::fromLatin1(name) << QString::fromLatin1(edit);
        };
        row("login", "lineEditUserName");
        row("login", "lineEditPassword");
        row("cameraPage", "lineEditSavePreset");
        row("emailSetting", "lineEditMail");
        row("forgotPassword", "lineEditForgetMail");
        row("scheduleList", "lineEditFilter");
        row("ruleEditorAll", "lineEditFilter");
        row("ruleMail", "lineEditMail");
    }
    // A placeholder is drawn, dimmer than the white of typed text.
    void placeholders()
    {
        QFETCH(QString, name);
        QFETCH(QString, edit);
        Shown shown(name);
        QVERIFY(shown.widget());
        auto *field = shown.child<QLineEdit>(qPrintable(edit));
        QVERIFY(field);
        if (name == QLatin1String("ruleEditorAll")) {
            // The filter shows with the device list.
            auto *select = shown.child<QRadioButton>("rbtnSelectDevice");
            QVERIFY(select);
            select->click();
            QTRY_VERIFY(field->isVisible());
        }
        field->clear();
        field->clearFocus();
        QVERIFY(!field->placeholderText().isEmpty());
        QTRY_COMPARE(field->palette().color(QPalette::PlaceholderText), DarkTheme::placeholderColor());
        const int placeholder = lightestText(field);
        QVERIFY2(placeholder >= 90 && placeholder <= 160, qPrintable(QString::number(placeholder)));
        // Typed text is white where the field takes input (the preset field
        // waits for a camera to be chosen).
        if (!field->isEnabled())
            return;
        field->setEchoMode(QLineEdit::Normal);
        field->setText(QStringLiteral("Typed"));
        QVERIFY2(lightestText(field) >= 230, qPrintable(QString::number(lightestText(field))));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookControls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookcontrols.moc"
