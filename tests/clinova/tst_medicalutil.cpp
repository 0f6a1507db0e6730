// What the library reads of the host's Vantiro.ini, its translator, and the
// utility functions that depend on the resolution and language settings.
#include "ClinovaTestKit.h"

#include <MedicalFormLoader.h>
#include <MedicalSettings.h>
#include <MedicalUtil.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <limits>

using namespace ClinovaTestKit;

// The tests share two things that belong to the whole process: the settings folder, which points
// at dataDir, and the current directory, which is workDir. A typical test writes Vantiro.ini,
// calls the matching load function and then checks what the library answers. Loaded values stay
// until the next load, so a test that depends on a resolution or language sets it itself, and one
// that moves the settings folder puts it back.
class TstMedicalUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void readIniSetting_data();
    void readIniSetting();
    void noFolderGivesDefaults();
    void unreadableFileGivesDefaults();
    void resolution_data();
    void resolution();
    void scrollBarPaddingFollowsHeader();
    void translator_data();
    void translator();
    void languageFont_data();
    void languageFont();
    void waitMs();
    void waitMsZeroAndNegative();
    void nextLinkId();
    void comboBoxIsTheProgramsOwn();
    void formLoaderMakesTheLibrarysComboBox();

private:
    QTemporaryDir dataDir;
    QTemporaryDir workDir;
    QString previousDir;
};

void TstMedicalUtil::initTestCase()
{
    QVERIFY(dataDir.isValid());
    QVERIFY(workDir.isValid());
    // The library loads its translations from the current directory.
    previousDir = QDir::currentPath();
    // The old directory has to be noted before this call, as cleanupTestCase returns to it.
    QVERIFY(QDir::setCurrent(workDir.path()));
    setMedicalSettingsFolder(dataDir.path());
}

void TstMedicalUtil::cleanupTestCase()
{
    // Leaves workDir before its QTemporaryDir deletes it; Windows does not remove a directory that
    // is some process's current one.
    QDir::setCurrent(previousDir);
}

// The whole text must be an integer, apart from blanks around it: "720p" and "2.5" give the
// default 55 and not 720 or 2. A null text means that the key is not written, while an empty one
// writes the key without a value; both end at the default.
void TstMedicalUtil::readIniSetting_data()
{
    QTest::addColumn<QString>("written"); // null: no key
    QTest::addColumn<int>("value");
    QTest::newRow("number") << QStringLiteral("720") << 720;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
    QTest::newRow("blanks around") << QStringLiteral("  1080  ") << 1080;
    QTest::newRow("quoted number") << QStringLiteral("\"900\"") << 900;
    QTest::newRow("text") << QStringLiteral("large") << 55;
    QTest::newRow("number and text") << QStringLiteral("720p") << 55;
    QTest::newRow("fraction") << QStringLiteral("2.5") << 55;
    QTest::newRow("empty") << QStringLiteral("") << 55;
    QTest::newRow("missing") << QString() << 55;
}

void TstMedicalUtil::readIniSetting()
{
    QFETCH(QString, written);
    QFETCH(int, value);
    // isNull and not isEmpty, or the "empty" row would be treated like the missing key. For the
    // missing key the file still gets another entry, so the default comes from the absent key and
    // not from an absent file.
    if (written.isNull())
        writeSettings(dataDir.path(), {{QStringLiteral("Other"), QStringLiteral("1")}});
    else
        writeSettings(dataDir.path(), {{QStringLiteral("Key"), written}});
    QCOMPARE(::readIniSetting(QStringLiteral("Setting"), QStringLiteral("Key"), 55), value);
    // Another group does not see the key.
    QCOMPARE(::readIniSetting(QStringLiteral("Other"), QStringLiteral("Key"), 56), 56);
}

// An empty folder must not turn into a relative path. A Vantiro.ini with 720 lies in the current
// directory as bait, and the answer still has to be the default 1080.
void TstMedicalUtil::noFolderGivesDefaults()
{
    writeSettings(workDir.path(), {{QStringLiteral("Resolution"), QStringLiteral("720")}});
    setMedicalSettingsFolder(QString());
    QCOMPARE(::readIniSetting(QStringLiteral("Setting"), QStringLiteral("Resolution"), 1080), 1080);
    setMedicalSettingsFolder(dataDir.path());
    // Takes the bait away, since workDir stays the current directory for the tests that follow.
    QFile::remove(QDir(workDir.path()).filePath(QStringLiteral("Vantiro.ini")));
}

