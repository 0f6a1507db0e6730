// The look of the dialogs an operator meets, offscreen in both layouts, with
// the program's dark theme installed as the log-in window installs it: in
// every dialog of the catalogue (LookCatalogue) every label's and table header
// section's text fits its place in the font it is drawn with, every widget
// uses the application font, table headers are 12 points times the layout's
// scale and drop-lists open in the application font. The main page's pages:
// tst_lookpages; the theme's controls and the places fixed one by one:
// tst_lookcontrols.
//
// "tst_look --shots <folder> [1080|720]" (under Xvfb,
// tools/look/take_look_shots.sh) writes a picture of every window of the
// catalogue, pages included, at both layouts or the one given, instead.
#include "LookCatalogue.h"
#include "LookChecks.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <DarkTheme.h>
#include <Util.h>
#include <ViewTestKit.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

using namespace LookChecks;
using LookCatalogue::Shown;
using LookCatalogue::Window;

namespace {

// The screenshot set: each window at the given layouts, as the screen shows it.
int writeShots(const QString &folder, const QList<int> &layouts)
{
    if (!QDir().mkpath(folder))
        return 2;
    int failures = 0;
    for (int resolution : layouts) {
        for (const QString &name : LookCatalogue::names() + LookCatalogue::pageNames()) {
            Shown shown(name, resolution);
            if (!shown.widget()) {
                qWarning("%s at %d did not show", qPrintable(name), resolution);
                ++failures;
                continue;
            }
            QTest::qWait(400); // the first frames reach the X server
            QRect area = shown.widget()->frameGeometry();
            if (shown.window.above)
                area |= shown.window.above->frameGeometry();
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                               area.width(), area.height());
            const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(resolution);
            if (!shot.save(file)) {
                qWarning("cannot write %s", qPrintable(file));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 3;
}

// The program's language for as long as it lives: the translation of the
// locale (none for English) and Setting/Language, which picks the font.
class Language
{
public:
    Language(const QString &locale, int language)
    {
        if (!locale.isEmpty())
            ok = translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)) &&
                 QCoreApplication::installTranslator(&translator);
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
    }
    ~Language()
    {
        QCoreApplication::removeTranslator(&translator);
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;
    bool loaded() const { return ok; }

private:
    QTranslator translator;
    bool ok = true;
};

} // namespace

class TstLook : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY2(LookCatalogue::useProgramFont(), qPrintable(appFamily())); }

    void everyWindow_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : LookCatalogue::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Texts fit, headers are drawn in their own font, everything is in the
    // application font.
    void everyWindow()
    {
        QFETCH(QString, name);
        Shown shown(name);
        QVERIFY(shown.widget());
        for (QWidget *window : {shown.window.widget, shown.window.above}) {
            const QString problems = window ? windowProblems(window) : QString();
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
        }
    }

    void tableHeaders_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"scheduleList", "cruiseSetting", "recordingFile", "autoSearch", "ruleList"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // The table headers' font: 12 points times the layout's scale.
    void tableHeaders()
    {
        QFETCH(QString, name);
        QFETCH_GLOBAL(int, resolution);
        const int points = int(12 * (resolution == 1080 ? 1.0 : 0.6666667));
        Shown shown(name, resolution);
        QVERIFY(shown.widget());
        int checked = 0;
        for (QHeaderView *header : shown.widget()->findChildren<QHeaderView *>()) {
            if (!header->isVisible() || header->orientation() != Qt::Horizontal)
                continue;
            QCOMPARE(header->font().pointSize(), points);
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // The list dialogs' column headings fit in the translated languages too,
    // in each language's own font: their words can be longer than the
    // English ones the columns were made for ("Reboot Time" is six wide
    // characters in Chinese).
    void translatedHeaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("language"); // Setting/Language, which picks the font
        for (const char *name : {"scheduleList", "ruleList"}) {
            QTest::addRow("%s zh_TW", name) << QString::fromLatin1(name) << QStringLiteral("zh_TW") << 1;
            QTest::addRow("%s ko_KR", name) << QString::fromLatin1(name) << QStringLiteral("ko_KR") << 2;
        }
    }
    void translatedHeaders()
    {
        QFETCH(QString, name);
        QFETCH(QString, locale);
        QFETCH(int, language);
        Language chosen(locale, language);
        QVERIFY2(chosen.loaded(), qPrintable(locale));
        Shown shown(name);
        QVERIFY(shown.widget());
        int sections = 0;
        for (QHeaderView *header : shown.widget()->findChildren<QHeaderView *>())
            sections += header->isVisible() && header->orientation() == Qt::Horizontal ? header->count() : 0;
        QVERIFY(sections > 0);
        const QStringList problems = headerProblems(shown.widget());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // And the columns still fit the table: nothing to scroll sideways.
        for (QTableWidget *table : shown.widget()->findChildren<QTableWidget *>()) {
            if (!table->isVisible())
                continue;
            const QHeaderView *header = table->horizontalHeader();
            QVERIFY2(header->length() <= table->viewport()->width(),
                     qPrintable(QStringLiteral("%1: columns %2 px wide in %3 px")
                                    .arg(table->objectName())
                                    .arg(header->length())
                                    .arg(table->viewport()->width())));
        }
    }

    void cruiseColumnsFit_data()
    {
        QTest::addColumn<QString>("locale"); // empty: English
        QTest::addColumn<int>("language");   // Setting/Language, which picks the font
        QTest::newRow("English") << QString() << 0;
        QTest::newRow("zh_TW") << QStringLiteral("zh_TW") << 1;
        QTest::newRow("ko_KR") << QStringLiteral("ko_KR") << 2;
    }
    // Cruise Management's columns fit its table in each language, a scroll
    // bar for its rows included, and Tab through the rows' controls never
    // scrolls it sideways.
    void cruiseColumnsFit()
    {
        QFETCH(QString, locale);
        QFETCH(int, language);
        Language chosen(locale, language);
        QVERIFY2(chosen.loaded(), qPrintable(locale));
        Shown shown(QStringLiteral("cruiseManagement"));
        QVERIFY(shown.widget());
        auto *table = shown.child<QTableWidget>("tableWidget");
        QVERIFY(table && table->rowCount() > 0);
        // As many rows as make the table scroll.
        const int shownRows = table->rowCount();
        for (int row = shownRows; row < 4 * shownRows; ++row) {
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(table->item(row % shownRows, 0)->text()));
        }
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QTRY_VERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
                     qPrintable(QStringLiteral("columns %1 px wide in %2 px")
                                    .arg(table->horizontalHeader()->length())
                                    .arg(table->viewport()->width())));
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        QWidget *top = shown.top();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        for (int i = 0; i < 2 * shownRows + 2; ++i) {
            QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
            QCOMPARE(table->horizontalScrollBar()->value(), 0);
        }
    }

    // The recording dialog's drop-lists open in the application font, their
    // entries fitting the list.
    void dropLists()
    {
        Shown shown(QStringLiteral("recordingFile"));
        QVERIFY(shown.widget());
        int opened = 0;
        for (QComboBox *combo : shown.widget()->findChildren<QComboBox *>()) {
            if (!combo->isVisible())
                continue;
            combo->showPopup();
            QAbstractItemView *list = combo->view();
            QTRY_VERIFY(list->isVisible());
            QCOMPARE(QFontInfo(list->font()).family(), appFamily());
            const QFontMetrics metrics(list->font());
            for (int row = 0; row < combo->count(); ++row) {
                const QString text = combo->itemText(row);
                QVERIFY2(metrics.horizontalAdvance(text) <= list->viewport()->width(), qPrintable(text));
            }
            combo->hidePopup();
            ++opened;
        }
        QVERIFY(opened > 0);
    }

    // The log-in window installs the theme for its layout.
    void loginInstallsTheme()
    {
        QFETCH_GLOBAL(int, resolution);
        qApp->setStyleSheet(QString());
        appResolution = resolution;
        QVERIFY(!DarkTheme::isInstalled());
        {
            LookCatalogue::Rig unused;
            Window window = LookCatalogue::build(QStringLiteral("login"), unused);
            QVERIFY(window.widget);
            QVERIFY(DarkTheme::isInstalled());
            QVERIFY(qApp->styleSheet().contains(QStringLiteral("QRadioButton::indicator{width:%1px")
                                                    .arg(resolution == 1080 ? 16 : 10)));
            QCOMPARE(QApplication::font().family(), appFamily());
        }
        appLogClosed = false;
        appResolution = 1080;
    }

};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    // "--shots <folder> [layout]": one layout, as on a screen of its own size.
    if ((argc == 3 || argc == 4) && qstrcmp(argv[1], "--shots") == 0) {
        QList<int> layouts(std::begin(LookCatalogue::Layouts), std::end(LookCatalogue::Layouts));
        if (argc == 4) {
            const int layout = QByteArray(argv[3]).toInt();
            if (!layouts.contains(layout))
                return 2;
            layouts = {layout};
        }
        return writeShots(QString::fromLocal8Bit(argv[2]), layouts);
    }
    TstLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_look.moc"
