/*
 * Checks the settings, language, log level, scaling and font helpers of Util against a real ini
 * file below XDG_DATA_HOME. Before every test function or data row the ini file is deleted and the
 * global resolution goes back to 1080, so each starts from the defaults and stores only what it
 * needs. Most checks write a setting, call the helper that acts on it, then look at the visible
 * effect: the file's content, a translated text, a font or the logger's level. Translations, the
 * app font and the current screen belong to the whole process, so tests that touch them depend on
 * the order of their own calls.
 */
#include <AppGlobals.h>
#include <Scribora.h>
#include <Util.h>

#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "TreePaths.h"

// The private slots run in the order declared. A slot whose name ends in _data fills the table for
// the slot of the same name without that ending, which then runs once per row, with init() before
// each.
class TstSettings : public QObject
{
    Q_OBJECT

    QString iniPath() const { return Util::getSystemSettingPath(); }
    // Looks into the file with a QSettings of its own, so a default that Util would supply does
    // not count as stored. The key is written with its group, as in "Setting/Language".
    bool iniHasKey(const QString &groupKey) const
    {
        return QSettings(iniPath(), QSettings::IniFormat).contains(groupKey);
    }

private slots:
    void initTestCase()
    {
        // Qt puts the organization's name into the path of the app's data folder. With it empty
        // the folder is <data home>/Vantiro, which the path test expects.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    }
    void init()
    {
        // The result is not checked because the file is often not there yet, which is fine.
        QFile::remove(iniPath());
        // scaleAndRowHeight() leaves another value in this global. setLanguageFont() counts on a
        // scale of 1.0, which 1080 gives.
        appResolution = 1080;
    }

    void settingsFileIsInAppLocalData()
    {
        // The variable has to be set in the environment the test runs in; when it is empty the
        // test fails here instead of comparing with a path at the root.
        const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(iniPath(), dataHome + "/Vantiro/Vantiro.ini");
    }

    // The type of the expected value matters: an int is also read back through readSettingInt(),
    // everything else through readSettingString(). An invalid QVariant means the key has no
    // default.
    void defaultsOfKnownKeys_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Resolution") << "Setting"
                                    << "Resolution" << QVariant(1080);
        QTest::newRow("Language") << "Setting"
                                  << "Language" << QVariant(-1);
        QTest::newRow("LogLevel") << "Setting"
                                  << "LogLevel" << QVariant(4);
        QTest::newRow("ExternalOutput") << "Setting"
                                        << "ExternalOutput" << QVariant(0);
        QTest::newRow("EmailRecipientsLimit") << "Setting"
                                              << "EmailRecipientsLimit" << QVariant(50);
        QTest::newRow("PTZ Enable") << "PTZController"
                                    << "Enable" << QVariant(0);
        QTest::newRow("PTZ Port") << "PTZController"
                                  << "Port" << QVariant(QString());
        QTest::newRow("PTZ Speed") << "PTZController"
                                   << "Speed" << QVariant(-1);
        QTest::newRow("NDI Version") << "NDISetting"
                                     << "Version" << QVariant(QStringLiteral("5"));
        QTest::newRow("FirmwareUpdateDate") << "SystemNotification"
                                            << "FirmwareUpdateDate" << QVariant(QString());
        // The manual's folder depends on the data home, so the expected value is put together from
        // the environment. The closing slash is part of it.
        QTest::newRow("UserManual Dir")
            << "UserManual"
            << "Dir" << QVariant(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Vantiro/UserManual/");
        QTest::newRow("UserManual LastFileName") << "UserManual"
                                                 << "LastFileName" << QVariant(QString());
        QTest::newRow("Recording path") << "RecordingFile"
                                        << "path" << QVariant(QString());
        QTest::newRow("NeedShowHintDlg") << "GoogleAnalytics"
                                         << "NeedShowHintDlg" << QVariant(1);
        // Neither this row nor the next has a default, so reading them as text gives an empty
        // string. Groups must match exactly: "Settings" does not find the LogLevel of "Setting".
        QTest::newRow("unknown key") << "Setting"
                                     << "NoSuchKey" << QVariant();
        QTest::newRow("wrong group") << "Settings"
                                     << "LogLevel" << QVariant();
    }
    void defaultsOfKnownKeys()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        // Called without a default of their own, the two read functions must fall back on the same
        // value that settingDefault() reports.
        QCOMPARE(Util::settingDefault(group, key), expected);
        if (expected.type() == QVariant::Int)
            QCOMPARE(Util::readSettingInt(group, key), expected.toInt());
        else
            QCOMPARE(Util::readSettingString(group, key), expected.toString());
        QVERIFY(!QFile::exists(iniPath())); // reading creates nothing
    }

