// The program in Chinese (Taiwan), in Korean and in English, at both layouts:
// the language is chosen and loaded as the system page does, then ten windows
// are built (the camera page, the three setup pages, the maintenance page and
// five dialogs) and every text they show is read back: labels, buttons,
// titles, tool tips, place-holders, combo entries and table headers. A text
// that is one of the program's English texts with a translation means it did
// not pass through the translator in the class that shows it (a lost context,
// or a text set without tr()); in English those are the source texts the
// English file corrects ("Update successfully."). Message boxes the windows open are
// read the same way, and so is a file chooser, whose texts are Qt's own.
//
// With BRAXEL_SCREENSHOT_DIR set, each window is also saved there as a PNG
// (locale_layout_window.png) for a look at clipped texts.
#include "MainPageTestKit.h"
#include "TreePaths.h"

#include <LookChecks.h>
#include <ModalAnswerer.h>
#include <TranslationCatalog.h>

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DeviceListTransfer.h>
#include <DialogAboutPage.h>
#include <DialogDeviceControlSchedule.h>
#include <DialogModifyDevice.h>
#include <DialogMultiFirmwareUpdate.h>
#include <DialogScheduling.h>
#include <DialogSystemNotiModify.h>
#include <DialogSystemNotification.h>
#include <FileChooser.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <Util.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace MainPageTestKit;

namespace {

// English texts of the program that have a translation in the language.
QSet<QString> translatedSources(const QString &locale)
{
    QSet<QString> sources;
    const QString ts =
        TreePaths::source("vantiro/app/translations/Vantiro_%1.ts").arg(locale);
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

// Han characters for Chinese, Hangul syllables for Korean.
bool inScript(const QString &text, const QString &locale)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (locale == QLatin1String("zh_TW") && u >= 0x4E00 && u <= 0x9FFF)
            return true;
        if (locale == QLatin1String("ko_KR") && u >= 0xAC00 && u <= 0xD7A3)
            return true;
    }
    return false;
}

// What a file chooser shows in Qt's words: its labels, buttons and their tool
// tips, the list's column heads, the first place on the left ("Computer"),
// and the type and date of each entry of the open folder.
QList<QPair<QString, QString>> chooserTexts(QFileDialog *chooser)
{
    QList<QPair<QString, QString>> texts;
    const auto add = [&texts](const QString &where, const QString &text) {
        if (!text.trimmed().isEmpty())
            texts << qMakePair(where, text);
    };
    for (QLabel *label : chooser->findChildren<QLabel *>()) {
        if (label->isVisible())
            add(label->objectName(), label->text());
    }
    for (QAbstractButton *button : chooser->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        add(button->objectName(), button->text());
        add(button->objectName() + QStringLiteral(" tip"), button->toolTip());
    }
    auto *list = chooser->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (list && list->model()) {
        QAbstractItemModel *model = list->model();
        for (int column = 0; column < model->columnCount(); ++column)
            add(QStringLiteral("column %1").arg(column),
                model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            for (int column : {2, 3})
                add(QStringLiteral("entry %1 column %2").arg(row).arg(column),
                    model->index(row, column, list->rootIndex()).data().toString());
        }
    }
    if (auto *places = chooser->findChild<QListView *>(QStringLiteral("sidebar")))
        add(QStringLiteral("places"), places->model()->index(0, 0).data().toString());
    return texts;
}

