// The program in Chinese (Taiwan) and in Korean, at both layouts: the language
// is chosen and loaded as the system page does, then ten windows are built
// (the camera page, the three setup pages, the maintenance page and five
// dialogs) and every text they show is read back: labels, buttons, titles,
// tool tips, place-holders, combo entries and table headers. A text that is
// one of the program's English texts with a translation means it did not pass
// through the translator in the class that shows it (a lost context, or a
// text set without tr()). Message boxes the windows open are read the same way.
//
// With BRAXEL_SCREENSHOT_DIR set, each window is also saved there as a PNG
// (locale_layout_window.png) for a look at clipped texts.
#include "MainPageTestKit.h"

#include <ModalAnswerer.h>
#include <TranslationCatalog.h>

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DialogAboutPage.h>
#include <DialogModifyDevice.h>
#include <DialogMultiFirmwareUpdate.h>
#include <DialogScheduling.h>
#include <DialogSystemNotiModify.h>
#include <DialogSystemNotification.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <Util.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace MainPageTestKit;

namespace {

// English texts of the program that have a translation in the language.
QSet<QString> translatedSources(const QString &locale)
{
    QSet<QString> sources;
    const QString ts =
        QStringLiteral(BRAXEL_SOURCE_DIR "/vantiro/app/translations/Vantiro_%1.ts").arg(locale);
    for (const TranslationCatalog::Message &m : TranslationCatalog::readTs(ts)) {
        if (m.finished && !m.translation.isEmpty() && m.translation != m.source)
            sources.insert(m.source);
    }
    return sources;
}

// Every text a person can read in the window, with the object that shows it.
QList<QPair<QString, QString>> shownTexts(QWidget *root)
{
    QList<QPair<QString, QString>> texts;
    const auto add = [&texts](QObject *owner, const QString &text) {
        if (!text.trimmed().isEmpty())
            texts << qMakePair(owner->objectName() + QLatin1Char('(') + owner->metaObject()->className() +
                                   QLatin1Char(')'),
                               text);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : qAsConst(widgets)) {
        add(w, w->windowTitle());
        add(w, w->toolTip());
        if (auto *label = qobject_cast<QLabel *>(w))
            add(w, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, button->text());
        if (auto *box = qobject_cast<QGroupBox *>(w))
            add(w, box->title());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            add(w, edit->placeholderText());
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(w, combo->itemText(i));
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                add(w, tabs->tabText(i));
        }
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                if (QTableWidgetItem *item = table->horizontalHeaderItem(c))
                    add(w, item->text());
            }
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (QTableWidgetItem *item = table->item(r, c))
                        add(w, item->text());
                }
            }
        }
    }
    return texts;
}

} // namespace

class TstMainPageTranslations : public QObject
{
    Q_OBJECT

    PageRig rig;
    Util util; // holds the installed translator, as the log-in window's does
    QString startFolder;
    QString locale;
    int resolution = 1080;
    QSet<QString> english;
    QStringList faults;
    QStringList windowsRead;

    void click(const char *labelName) { QVERIFY2(rig.clickLabel(labelName), labelName); }

    void read(const QString &window, QWidget *root)
    {
        QVERIFY2(root, qPrintable(window));
        windowsRead << window;
        int texts = 0;
        for (const auto &shown : shownTexts(root)) {
            ++texts;
            if (english.contains(shown.second))
                faults << QStringLiteral("%1 %2: \"%3\"").arg(window, shown.first, shown.second);
        }
        QVERIFY2(texts > 0, qPrintable(window));
        const QString folder = qEnvironmentVariable("BRAXEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            root->grab().save(
                QStringLiteral("%1/%2_%3_%4.png").arg(folder, locale).arg(resolution).arg(window));
        }
    }

    // A message box's title and text; English is a fault here too.
    void readBox(const QString &window, const ModalAnswerer::Seen &box)
    {
        windowsRead << window + QStringLiteral(" box");
        for (const QString &text : {box.title, box.text}) {
            if (english.contains(text))
                faults << QStringLiteral("%1 box: \"%2\"").arg(window, text);
        }
    }

    template<typename Dialog> void readDialog(const QString &window, Dialog *dialog)
    {
        dialog->show();
        QCoreApplication::processEvents();
        read(window, dialog);
        delete dialog;
    }