void TstMedicalUtil::unreadableFileGivesDefaults()
{
    // A folder where the file should be: nothing can be read from it.
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkdir(QStringLiteral("Vantiro.ini")));
    setMedicalSettingsFolder(other.path());
    // Both settings are loaded afresh, so the checks see what a failed read gives and not values
    // from an earlier load: 1080 for the resolution and -1 for the language.
    loadResolutionSetting();
    loadLanguageSetting();
    QCOMPARE(medicalResolutionSetting(), 1080);
    QCOMPARE(medicalLanguageSetting(), -1);
    QCOMPARE(::readIniSetting(QStringLiteral("Setting"), QStringLiteral("LogLevel"), 4), 4);
    // Must come before the end of the function, where the other folder is deleted.
    setMedicalSettingsFolder(dataDir.path());
}

// Two separate decisions show in the rows. The scale and the sizes tied to it change only at 720;
// the row height is 60 only at 1080. So 900 gets scale 1.0 with the low row height 37. The small
// sizes are values of their own and not products of the scale: two thirds of 15, 20 and 60 would
// be 10, 13.3 and 40, but 9, 14 and 37 are expected.
void TstMedicalUtil::resolution_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("is1080");
    QTest::addColumn<QString>("headerPadding");
    QTest::addColumn<QString>("barWidth");
    QTest::newRow("1080") << QStringLiteral("1080") << 1.0 << 60 << true
                          << QStringLiteral("padding-left:15px") << QStringLiteral("width:20px");
    QTest::newRow("720") << QStringLiteral("720") << 2.0 / 3.0 << 37 << false
                         << QStringLiteral("padding-left:9px") << QStringLiteral("width:14px");
    QTest::newRow("900") << QStringLiteral("900") << 1.0 << 37 << false << QStringLiteral("padding-left:15px")
                         << QStringLiteral("width:20px");
    // Text that is no number counts as 1080, the same default as a missing file.
    QTest::newRow("not a number") << QStringLiteral("HD") << 1.0 << 60 << true
                                  << QStringLiteral("padding-left:15px") << QStringLiteral("width:20px");
}

void TstMedicalUtil::resolution()
{
    QFETCH(QString, written);
    QFETCH(double, scale);
    QFETCH(int, rowHeight);
    QFETCH(bool, is1080);
    QFETCH(QString, headerPadding);
    QFETCH(QString, barWidth);
    writeSettings(dataDir.path(), {{QStringLiteral("Resolution"), written}});
    loadResolutionSetting();
    QCOMPARE(MedicalUtil::getAppScale(), scale);
    QCOMPARE(MedicalUtil::getRowHeight(), rowHeight);
    QCOMPARE(MedicalUtil::isResolution1080(), is1080);

    QLabel header;
    // The label has a style of its own first, to show that the header style is appended and does
    // not replace what is there.
    header.setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    MedicalUtil::setTableHeaderStyle(&header);
    QVERIFY(header.styleSheet().startsWith(QStringLiteral("QLabel{color:red;}QHeaderView::section{")));
    QVERIFY2(header.styleSheet().contains(headerPadding), qPrintable(header.styleSheet()));
    QVERIFY(header.styleSheet().contains(QStringLiteral("border-bottom:1px solid #1a1a1a")));

    QTableView view;
    MedicalUtil::setScrollBarStyle(&view);
    QVERIFY(!view.showGrid());
    QVERIFY(!view.horizontalHeader()->highlightSections());
    QVERIFY(view.verticalScrollBar()->styleSheet().contains(barWidth));
    // The picture folder follows the scale, so 900 uses the full-size pictures.
    const QString pictures =
        scale < 1.0 ? QStringLiteral(":/picture720p/Picture_720p/") : QStringLiteral(":/picture/Picture/");
    for (const char *name : {"ptz_dw_hover.png", "ptz_up_hover.png"}) {
        QVERIFY(view.verticalScrollBar()->styleSheet().contains(pictures + QLatin1String(name)));
        // The path in the style sheet is not enough: Qt draws nothing for a picture it can't find,
        // so the resource itself must exist too.
        QVERIFY2(QFile::exists(pictures + QLatin1String(name)), name);
    }
    for (const char *name : {"ptz_left_hover.png", "ptz_right_hover.png"}) {
        QVERIFY(view.horizontalScrollBar()->styleSheet().contains(pictures + QLatin1String(name)));
        QVERIFY2(QFile::exists(pictures + QLatin1String(name)), name);
    }
}

