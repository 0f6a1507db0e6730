// A language changed on Setup -> System (once, or several times in a row)
// while the camera page, the three setup pages and the maintenance page are
// built: every page must then look as it does in a main page built afresh in
// the last language. Both pages are walked the same way and each visible
// widget is read: its style sheet, font, filled colours, texts, pictures and
// icons, check state, table headers (their visibility, texts and check-all
// box), the texts of the table cells, and which widgets are shown at all. Any
// difference is listed with the page it was seen on.
#include "MainPageTestKit.h"
#include "TreePaths.h"

#include <CheckboxHeader.h>
#include <DarkTheme.h>
#include <StackedWidgetSetup.h>
#include <Util.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace MainPageTestKit;

namespace {

// Where a widget sits under the root: object names, or class and place among
// its siblings of that class for the unnamed ones.
QString widgetPath(const QWidget *root, const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget()) {
        QString part = w->objectName();
        if (part.isEmpty()) {
            int place = 0;
            if (const QObject *parent = w->parent()) {
                for (const QObject *sibling : parent->children()) {
                    if (sibling == w)
                        break;
                    if (sibling->isWidgetType() && sibling->metaObject() == w->metaObject())
                        ++place;
                }
            }
            part = QStringLiteral("%1#%2").arg(QLatin1String(w->metaObject()->className())).arg(place);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString pictureDigest(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < image.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4);
    return QStringLiteral("%1x%2:%3")
        .arg(image.width())
        .arg(image.height())
        .arg(QString::fromLatin1(hash.result().toHex().left(12)));
}

QString headerLook(const QHeaderView *header)
{
    QStringList parts;
    QAbstractItemModel *model = header->model();
    for (int section = 0; model && section < header->count(); ++section)
        parts << model->headerData(section, header->orientation()).toString();
    QString look = QStringLiteral("sections=[%1]").arg(parts.join(QLatin1Char('|')));
    if (auto *checkable = qobject_cast<const CheckboxHeader *>(header))
        look += QStringLiteral(" checkAll=%1/%2").arg(checkable->isCheckable()).arg(checkable->isChecked());
    return look;
}

// What a person sees of one widget.
QString widgetLook(const QWidget *root, const QWidget *w)
{
    if (!w->isVisibleTo(root))
        return QStringLiteral("hidden");
    QStringList look;
    look << QStringLiteral("class=") + QLatin1String(w->metaObject()->className());
    look << QStringLiteral("sheet=") + w->styleSheet();
    // The family drawn and the size in pixels: a style sheet's font-size
    // gives a pixel size, which pointSizeF does not show.
    // An item view draws its items in its own font, and its viewport draws
    // no text: the viewport's size depends only on whether the view was
    // shown before its font was set, which differs between two fresh pages
    // too. Its family still counts (the cell widgets made in it take it).
    const QFontInfo drawn(w->font());
    const auto *view = qobject_cast<const QAbstractItemView *>(w->parentWidget());
    if (view && view->viewport() == w)
        look << QStringLiteral("font=%1 drawn=%2").arg(w->font().family(), drawn.family());
    else
        look << QStringLiteral("font=%1/%2 drawn=%3/%4px")
                    .arg(w->font().family())
                    .arg(w->font().pointSizeF())
                    .arg(drawn.family())
                    .arg(drawn.pixelSize());
    if (w->autoFillBackground())
        look << QStringLiteral("fill=%1/%2")
                    .arg(w->palette().color(w->backgroundRole()).name(),
                         w->palette().color(w->foregroundRole()).name());
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        if (!pixmap.isNull())
            look << QStringLiteral("picture=") + pictureDigest(pixmap);
        else
            look << QStringLiteral("text=") + label->text();
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        look << QStringLiteral("text=") + button->text();
        look << QStringLiteral("icon=") +
                    (button->icon().isNull() ? QStringLiteral("none") : pictureDigest(button->icon().pixmap(24)));
        look << QStringLiteral("checked=%1").arg(button->isChecked());
    }
    if (auto *combo = qobject_cast<const QComboBox *>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        look << QStringLiteral("items=[%1] current=%2").arg(items.join(QLatin1Char('|'))).arg(combo->currentIndex());
    }
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        look << QStringLiteral("text=%1 placeholder=%2").arg(edit->text(), edit->placeholderText());
    if (auto *header = qobject_cast<const QHeaderView *>(w))
        look << headerLook(header);
    if (auto *table = qobject_cast<const QTableView *>(w))
        look << QStringLiteral("header=%1").arg(table->horizontalHeader()->isVisibleTo(root));
    if (auto *table = qobject_cast<const QTableWidget *>(w)) {
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column)
                if (const QTableWidgetItem *item = table->item(row, column))
                    cells << QStringLiteral("%1,%2:%3").arg(row).arg(column).arg(item->text());
        look << QStringLiteral("cells=[%1]").arg(cells.join(QLatin1Char('|')));
    }
    look << QStringLiteral("enabled=%1").arg(w->isEnabled());
    return look.join(QStringLiteral("; "));
}