    void writeThenReadBack()
    {
        Util::writeSettingInt("Setting", "Resolution", 720);
        Util::writeSettingString("PTZController", "Port", "/dev/ttyUSB0");
        // The defaults given here, 1080 and "x", differ from what was written, so a read that
        // missed the stored value would show.
        QCOMPARE(Util::readSettingInt("Setting", "Resolution", 1080), 720);
        QCOMPARE(Util::readSettingString("PTZController", "Port", "x"), QStringLiteral("/dev/ttyUSB0"));
        // The write reached the file at once, in the group asked for.
        QSettings outside(iniPath(), QSettings::IniFormat);
        QCOMPARE(outside.value("Setting/Resolution").toInt(), 720);
        QCOMPARE(outside.value("PTZController/Port").toString(), QStringLiteral("/dev/ttyUSB0"));
    }

    // LogLevel goes 5, then 6 by a foreign write, then 4 once the file is gone: the last is the
    // default passed in, so no earlier value may be remembered.
    void everyAccessReadsTheFileAfresh()
    {
        Util::writeSettingInt("Setting", "LogLevel", 5);
        QCOMPARE(Util::readSettingInt("Setting", "LogLevel", 4), 5);
        {
            // Another program (Lumavex, an editor) changes the file meanwhile.
            // (Qt rereads a file whose size or time changed; within one
            // millisecond only the size tells.)
            QFile file(iniPath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Changing 5 to 6 alone would keep the file's length. The second key makes it longer,
            // so the change is noticed even within the same millisecond.
            file.write("[Setting]\nLogLevel=6\nExternalOutput=1\n");
        }
        // The block above has ended, so its QFile is closed and its text is on disk before this
        // read.
        QCOMPARE(Util::readSettingInt("Setting", "LogLevel", 4), 6);
        QVERIFY(QFile::remove(iniPath()));
        QCOMPARE(Util::readSettingInt("Setting", "LogLevel", 4), 4);
    }

    void nonAsciiTextRoundTripsAsUtf8()
    {
        const QString text = QStringLiteral("Kamera Büro 攝影機 카메라");
        Util::writeSettingString("UserManual", "LastFileName", text);
        QCOMPARE(Util::readSettingString("UserManual", "LastFileName", QString()), text);
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reading back through Util would also succeed if the text were stored as escape
        // sequences. Only the raw bytes show that it is plain UTF-8.
        QVERIFY(file.readAll().contains(text.toUtf8()));
    }

    void notANumberReadsAsZero()
    {
        // Opening a QFile for writing does not create missing folders, and nothing may have
        // written a setting before this test when it runs alone.
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Setting]\nResolution=wide\n");
        file.close();
        // The default of 1080 is for an absent key only. Here the key exists, and "wide" converts
        // to 0.
        QCOMPARE(Util::readSettingInt("Setting", "Resolution", 1080), 0);
    }