// The vertical bar has to start below the header. Its top padding is the header height plus 16,
// and the border above the sub-line button is the header height itself: a height of 45 gives 61
// and 45, a height of 30 gives 46 and 30.
void TstMedicalUtil::scrollBarPaddingFollowsHeader()
{
    writeSettings(dataDir.path(), {{QStringLiteral("Resolution"), QStringLiteral("1080")}});
    loadResolutionSetting();
    QStandardItemModel model(3, 2);
    QTableView view;
    view.setModel(&model);
    // The height is fixed before the style is set, because setScrollBarStyle works the padding out
    // from the header as it is at that moment.
    view.horizontalHeader()->setFixedHeight(45);
    MedicalUtil::setScrollBarStyle(&view);
    const QString sheet = view.verticalScrollBar()->styleSheet();
    QVERIFY2(sheet.contains(QStringLiteral("padding-top: 61px;")), qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("sub-line:vertical{border-top: 45px solid #282828;")));
    // Only the first of each is replaced; the bottom padding stays.
    QVERIFY(sheet.contains(QStringLiteral("padding-bottom:16px;")));
    view.horizontalHeader()->setFixedHeight(30);
    // The second call works on a sheet that already holds 61px and 45px. It must find and replace
    // these numbers too, not just the ones the sheet started with.
    MedicalUtil::setScrollBarPadding(&view);
    QVERIFY(view.verticalScrollBar()->styleSheet().contains(QStringLiteral("padding-top: 46px;")));
    QVERIFY(view.verticalScrollBar()->styleSheet().contains(
        QStringLiteral("sub-line:vertical{border-top: 30px solid #282828;")));
}

// 0 asks for en_US and 1 for zh_TW, each without a fallback in these rows. 2, a missing key and
// text that is no number take the file of the system locale; the row with 2 and no such file falls
// back to en_US. With nothing loaded the file name is empty and tr() returns the source text.
void TstMedicalUtil::translator_data()
{
    QTest::addColumn<QString>("language");  // as written in Vantiro.ini
    QTest::addColumn<QStringList>("files"); // test translations copied in: "<from>=<as>"
    QTest::addColumn<QString>("loaded");    // the file loaded, <system> for the system locale's
    QTest::addColumn<QString>("orvena");    // tr("Orvena") afterwards

    // The third file carries its own text, "(system)", and is copied in under the name of the
    // locale of the machine running the test, so the expected text does not depend on that locale.
    const QStringList all{QStringLiteral("en_US=en_US"), QStringLiteral("zh_TW=zh_TW"),
                          QStringLiteral("sys=<system>")};
    QTest::newRow("0 English") << QStringLiteral("0") << all << QStringLiteral("Clinova_en_US.qm")
                               << QStringLiteral("Orvena (en_US)");
    QTest::newRow("1 Chinese") << QStringLiteral("1") << all << QStringLiteral("Clinova_zh_TW.qm")
                               << QStringLiteral("Orvena (zh_TW)");
    QTest::newRow("2 system locale") << QStringLiteral("2") << all << QStringLiteral("Clinova_<system>.qm")
                                     << QStringLiteral("Orvena (system)");
    QTest::newRow("2 falls back to en_US")
        << QStringLiteral("2") << QStringList{QStringLiteral("en_US=en_US"), QStringLiteral("zh_TW=zh_TW")}
        << QStringLiteral("Clinova_en_US.qm") << QStringLiteral("Orvena (en_US)");
    QTest::newRow("missing is -1") << QString() << all << QStringLiteral("Clinova_<system>.qm")
                                   << QStringLiteral("Orvena (system)");
    QTest::newRow("not a number is -1")
        << QStringLiteral("zh") << all << QStringLiteral("Clinova_<system>.qm")
        << QStringLiteral("Orvena (system)");
    QTest::newRow("1 without its file stays English")
        << QStringLiteral("1") << QStringList{QStringLiteral("en_US=en_US")} << QString()
        << QStringLiteral("Orvena");
    QTest::newRow("no file at all") << QStringLiteral("2") << QStringList() << QString()
                                    << QStringLiteral("Orvena");
    // A shorter name of the same language is not taken for the missing file.
    QTest::newRow("exact names only") << QStringLiteral("1") << QStringList{QStringLiteral("zh_TW=zh")}
                                      << QString() << QStringLiteral("Orvena");
}