// The places whose names the chooser's list on the left cuts short.
QStringList cutPlaces(QFileDialog *chooser)
{
    QStringList cut;
    auto *places = chooser->findChild<QListView *>(QStringLiteral("sidebar"));
    if (!places)
        return {QStringLiteral("no list of places")};
    for (int row = 0; row < places->model()->rowCount(); ++row) {
        const QModelIndex index = places->model()->index(row, 0);
        const int need = places->sizeHintForIndex(index).width();
        if (need > places->viewport()->width())
            cut << QStringLiteral("\"%1\" needs %2 px, has %3")
                       .arg(index.data().toString())
                       .arg(need)
                       .arg(places->viewport()->width());
    }
    return cut;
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
    QTemporaryDir chooserFolder;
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

    // Opens the program's file chooser on a folder with a sub-folder and a
    // list file, and reads it once the folder's entries are listed.
    void readChooser()
    {
        windowsRead << QStringLiteral("file chooser");
        QList<QPair<QString, QString>> texts;
        QStringList cut;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!chooser || !chooser->isVisible())
                return;
            texts = chooserTexts(chooser);
            const auto listed = [&texts](const char *where) {
                return std::any_of(texts.begin(), texts.end(), [where](const QPair<QString, QString> &text) {
                    return text.first == QLatin1String(where);
                });
            };
            // Qt's gatherer fills the entries' types and dates in a while.
            if (!(listed("entry 0 column 3") && listed("entry 1 column 3")) && waited.elapsed() < 20000)
                return;
            poll.stop();
            cut = cutPlaces(chooser);
            const QString folder = qEnvironmentVariable("BRAXEL_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                chooser->grab().save(
                    QStringLiteral("%1/%2_%3_chooser.png").arg(folder, locale).arg(resolution));
            chooser->reject();
        });
        poll.start();
        const QString chosen = FileChooser::openFile(nullptr, DeviceListTransfer::tr("Import Device"),
                                                     chooserFolder.path(), QStringLiteral("CSV (*.csv)"));
        QVERIFY(chosen.isEmpty());
        QVERIFY2(texts.size() > 10, qPrintable(QString::number(texts.size())));
        for (const QString &place : cut)
            faults << QStringLiteral("file chooser place cut: ") + place;
        QStringList shown;
        for (const auto &text : qAsConst(texts)) {
            shown << text.second;
            // English has no Qt translation to load; every other language's
            // texts are in its script (a date in the system's form is not).
            if (locale != QLatin1String("en_US") && !inScript(text.second, locale))
                faults << QStringLiteral("file chooser %1: \"%2\"").arg(text.first, text.second);
        }
        if (locale == QLatin1String("en_US")) {
            // The reader reads what the other languages are checked on.
            for (const char *qtText : {"Look in:", "Cancel", "Date Modified", "Computer", "Folder", "Back"})
                QVERIFY2(shown.contains(QLatin1String(qtText)), qtText);
        }
    }

    // A firmware dialog without a download server: the failure stands alone
    // in its row (no "Checking" beside it) and every text fits its cell.
    void checkFirmwareRows(DialogMultiFirmwareUpdate *firmware)
    {
        auto *table = firmware->findChild<QTableWidget *>(QStringLiteral("tableWidgetMultiFirmwareUpdate"));
        QVERIFY(table && table->rowCount() > 0);
        QCOMPARE(firmware->getAutoState(), 3);
        QVERIFY(QMetaObject::invokeMethod(firmware, "updateFirmwareUpdateDeviceListStatus"));
        const QString failure =
            QCoreApplication::translate("DialogMultiFirmwareUpdate", "Failed to dowload auto cfg");
        const QString checking = QCoreApplication::translate("DialogMultiFirmwareUpdate", "Checking");
        int failed = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString status = table->item(row, 7) ? table->item(row, 7)->text() : QString();
            const QString server = table->item(row, 6) ? table->item(row, 6)->text() : QString();
            if (status == failure) {
                ++failed;
                if (server.startsWith(checking))
                    faults << QStringLiteral("firmware row %1: \"%2\" beside \"%3\"")
                                  .arg(row)
                                  .arg(server, status);
            }
        }
        QVERIFY(failed > 0);
        firmware->show();
        QCoreApplication::processEvents();
        for (const QString &problem : LookChecks::cellProblems(table) + LookChecks::labelProblems(firmware) +
                                          LookChecks::headerProblems(firmware))
            faults << QStringLiteral("firmware: ") + problem;
    }

