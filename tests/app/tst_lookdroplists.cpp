// The drop-lists of the windows an operator meets, offscreen in both layouts
// with the dark theme installed as the log-in window installs it: each shows
// its arrow on the box's own ground (the theme's other controls:
// tst_lookcontrols).
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <ToolTipLook.h>
#include <ViewTestKit.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QtTest>

using namespace LookChecks;
using LookCatalogue::Shown;

class TstLookDropLists : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY2(LookCatalogue::useProgramFont(), qPrintable(appFamily())); }

    void comboArrows_data()
    {
        QTest::addColumn<QString>("name");
        // The windows with drop-lists.
        for (const char *name : {"fileChooser", "scheduleList", "scheduleEditor", "recordingFile", "ruleList",
                                 "cameraPage"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // Every drop-list shows a light arrow on the box's own
    // ground: the drop-down button is not left to the style (a lighter strip
    // with a tiny arrow).
    void comboArrows()
    {
        QFETCH(QString, name);
        Shown shown(name);
        QVERIFY(shown.widget());
        for (QWidget *window : {shown.window.widget, shown.window.above}) {
            if (!window)
                continue;
            for (QComboBox *combo : window->findChildren<QComboBox *>()) {
                // One lying under a button only drops its list there.
                const QPoint centre = combo->mapTo(window, combo->rect().center());
                QWidget *seen = window->childAt(centre);
                if (!combo->isVisible() || !combo->isEnabled() || !seen ||
                    (seen != combo && !combo->isAncestorOf(seen)))
                    continue;
                const QImage image = combo->grab().toImage();
                const QRect arrow = comboArrow(combo).intersected(image.rect());
                QVERIFY2(!arrow.isEmpty(), qPrintable(combo->objectName()));
                const int ground = lightness(image.pixel(arrow.center().x(), arrow.top() + 1));
                const int body = lightness(image.pixel(combo->width() / 2, arrow.top() + 1));
                const QString what = QStringLiteral("%1: arrow %2 light pixels, ground %3, box %4")
                                         .arg(combo->objectName())
                                         .arg(lightPixels(image, arrow, 150))
                                         .arg(ground)
                                         .arg(body);
                QVERIFY2(lightPixels(image, arrow, 150) >= 8, qPrintable(what));
                QVERIFY2(qAbs(ground - body) <= 4, qPrintable(what));
            }
        }
    }

    // The list the Add button of the device page drops (a group shown): each
    // entry's letters stand out from its ground as text should (4.5:1), the
    // highlighted entry's too.
    void addMenuEntries()
    {
        Shown shown(QStringLiteral("deviceSetupPage"));
        QVERIFY(shown.widget());
        auto *combo = shown.widget()->findChild<QComboBox *>(QStringLiteral("comboBoxAddDevice"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        QStringList faint;
        for (int current : {0, 1}) {
            list->setCurrentIndex(list->model()->index(current, 0));
            const QImage image = list->viewport()->grab().toImage();
            for (int row = 0; row < combo->count(); ++row) {
                const QRect area = list->visualRect(list->model()->index(row, 0)).intersected(image.rect());
                QVERIFY(!area.isEmpty());
                const double ratio = ToolTipLook::contrast(image, area);
                if (ratio < 4.5)
                    faint << QStringLiteral("\"%1\" (current: \"%2\"): contrast %3")
                                 .arg(combo->itemText(row), combo->itemText(current))
                                 .arg(ratio);
            }
        }
        combo->hidePopup();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookDropLists test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookdroplists.moc"