    // The applied level is held within 0 to 7: 9 becomes 7 and -3 becomes 0. An absent key gives
    // the default 4, while text that is no number counts as 0.
    void logLevelIsClamped_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("applied");
        QTest::newRow("absent") << QVariant() << 4;
        QTest::newRow("9") << QVariant(9) << 7;
        QTest::newRow("8") << QVariant(8) << 7;
        QTest::newRow("7") << QVariant(7) << 7;
        QTest::newRow("2") << QVariant(2) << 2;
        QTest::newRow("0") << QVariant(0) << 0;
        QTest::newRow("-3") << QVariant(-3) << 0;
        QTest::newRow("text") << QVariant(QStringLiteral("loud")) << 0;
    }
    void logLevelIsClamped()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, applied);
        // Written without Util so that a row can store text as well as a number. The temporary
        // QSettings is destroyed at the end of the statement, which writes the file before the
        // level is read.
        if (stored.isValid())
            QSettings(iniPath(), QSettings::IniFormat).setValue("Setting/LogLevel", stored);
        // Moves the logger off the level the previous row left; the rows for 9, 8 and 7 all end at
        // 7 and could otherwise pass without anything being applied.
        Scribora::getSysScribora()->setLogLevel(Scribora::LogCritical);
        QCOMPARE(Util::applyLogLevelSetting(), applied);
        QCOMPARE(int(Scribora::getSysScribora()->getLogLevel()), applied);
    }

    // Language numbers are 0 for en_US, 1 for zh_TW and 2 for ko_KR. "Hello" is the source text
    // and so means no translation was found, while "Hi" comes from the English file. An invalid
    // "written" means the key must still be absent afterwards.
    void languageSelection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("systemLocale");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("hello");
        QTest::addColumn<QVariant>("written");
        const QStringList all{"en_US", "ko_KR", "zh_TW"};
        QTest::newRow("unset, Korean system")
            << QVariant() << "ko_KR" << all << QStringLiteral("안녕") << QVariant(2);
        QTest::newRow("unset, Taiwan system")
            << QVariant() << "zh_TW" << all << QStringLiteral("你好") << QVariant(1);
        QTest::newRow("unset, US system") << QVariant() << "en_US" << all << "Hi" << QVariant(0);
        QTest::newRow("unset, French system") << QVariant() << "fr_FR" << all << "Hi" << QVariant(0);
        QTest::newRow("unset, no files") << QVariant() << "ko_KR" << QStringList() << "Hello" << QVariant();
        // German has no language number, so its file is used for the texts but nothing is stored.
        QTest::newRow("unset, German file")
            << QVariant() << "de_DE" << QStringList{"de_DE", "en_US"} << "Hallo" << QVariant();
        // A file for plain "fr" is not taken for fr_FR; English is loaded instead and 0 is stored.
        QTest::newRow("unset, only short French file")
            << QVariant() << "fr_FR" << QStringList{"fr", "en_US"} << "Hi" << QVariant(0);
        QTest::newRow("-1 counts as unset")
            << QVariant(-1) << "ko_KR" << QStringList{"ko_KR"} << QStringLiteral("안녕") << QVariant(2);
        QTest::newRow("out of range counts as unset")
            << QVariant(7) << "zh_TW" << QStringList{"zh_TW"} << QStringLiteral("你好") << QVariant(1);
        QTest::newRow("chosen Chinese")
            << QVariant(1) << "ko_KR" << all << QStringLiteral("你好") << QVariant(1);
        // A choice the user made is kept even if its file is missing: the texts stay in the source
        // language, English is not loaded in its place, and the stored 2 remains.
        QTest::newRow("chosen Korean, file missing")
            << QVariant(2) << "en_US" << QStringList{"en_US"} << "Hello" << QVariant(2);
        QTest::newRow("chosen English") << QVariant(0) << "ko_KR" << all << "Hi" << QVariant(0);
    }
    void languageSelection()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, systemLocale);
        QFETCH(QStringList, files);
        QFETCH(QString, hello);
        QFETCH(QVariant, written);
        if (stored.isValid())
            Util::writeSettingInt("Setting", "Language", stored.toInt());

        QTemporaryDir work;
        for (const QString &locale : files)
            QVERIFY(QFile::copy((TEST_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale),
                                work.filePath(Util::translationFileName(locale))));
        const QString previous = QDir::currentPath();
        // The translation files are found through the current directory, so it points to the
        // temporary folder just for the load.
        QDir::setCurrent(work.path());
        Util util;
        util.loadLanguage(systemLocale);
        // Restored before the comparisons, since a failing QCOMPARE returns at once and would
        // leave the process in a folder that is then deleted.
        QDir::setCurrent(previous);

        QCOMPARE(QCoreApplication::translate("TstSettings", "Hello"), hello);
        if (written.isValid()) {
            // -99 is no language number, so a key that was never written cannot pass for a match.
            QCOMPARE(Util::readSettingInt("Setting", "Language", -99), written.toInt());
            QCOMPARE(util.getCachedLanguage(), written.toInt());
        } else {
            QVERIFY(!iniHasKey("Setting/Language"));
        }
    }

    // One Util changes from Korean to Chinese to English. The system locale stays en_US
    // throughout, which shows that the stored choice decides.
    void languageChangeReplacesTranslation()
    {
        QTemporaryDir work;
        for (const char *locale : {"ko_KR", "zh_TW"})
            QVERIFY(QFile::copy((TEST_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale),
                                work.filePath(Util::translationFileName(locale))));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        Util util;
        Util::writeSettingInt("Setting", "Language", 2);
        QVERIFY(util.loadLanguage("en_US"));
        QCOMPARE(QCoreApplication::translate("TstSettings", "Hello"), QStringLiteral("안녕"));
        Util::writeSettingInt("Setting", "Language", 1);
        QVERIFY(util.loadLanguage("en_US"));
        QCOMPARE(QCoreApplication::translate("TstSettings", "Hello"), QStringLiteral("你好"));
        // English has no file here: the Chinese texts must not stay.
        Util::writeSettingInt("Setting", "Language", 0);
        util.loadLanguage("en_US");
        QCOMPARE(QCoreApplication::translate("TstSettings", "Hello"), QStringLiteral("Hello"));
        QDir::setCurrent(previous);
        // The choice of English stays stored although it had no file to load.
        QCOMPARE(util.readLanguageSetting(), 0);
    }

    // The log-in window and the system page each hold a Util: a language the
    // page chooses replaces the one the log-in window loaded, also for the
    // texts the new file lacks (English has no "Goodbye").
    void languageOfAnotherUtilReplacesTranslation()
    {
        QTemporaryDir work;
        for (const char *locale : {"en_US", "zh_TW"})
            QVERIFY(QFile::copy((TEST_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale),
                                work.filePath(Util::translationFileName(locale))));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        Util login;
        Util::writeSettingInt("Setting", "Language", 1);
        QVERIFY(login.loadLanguage("en_US"));
        QCOMPARE(QCoreApplication::translate("TstSettings", "Goodbye"), QStringLiteral("再見"));
        {
            // This Util is destroyed before the texts are checked, while the log-in one still
            // lives: the English texts must outlast the object that loaded them.
            Util systemPage;
            Util::writeSettingInt("Setting", "Language", 0);
            QVERIFY(systemPage.loadLanguage("en_US"));
        }
        QDir::setCurrent(previous);
        QCOMPARE(QCoreApplication::translate("TstSettings", "Hello"), QStringLiteral("Hi"));
        // Qt asks every installed translator in turn, newest first. If the Chinese one were still
        // installed it would answer here with its own text, as the English file has none.
        QCOMPARE(QCoreApplication::translate("TstSettings", "Goodbye"), QStringLiteral("Goodbye"));
    }

    // Qt's own texts (the file chooser's) follow the chosen language, from
    // Qt's translations folder.
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lookIn");
        QTest::newRow("Chinese") << 1 << "qtbase_zh_TW.qm" << QStringLiteral("尋找於：");
        QTest::newRow("Korean") << 2 << "qtbase_ko.qm" << QStringLiteral("다음에서 찾기:");
        // Qt's source texts are English already, so no file is expected and the text comes back
        // unchanged.
        QTest::newRow("English") << 0 << ""
                                 << "Look in:";
    }
    void qtTextsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        QFETCH(QString, lookIn);
        // The list is in the order of the language numbers, so the number serves as the index.
        const QString chosen = Util::qtTranslationFile(QStringList{"en_US", "zh_TW", "ko_KR"}.at(language));
        QCOMPARE(QFileInfo(chosen).fileName(), file);
        if (!file.isEmpty())
            QCOMPARE(QFileInfo(chosen).absolutePath(),
                     QFileInfo(Util::qtTranslationFolder()).absoluteFilePath());
        Util util;
        Util::writeSettingInt("Setting", "Language", language);
        util.loadLanguage("en_US");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
        QCOMPARE(Util::languageLocale().name(), QStringList({"en_US", "zh_TW", "ko_KR"}).at(language));
        // Back to English: Qt's texts go with the language.
        Util::writeSettingInt("Setting", "Language", 0);
        util.loadLanguage("en_US");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    }

    // The scale is 720 / 1080 = 0.6666667 for 720. A resolution that is neither, such as 900,
    // keeps the scale 1.0 but gets the lower row height of 37.
    void scaleAndRowHeight_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("1080") << 1080 << 1.0f << 60;
        QTest::newRow("720") << 720 << 0.6666667f << 37;
        QTest::newRow("other") << 900 << 1.0f << 37;
    }
    void scaleAndRowHeight()
    {
        QFETCH(int, resolution);
        QFETCH(float, scale);
        QFETCH(int, rowHeight);
        appResolution = resolution;
        QCOMPARE(Util::getAppScale(), scale);
        QCOMPARE(Util::getRowHeight(), rowHeight);
    }

    // The size is cut to a whole number, so 144 dpi giving 11 means a factor from 1.1 up to below
    // 1.2. Both 168 and 192 give 12, and 120 is not enlarged at all.
    void fontDpiFactor_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("size10");
        QTest::newRow("192") << 192.0 << 12;
        QTest::newRow("168") << 168.0 << 12;
        QTest::newRow("144") << 144.0 << 11;
        QTest::newRow("120") << 120.0 << 10;
        QTest::newRow("96") << 96.0 << 10;
    }
    void fontDpiFactor()
    {
        QFETCH(double, dpi);
        QFETCH(int, size10);
        QCOMPARE(int(10 * 1.0f * Util::fontDpiFactor(dpi)), size10);
    }

    void createLanguageFont()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // Worked out from the screen actually present, so the test does not depend on its dpi.
        const int expected = int(10 * Util::fontDpiFactor(screen->logicalDotsPerInch()));
        Util util;
        // The caller owns the returned font; the reset() further down deletes this one when it
        // takes the second.
        QScopedPointer<QFont> font(util.createLanguageFont(10));
        QCOMPARE(font->family(), QStringLiteral("Roboto"));
        QCOMPARE(font->pointSize(), expected);

        // From here the size also includes fontScale: with a dpi factor of 1, 10 * 1.5 gives 15.
        // Choosing Chinese changes the family too.
        appCurrentScreen = screen;
        util.fontScale = 1.5f;
        Util::writeSettingInt("Setting", "Language", 1);
        font.reset(util.createLanguageFont(10));
        QCOMPARE(font->family(), QStringLiteral("Microsoft JhengHei"));
        QCOMPARE(font->pointSize(), int(10 * 1.5f * Util::fontDpiFactor(screen->logicalDotsPerInch())));
        // The global must not keep pointing to the screen for the tests that follow.
        appCurrentScreen = nullptr;
    }

    void setLanguageFont()
    {
        Util util;
        QLabel label;
        util.fontScale = 0.5f;
        util.setLanguageFont(&label, 15.0);
        QVERIFY(Util::getAppFontId() != -1);
        QVERIFY(Util::getAppFontFamilies().contains(QStringLiteral("Roboto")));
        QCOMPARE(label.font().family(), Util::getAppFontFamilies().first());
        // 15.0 * 0.5 is 7.5, which is cut to 7, not rounded to 8.
        QCOMPARE(label.font().pointSize(), 7);

        Util::writeSettingInt("Setting", "Language", 1);
        // Resetting moves the 0.5 to previousFontScale and puts fontScale back to 1.0, so the 12.0
        // below comes out as 12.
        util.resetScale();
        QCOMPARE(util.previousFontScale, 0.5f);
        QCOMPARE(util.fontScale, 1.0f);
        util.setLanguageFont(&label, 12.0 * Util::getAppScale());
        QCOMPARE(label.font().family(), QStringLiteral("Microsoft JhengHei"));
        QCOMPARE(label.font().pointSize(), 12);

        // A tiny size stays a valid font size.
        util.setLanguageFont(&label, 0.2);
        // 0.2 would be cut to 0, and Qt does not accept a point size of 0 or less, so 1 is the
        // lowest size.
        QCOMPARE(label.font().pointSize(), 1);
        // There is nothing to compare: a null widget has to be passed over without a crash.
        util.setLanguageFont(nullptr, 10.0);
    }

    void appFontIsAddedOnceAndRemoved()
    {
        Util::loadAppFont();
        const int id = Util::getAppFontId();
        QVERIFY(id != -1);
        // A second load must not register the font again, which the unchanged id shows.
        Util::loadAppFont();
        QCOMPARE(Util::getAppFontId(), id);
        Util::removeAppFont();
        QCOMPARE(Util::getAppFontId(), -1);
        QVERIFY(Util::getAppFontFamilies().isEmpty());
        // Removing has to leave a state from which loading works again; an id of -1 means no font
        // is loaded.
        Util::loadAppFont();
        QVERIFY(Util::getAppFontId() != -1);
    }

    void fixedValues()
    {
        Util util;
        // The version is spelled out here, so raising it in the program means changing this line
        // too.
        QCOMPARE(Util::versionText(), QStringLiteral("1.1.1037.0"));
        QCOMPARE(util.nominalScreenWidth, 1920);
        QCOMPARE(util.nominalScreenHeight, 1080);
        QCOMPARE(util.baseDpi, 96);
        QVERIFY(util.htmlLabelWhite.contains("color:#ffffff"));
        QVERIFY(util.htmlLabelWhite.contains(">1<"));
        QVERIFY(util.htmlLabelPlain.contains(">4<"));
        QVERIFY(!util.htmlLabelPlain.contains("color"));
    }
};

// This main creates a QApplication, which the QLabel and the primary screen used above need; a
// guiless one would not do.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