using Looks = QMap<QString, QString>;

Looks readLooks(QWidget *root)
{
    Looks looks;
    looks.insert(QStringLiteral("."), widgetLook(root, root));
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Only what lies in the window: pop-ups and tool-tips are windows of their own.
        if (w->isWindow())
            continue;
        looks.insert(widgetPath(root, w), widgetLook(root, w));
    }
    return looks;
}

// The pages in the order an operator visits them, by the labels clicked.
struct Stop
{
    const char *name;
    QList<const char *> labels;
};

const QList<Stop> &tour()
{
    static const QList<Stop> stops = {
        // Where the language was changed: read before anything is clicked.
        {"setup-system", {}},
        {"setup-device", {"labelDeviceBtn"}},
        {"setup-user", {"labelUserBtn"}},
        {"camera", {"labelCameraBtn"}},
        {"management", {"labelManageBtn"}},
        {"setup-device again", {"labelSetupBtn", "labelDeviceBtn"}},
    };
    return stops;
}

} // namespace

class TstMainPageLanguageChange : public QObject
{
    Q_OBJECT

    PageRig rig;
    Util util; // holds the installed translator, as the log-in window's does
    QString startFolder;

    static void setLanguageSetting(int language)
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
    }

    bool click(const char *label)
    {
        if (!rig.clickLabel(label))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    // The page built and shown, with every page visited once.
    DialogMainPage *openAndVisit(int layout)
    {
        DialogMainPage *page = rig.openPage(layout);
        if (!page)
            return nullptr;
        page->show();
        QCoreApplication::processEvents();
        for (const char *label : {"labelCameraBtn", "labelSetupBtn", "labelDeviceBtn", "labelUserBtn",
                                  "labelSystemBtn", "labelManageBtn", "labelSetupBtn", "labelSystemBtn"}) {
            if (!click(label))
                return nullptr;
        }
        return page;
    }

    QMap<QString, Looks> readTour(DialogMainPage *page)
    {
        QMap<QString, Looks> seen;
        for (const Stop &stop : tour()) {
            for (const char *label : stop.labels)
                click(label);
            seen.insert(QLatin1String(stop.name), readLooks(page));
        }
        return seen;
    }

private slots:
    void initTestCase()
    {
        startFolder = QDir::currentPath();
        QVERIFY(QFileInfo::exists(VANTIRO_QM_DIR + QStringLiteral("/Vantiro_ko_KR.qm")));
        QVERIFY(QDir::setCurrent(VANTIRO_QM_DIR));
        // As the log-in window does: with the application's style sheet every
        // widget is one a style sheet polished, and fonts pass down otherwise.
        Util::loadAppFont();
        DarkTheme::install();
    }

    void cleanupTestCase() { QDir::setCurrent(startFolder); }

    void cleanup()
    {
        rig.closePage();
        rig.close();
        setLanguageSetting(0);
        util.loadLanguage();
    }

    // The language the page is built in, then each one chosen in turn:
    // 0 English, 1 Chinese (Taiwan), 2 Korean.
    void pagesLookAsAfterAFreshStart_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QList<int>>("languages");
        QTest::newRow("1080 English to zh_TW") << 1080 << QList<int>{0, 1};
        QTest::newRow("1080 zh_TW to ko_KR") << 1080 << QList<int>{1, 2};
        QTest::newRow("720 English to ko_KR") << 720 << QList<int>{0, 2};
        QTest::newRow("720 ko_KR to English") << 720 << QList<int>{2, 0};
    }
    void pagesLookAsAfterAFreshStart() { compareWithAFreshStart(); }

    // Changes in a row, with the pages visited between them.
    void pagesLookAsAfterSeveralChanges_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QList<int>>("languages");
        QTest::newRow("1080 English, zh_TW, ko_KR, English") << 1080 << QList<int>{0, 1, 2, 0};
        QTest::newRow("720 ko_KR, zh_TW, English") << 720 << QList<int>{2, 1, 0};
    }
    void pagesLookAsAfterSeveralChanges() { compareWithAFreshStart(); }