private slots:
    void initTestCase()
    {
        startFolder = QDir::currentPath();
        QVERIFY(chooserFolder.isValid());
        QVERIFY(QDir(chooserFolder.path()).mkdir(QStringLiteral("cameras")));
        QFile list(chooserFolder.filePath(QStringLiteral("devices.csv")));
        QVERIFY(list.open(QIODevice::WriteOnly) && list.write("1|2\n") == 4);
        list.close();
        QVERIFY(QFileInfo::exists(VANTIRO_QM_DIR + QStringLiteral("/Vantiro_zh_TW.qm")));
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
        QTest::newRow("en_US 1080") << "en_US" << 0 << 1080;
        QTest::newRow("en_US 720") << "en_US" << 0 << 720;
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
        const bool inEnglish = language == 0;
        // In English the texts to miss are the corrected ones.
        QVERIFY(
            english.contains(inEnglish ? QStringLiteral("Update successfully.") : QStringLiteral("Connecting...")));

        // The language as the system page sets it: the setting, then the load
        // from the program's folder.
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
        QVERIFY(QDir::setCurrent(VANTIRO_QM_DIR));
        QVERIFY(util.loadLanguage());
        const char *const languageNames[] = {"English", "繁體中文", "한국어"};
        QCOMPARE(QCoreApplication::translate("", "ID_LANGUAGE"), QString::fromUtf8(languageNames[language]));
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
        if (!inEnglish)
            QVERIFY(view->viewForm().fourStateLabels.at(1)->text() != QLatin1String(notShown));
        read(QStringLiteral("camera"), page);
        click("labelSetupBtn");
        click("labelDeviceBtn");
        read(QStringLiteral("setup-device"), page);
        click("labelUserBtn");
        read(QStringLiteral("setup-user"), page);
        {
            // The kind of account in the language ("Admin" in English, as the
            // manual and the user dialog name it); the account keeps type 0.
            auto *users = page->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
            QVERIFY(users && users->rowCount() > 0 && users->item(0, 2));
            QCOMPARE(rig.model().model()->getPTZAccountList().first().type, 0);
            const QString admin = QCoreApplication::translate("StackedWidgetSetup", "admin");
            QCOMPARE(users->item(0, 2)->text(), admin);
            if (inEnglish)
                QCOMPARE(admin, QStringLiteral("Admin"));
            else
                QVERIFY2(!admin.contains(QLatin1String("dmin")), qPrintable(admin));
        }
        click("labelSystemBtn");
        read(QStringLiteral("setup-system"), page);
        {
            auto *manual = page->findChild<QLabel *>(QStringLiteral("labelUserManual"));
            QVERIFY(manual);
            QCOMPARE(manual->text(), QCoreApplication::translate("StackedWidgetSetup", "User Manual"));
            if (inEnglish)
                QCOMPARE(manual->text(), QStringLiteral("User Manual"));
        }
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
            // Cameras that are on and let in: nothing but the missing server
            // keeps them from an update.
            DeviceList reachable = devices;
            for (PTZDevice &device : reachable) {
                device.status = 1;
                device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
            }
            auto *firmware = new DialogMultiFirmwareUpdate(reachable);
            // Auto mode without a download server warns once.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 10000);
            readBox(QStringLiteral("firmware"), boxes.seen.first());
            checkFirmwareRows(firmware);
            readDialog(QStringLiteral("firmware"), firmware);
        }
        readDialog(QStringLiteral("notifications"), new DialogSystemNotification({}, groups, devices));
        QList<PTZGroup> editorGroups = groups;
        readDialog(QStringLiteral("notification-rule"), new DialogSystemNotiModify(&editorGroups, &devices));
        readDialog(QStringLiteral("schedules"), new DialogScheduling());
        readDialog(QStringLiteral("about"), new DialogAboutPage());
        readChooser();

        QCOMPARE(windowsRead.size(), 14);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Texts put together from pieces, in English: the import's result in
    // sentences, the export's message, the schedule editor's refusal.
    void composedTextsInEnglish()
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), 0);
        QVERIFY(QDir::setCurrent(VANTIRO_QM_DIR));
        QVERIFY(util.loadLanguage());
        QCOMPARE(QCoreApplication::translate("", "ID_LANGUAGE"), QStringLiteral("English"));
        DeviceListTransfer::Summary summary;
        summary.addedDevices = 3;
        summary.failedDevices = 1;
        summary.mergedGroups = 1;
        QCOMPARE(DeviceListTransfer::summaryText(4, 1, summary),
                 QStringLiteral("Import result: \n\n"
                                "Devices in the file: 4.\nGroups in the file: 1.\n"
                                "Devices added: 3.\nDevices replaced: 0.\nDevices not imported: 1.\n"
                                "Groups added: 0.\nGroups merged: 1.\nGroups not imported: 0.\n"
                                "Devices left out of groups: 0.\n"));
        QVERIFY2(DeviceListTransfer::exportDoneText(QStringLiteral("/data/list.csv"))
                     .startsWith(QStringLiteral(" Exported. \n[/data/list.csv]\n")),
                 qPrintable(DeviceListTransfer::exportDoneText(QStringLiteral("/data/list.csv"))));

        QVERIFY(rig.openModel(3));
        QList<PTZGroup> groups = rig.model().model()->getPTZGroupList();
        DeviceList devices = rig.model().model()->getPTZDeviceList();
        DialogDeviceControlSchedule editor(&groups, &devices);
        for (QCheckBox *day : editor.findChildren<QCheckBox *>())
            day->setChecked(false);
        ModalAnswerer boxes;
        editor.on_btnSave_clicked();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Select at least one day."));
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