void TstMedicalUtil::translator()
{
    QFETCH(QString, language);
    QFETCH(QStringList, files);
    QFETCH(QString, loaded);
    QFETCH(QString, orvena);
    const QString system = QLocale::system().name();
    QDir work(workDir.path());
    // Files left by the row before would satisfy a lookup that should fail in this one.
    for (const QString &name : work.entryList({QStringLiteral("*.qm")}, QDir::Files))
        work.remove(name);
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('='));
        QString as = parts.at(1);
        // The placeholder can only be filled in at run time, here for the file copied in and below
        // for the expected name.
        as.replace(QStringLiteral("<system>"), system);
        QVERIFY(installTranslation(workDir.path(), parts.at(0), as));
    }
    if (language.isNull())
        writeSettings(dataDir.path(), {});
    else
        writeSettings(dataDir.path(), {{QStringLiteral("Language"), language}});

    loadLanguageSetting();
    loaded.replace(QStringLiteral("<system>"), system);
    // Loading the language setting is enough to change the translator: the file name and the
    // translated text must already belong to the new language, without a call of
    // loadMedicalTranslator from the test.
    QCOMPARE(medicalTranslatorFile(), loaded);
    QCOMPARE(QCoreApplication::translate("OrvenaDLLObject", "Orvena"), orvena);
    // Installed once, also when it holds nothing.
    loadMedicalTranslator();
    QCOMPARE(QCoreApplication::translate("OrvenaDLLObject", "Orvena"), orvena);
    // True in every row, also where no file was loaded: an empty translator is installed as well.
    // The second removal finds nothing left.
    QCOMPARE(QCoreApplication::removeTranslator(medicalTranslator()), true);
    QCOMPARE(QCoreApplication::removeTranslator(medicalTranslator()), false);
    // Puts the translator back, so the next row and the later tests start with it installed, as
    // the library left it.
    QCoreApplication::installTranslator(medicalTranslator());
}

// Only language 1 takes the Chinese font; 0 and -1 share Roboto.
void TstMedicalUtil::languageFont_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("family");
    QTest::newRow("English") << QStringLiteral("0") << QStringLiteral("Roboto");
    QTest::newRow("system") << QStringLiteral("-1") << QStringLiteral("Roboto");
    QTest::newRow("Chinese") << QStringLiteral("1") << QStringLiteral("Microsoft JhengHei");
}

void TstMedicalUtil::languageFont()
{
    QFETCH(QString, language);
    QFETCH(QString, family);
    writeSettings(dataDir.path(), {{QStringLiteral("Language"), language}});
    loadLanguageSetting();
    QLabel label;
    // 14 times two thirds is about 9.33 points. The size is read back as a fraction, so rounding
    // it to whole points would fail.
    MedicalUtil::setLanguageFont(&label, 14 * (2.0 / 3.0));
    QCOMPARE(label.font().family(), family);
    QCOMPARE(label.font().pointSizeF(), 14 * (2.0 / 3.0));
    if (family == QLatin1String("Roboto")) {
        // Roboto is brought along as an application font, and Qt gives the id -1 when such a font
        // can't be registered.
        QVERIFY(MedicalUtil::applicationFontId() != -1);
        QCOMPARE(MedicalUtil::applicationFontFamilies().value(0), QStringLiteral("Roboto"));
    } else {
        // The Chinese font is not brought along. Where the system lacks it, Qt goes through the
        // list of substitutes, which must name Noto Sans CJK TC.
        QVERIFY(QFont::substitutes(family).contains(QStringLiteral("Noto Sans CJK TC"), Qt::CaseInsensitive));
    }
    MedicalUtil::setLanguageFont(nullptr, 12); // ignored
}

void TstMedicalUtil::waitMs()
{
    bool fired = false;
    // A timer of 0 ms fires only when events are processed, so the flag tells a wait that runs the
    // event loop from one that merely sleeps.
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    QElapsedTimer clock;
    // Started before the call, so the elapsed time covers the whole wait and can't come out below
    // 120 through the test's own doing.
    clock.start();
    QVERIFY(MedicalUtil::waitMs(120));
    QVERIFY(clock.elapsed() >= 120);
    QVERIFY2(fired, "events are processed while waiting");
}

// Zero and negative times return false, while a wait that ran returns true. The pending timer must
// still be waiting afterwards, which shows that no events were processed on the way.
void TstMedicalUtil::waitMsZeroAndNegative()
{
    bool fired = false;
    QTimer::singleShot(0, this, [&fired] { fired = true; });
    QVERIFY(!MedicalUtil::waitMs(0));
    QVERIFY(!MedicalUtil::waitMs(-5));
    QVERIFY2(!fired, "returns at once, without processing events");
    // Runs the event loop until the timer fires. This proves the timer was really pending, and it
    // uses up the lambda while the local flag it refers to still exists.
    QTRY_VERIFY(fired);
}