private slots:
    void initTestCase()
    {
        startFolder = QDir::currentPath();
        QVERIFY(QFileInfo::exists(QStringLiteral(VANTIRO_QM_DIR "/Vantiro_zh_TW.qm")));
    }

    void cleanup()
    {
        rig.closePage();
        rig.close();
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), 0);
        QDir::setCurrent(startFolder);
        util.loadLanguage();
    }

    void windowsInTheLanguage_data()
    {
        QTest::addColumn<QString>("chosenLocale");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("layout");
        QTest::newRow("zh_TW 1080") << "zh_TW" << 1 << 1080;
        QTest::newRow("zh_TW 720") << "zh_TW" << 1 << 720;
        QTest::newRow("ko_KR 1080") << "ko_KR" << 2 << 1080;
        QTest::newRow("ko_KR 720") << "ko_KR" << 2 << 720;
    }

    void windowsInTheLanguage()
    {
        QFETCH(QString, chosenLocale);
        QFETCH(int, language);
        QFETCH(int, layout);
        locale = chosenLocale;
        resolution = layout;
        faults.clear();
        windowsRead.clear();
        english = translatedSources(locale);
        QVERIFY(english.contains(QStringLiteral("Connecting...")));

        // The language as the system page sets it: the setting, then the load
        // from the program's folder.
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
        QVERIFY(QDir::setCurrent(QStringLiteral(VANTIRO_QM_DIR)));
        QVERIFY(util.loadLanguage());
        QCOMPARE(QCoreApplication::translate("", "ID_LANGUAGE"),
                 language == 1 ? QStringLiteral("繁體中文") : QStringLiteral("한국어"));
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn());
        // No download server: the system page's Update says so.
        Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), QString());
        DialogMainPage *page = rig.openPage(layout);
        QVERIFY(page);
        page->show();
        QCoreApplication::processEvents();

        // 1-5: the page's own windows; on the camera page one camera is of a
        // model the split views do not show, so its tile says so.
        StackedWidgetView *view = rig.view();
        QVERIFY(view);
        QVERIFY(!view->viewForm().fourCameraLabels.isEmpty() && view->viewForm().fourCameraLabels.at(1)->cameraItem());
        view->viewForm().fourCameraLabels.at(1)->cameraItem()->isShownInSplitView = false;
        view->showDefaultCameraLabelPic();
        const char *notShown = "This model is not available for 4 and 16 Split Screen.";
        QCOMPARE(view->viewForm().fourStateLabels.at(1)->text(),
                 QCoreApplication::translate("StackedWidgetView", notShown));
        QVERIFY(view->viewForm().fourStateLabels.at(1)->text() != QLatin1String(notShown));
        read(QStringLiteral("camera"), page);
        click("labelSetupBtn");
        click("labelDeviceBtn");
        read(QStringLiteral("setup-device"), page);
        click("labelUserBtn");
        read(QStringLiteral("setup-user"), page);
        click("labelSystemBtn");
        read(QStringLiteral("setup-system"), page);
        {
            ModalAnswerer boxes;
            QVERIFY(QMetaObject::invokeMethod(rig.setup(), "updataSupportList"));
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 10000);
            readBox(QStringLiteral("setup-system"), boxes.seen.first());
            // The real cause, in the language, naming the settings file.
            QVERIFY2(boxes.seen.first().text.contains(Util::getSystemSettingPath()),
                     qPrintable(boxes.seen.first().text));
        }
        click("labelManageBtn");
        read(QStringLiteral("management"), page);

        // 6-10: dialogs.
        const QList<PTZGroup> groups = rig.model().model()->getPTZGroupList();
        DeviceList devices = rig.model().model()->getPTZDeviceList();
        readDialog(QStringLiteral("device-dialog"), new DialogModifyDevice(groups));
        {
            ModalAnswerer boxes;
            auto *firmware = new DialogMultiFirmwareUpdate(devices);
            // Auto mode without a download server warns once.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 10000);
            readBox(QStringLiteral("firmware"), boxes.seen.first());
            readDialog(QStringLiteral("firmware"), firmware);
        }
        readDialog(QStringLiteral("notifications"), new DialogSystemNotification({}, groups, devices));
        QList<PTZGroup> editorGroups = groups;
        readDialog(QStringLiteral("notification-rule"), new DialogSystemNotiModify(&editorGroups, &devices));
        readDialog(QStringLiteral("schedules"), new DialogScheduling());
        readDialog(QStringLiteral("about"), new DialogAboutPage());

        QCOMPARE(windowsRead.size(), 13);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstMainPageTranslations test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagetranslations.moc"