private:
    void compareWithAFreshStart()
    {
        QFETCH(int, layout);
        QFETCH(QList<int>, languages);
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn());

        setLanguageSetting(languages.first());
        QVERIFY(util.loadLanguage());
        DialogMainPage *page = openAndVisit(layout);
        QVERIFY(page);
        auto *chooser = page->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
        QVERIFY(chooser && chooser->isVisible());
        for (int step = 1; step < languages.size(); ++step) {
            // Changed on the system page, as the operator does, between visits
            // of the pages.
            if (step > 1) {
                readTour(page);
                QVERIFY(click("labelSetupBtn"));
                QVERIFY(click("labelSystemBtn"));
            }
            chooser->setCurrentIndex(languages.at(step));
            QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1),
                     languages.at(step));
            // The language-change events are posted; what they queue runs after them.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        const QMap<QString, Looks> changed = readTour(page);
        rig.closePage();

        // The same pages built in that language.
        DialogMainPage *fresh = openAndVisit(layout);
        QVERIFY(fresh);
        const QMap<QString, Looks> expected = readTour(fresh);

        QStringList differences;
        int widgetsCompared = 0;
        for (const Stop &stop : tour()) {
            const Looks &got = changed.value(QLatin1String(stop.name));
            const Looks &want = expected.value(QLatin1String(stop.name));
            QStringList paths = got.keys() + want.keys();
            paths.removeDuplicates();
            for (const QString &path : qAsConst(paths)) {
                ++widgetsCompared;
                const QString g = got.value(path, QStringLiteral("(absent)"));
                const QString w = want.value(path, QStringLiteral("(absent)"));
                if (g != w)
                    differences << QStringLiteral("%1: %2\n    after the change: %3\n    fresh:            %4")
                                       .arg(QLatin1String(stop.name), path, g, w);
            }
        }
        QVERIFY(widgetsCompared > 1000);
        // Out of Chinese, no widget keeps the Chinese font: not even one whose
        // font a fresh page in the same program would share.
        if (languages.last() != 1) {
            const QString chinese = QStringLiteral("font=Microsoft JhengHei/");
            for (const Stop &stop : tour()) {
                const Looks &got = changed.value(QLatin1String(stop.name));
                for (auto it = got.cbegin(); it != got.cend(); ++it)
                    if (it.value().contains(chinese))
                        differences << QStringLiteral("%1: %2 keeps the Chinese font").arg(
                                           QLatin1String(stop.name), it.key());
            }
        }
        // Each on a line of its own: Qt Test cuts a long failure message.
        for (const QString &difference : qAsConst(differences))
            qWarning().noquote() << difference;
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 differences").arg(differences.size())));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstMainPageLanguageChange test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagelanguagechange.moc"