// The counter is raised first and then returned, so a last id of 0 gives 1. After the largest
// qint64 it goes on with 1: adding one there would overflow, and 0 is skipped as well.
void TstMedicalUtil::nextLinkId()
{
    MedicalUtil::setLastLinkId(0);
    QCOMPARE(MedicalUtil::nextLinkId(), qint64(1));
    QCOMPARE(MedicalUtil::nextLinkId(), qint64(2));
    // One below the maximum, so the next call returns the maximum itself and the one after it has
    // to wrap.
    MedicalUtil::setLastLinkId(std::numeric_limits<qint64>::max() - 1);
    QCOMPARE(MedicalUtil::nextLinkId(), std::numeric_limits<qint64>::max());
    QCOMPARE(MedicalUtil::nextLinkId(), qint64(1));
    QCOMPARE(MedicalUtil::nextLinkId(), qint64(2));
}

// Checks the class name as Qt sees it, because type selectors in style sheets go by that name: it
// must be CustComboBox without the MedicalUtil in front.
void TstMedicalUtil::comboBoxIsTheProgramsOwn()
{
    MedicalUtil::CustComboBox combo;
    QCOMPARE(QString::fromLatin1(combo.metaObject()->className()), QStringLiteral("CustComboBox"));
    QCOMPARE(combo.maxVisibleItems(), 8);
    QCOMPARE(combo.getPopupPosition(), int(MedicalUtil::CustComboBox::PopupDefault));
    QVERIFY(!QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
    combo.setComboStyleSheet(QStringLiteral("QComboBox{color:white;}"));
    QCOMPARE(combo.styleSheet(), QStringLiteral("QComboBox{color:white;}"));
    combo.addItems({QStringLiteral("Ward A"), QStringLiteral("Ward B")});
    // The spies are connected before the popup opens, since they record only what is emitted from
    // then on. Opening and closing must announce themselves once each.
    QSignalSpy shown(&combo, &MedicalUtil::CustComboBox::isShowPopup);
    QSignalSpy hidden(&combo, &MedicalUtil::CustComboBox::isHidePopup);
    combo.show();
    combo.showPopup();
    combo.hidePopup();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(hidden.count(), 1);
}

void TstMedicalUtil::formLoaderMakesTheLibrarysComboBox()
{
    // The form names a class that Qt's own form loader does not know. The byte array has to
    // outlive the buffer, which reads from it without taking a copy.
    QByteArray form =
        R"(<ui version="4.0"><widget class="QWidget" name="Form"><layout class="QVBoxLayout" name="l">
        <item><widget class="CustComboBox" name="comboBoxArea"/></item>
        <item><widget class="QLabel" name="labelBed"/></item></layout></widget></ui>)";
    QBuffer buffer(&form);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QWidget parent;
    MedicalFormLoader loader;
    // With no plugin folder to search, the CustComboBox can't come from a Designer plugin; the
    // loader has to create it itself.
    QVERIFY(loader.pluginPaths().isEmpty());
    QWidget *loaded = loader.load(&buffer, &parent);
    QVERIFY(loaded);
    auto *combo = loaded->findChild<MedicalUtil::CustComboBox *>(QStringLiteral("comboBoxArea"));
    QVERIFY(combo);
    // The limit of 8 is the one a directly built CustComboBox has, so the form got the real class
    // and not a plain QComboBox under that name.
    QCOMPARE(combo->maxVisibleItems(), 8);
    QVERIFY(loaded->findChild<QLabel *>(QStringLiteral("labelBed")));

    writeSettings(dataDir.path(), {{QStringLiteral("Resolution"), QStringLiteral("720")}});
    loadResolutionSetting();
    // The path depends on the loaded resolution: 720 adds _720p to the file name, 1080 adds
    // nothing. The setting has to be loaded again after each write, or the path would still follow
    // the old value.
    QCOMPARE(MedicalFormLoader::formPath(QStringLiteral("DialogShowMessage")),
             QStringLiteral(":/forms/froms/DialogShowMessage_720p.ui"));
    writeSettings(dataDir.path(), {{QStringLiteral("Resolution"), QStringLiteral("1080")}});
    loadResolutionSetting();
    QCOMPARE(MedicalFormLoader::formPath(QStringLiteral("DialogShowMessage")),
             QStringLiteral(":/forms/froms/DialogShowMessage.ui"));
    QWidget dialog;
    // A form that does not exist is reported as false, which the caller has to check.
    QVERIFY(!MedicalFormLoader::loadForm(&dialog, QStringLiteral("NoSuchDialog")));
}

// These tests create widgets, fonts and style sheets, so they need a full application object and
// not just the core one.
QTEST_MAIN(TstMedicalUtil)
#include "tst_medicalutil.moc"
