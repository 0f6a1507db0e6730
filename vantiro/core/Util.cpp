/*
 * Reads and writes the program's ini file and derives the language, fonts and sizes of the
 * interface from it. The settings functions open the file afresh on each call, so a read sees what
 * an earlier write stored. loadLanguage() turns the Language setting into an installed translator,
 * and the font functions read the same setting to choose a family. The resource font is state of
 * the whole process, guarded by appFontMutex and added on first need.
 */
#include "Util.h"

#include "AppGlobals.h"

#include <Scribora.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QWidget>

namespace {
const QString SettingFileName = QStringLiteral("Vantiro.ini");
const QString AppFontPath = QStringLiteral(":/fonts/resource/fonts/Roboto-Regular.ttf");
const QString TraditionalChineseFamily = QStringLiteral("Microsoft JhengHei");
const QString DefaultFamily = QStringLiteral("Roboto");
// The position is the number stored as Setting/Language, so 1 means zh_TW, and the font functions
// test for that 1. Reordering would change the meaning of stored settings; a new entry needs
// LanguageCount raised too.
const char *const LanguageLocales[] = {"en_US", "zh_TW", "ko_KR"};
constexpr int LanguageCount = 3;

// Guards the two variables below, which change together: an id of -1 goes with an empty family
// list.
QBasicMutex appFontMutex;
int appFontId = -1;
QStringList appFontFamilies;

QString groupKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}

// Adds the resource font when it is not there yet; the caller holds appFontMutex.
void addAppFontLocked()
{
    if (appFontId != -1)
        return;
    // A failed load also returns -1, so the next call tries again.
    appFontId = QFontDatabase::addApplicationFont(AppFontPath);
    appFontFamilies = appFontId == -1 ? QStringList() : QFontDatabase::applicationFontFamilies(appFontId);
    // The Windows font of the Traditional Chinese texts is not on Linux systems.
    QFont::insertSubstitutions(TraditionalChineseFamily,
                               {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
}
} // namespace

Util::Util()
{
    htmlLabelWhite = QStringLiteral("<html><head/><body><p align=\"center\"><span style=\" font-size:16pt; "
                                    "font-weight:600; color:#ffffff;\">1</span></p></body></html>");
    htmlLabelPlain = QStringLiteral("<html><head/><body><p align=\"center\"><span style=\" font-size:16pt; "
                                    "font-weight:600;\">4</span></p></body></html>");
}

// Defaulted here, where QTranslator is a complete type, because destroying or replacing the
// translator needs its destructor.
Util::~Util() = default;
Util::Util(Util &&) noexcept = default;
Util &Util::operator=(Util &&) noexcept = default;

QString Util::getSystemSettingPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') +
           SettingFileName;
}

QString Util::readSettingString(const QString &group, const QString &key, const QString &defaultValue)
{
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    // Has to come before the first access to the data, or non-ASCII text would be decoded with
    // another codec.
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    return settings.value(key, defaultValue).toString();
}

int Util::readSettingInt(const QString &group, const QString &key, int defaultValue)
{
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    // The default stands in for an absent key only: stored text that is not an integer gives 0.
    return settings.value(key, defaultValue).toInt();
}

void Util::writeSettingString(const QString &group, const QString &key, const QString &value)
{
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
}

void Util::writeSettingInt(const QString &group, const QString &key, int value)
{
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    // Needed for a number too, since saving writes the whole file back, including the texts other
    // calls stored as UTF-8.
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
}

QVariant Util::settingDefault(const QString &group, const QString &key)
{
    static const QHash<QString, QVariant> defaults = {
        {QStringLiteral("Setting/Resolution"), 1080},
        {QStringLiteral("Setting/Language"), -1},
        {QStringLiteral("Setting/LogLevel"), 4},
        {QStringLiteral("Setting/ExternalOutput"), 0},
        {QStringLiteral("Setting/EmailRecipientsLimit"), 50},
        {QStringLiteral("PTZController/Enable"), 0},
        {QStringLiteral("PTZController/Port"), QString()},
        {QStringLiteral("PTZController/Speed"), -1},
        {QStringLiteral("NDISetting/Version"), QStringLiteral("5")},
        {QStringLiteral("SystemNotification/FirmwareUpdateDate"), QString()},
        {QStringLiteral("UserManual/LastFileName"), QString()},
        {QStringLiteral("RecordingFile/path"), QString()},
        {QStringLiteral("GoogleAnalytics/NeedShowHintDlg"), 1},
        // The maker's servers are not built in: the support-model list, the
        // firmware packages and the user manual are fetched only once an
        // administrator sets these.
        {QStringLiteral("Server/DownloadUrl"), QString()},
        {QStringLiteral("Server/ServiceUrl"), QString()},
        {QStringLiteral("Server/ManualDocumentId"), QString()},
    };
    const QString name = groupKey(group, key);
    // Depends on the data folder, which tests move.
    if (name == QLatin1String("UserManual/Dir"))
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Vantiro/UserManual/");
    // An unlisted name gives an invalid QVariant, which the overloads without a default turn into
    // an empty string or 0.
    return defaults.value(name);
}

QString Util::readSettingString(const QString &group, const QString &key)
{
    return readSettingString(group, key, settingDefault(group, key).toString());
}

int Util::readSettingInt(const QString &group, const QString &key)
{
    return readSettingInt(group, key, settingDefault(group, key).toInt());
}

int Util::applyLogLevelSetting()
{
    int level = readSettingInt(QStringLiteral("Setting"), QStringLiteral("LogLevel"), 4);
    // Brings a stored number into the range of the log levels: -3 becomes 0, and one above
    // LogDetailMsg becomes LogDetailMsg. The file keeps what it had; the caller gets the level in
    // effect.
    if (level > int(Scribora::LogDetailMsg))
        level = int(Scribora::LogDetailMsg);
    else if (level < 0)
        level = 0;
    Scribora::getSysScribora()->setLogLevel(Scribora::LogLevel(level));
    return level;
}

int Util::readLanguageSetting()
{
    cachedLanguage = readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    return cachedLanguage;
}

QString Util::translationFileName(const QString &localeName)
{
    return QStringLiteral("%1_%2.qm").arg(QStringLiteral("Vantiro"), localeName);
}

bool Util::loadTranslation(const QString &localeName)
{
    if (localeName.isEmpty())
        return false;
    // The working folder first, then the program's own folder. The exact file
    // only: the translator's own search would take "Vantiro_ko.qm" for ko_KR.
    QStringList folders{QDir::currentPath()};
    // The program's folder is known only once an application object exists.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    for (const QString &folder : qAsConst(folders)) {
        const QFileInfo file(QDir(folder), translationFileName(localeName));
        // A file that is there but does not load is passed over, and the next folder gets its
        // turn.
        if (file.isFile() && translator->load(file.absoluteFilePath()))
            return true;
    }
    return false;
}

bool Util::loadLanguage()
{
    return loadLanguage(QLocale::system().name());
}

bool Util::loadLanguage(const QString &systemLocaleName)
{
    // A fresh translator each time, so a language without a file drops the
    // texts of the earlier one (the old translator uninstalls itself).
    translator = std::make_unique<QTranslator>();
    const int language = readLanguageSetting();
    if (language >= 0 && language < LanguageCount) {
        // Not reported: without the file the program stays in English.
        loadTranslation(QString::fromLatin1(LanguageLocales[language]));
    } else {
        // Stays -1 when the loaded language has no number in LanguageLocales. With a file for
        // "de_DE", say, its texts are used but nothing is stored, so the next start chooses again;
        // "ko_KR" is stored as 2.
        int chosen = -1;
        if (loadTranslation(systemLocaleName)) {
            for (int i = 0; i < LanguageCount; ++i) {
                if (systemLocaleName == QLatin1String(LanguageLocales[i]))
                    chosen = i;
            }
        } else if (loadTranslation(QStringLiteral("en_US"))) {
            chosen = 0;
        }
        if (chosen >= 0) {
            // Once stored, the number takes the first branch at the next start, whatever the
            // system locale is then.
            writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), chosen);
            cachedLanguage = chosen;
        }
    }
    // By now the file is loaded and the setting settled; only the installing needs an application
    // object.
    if (!QCoreApplication::instance())
        return false;
    return QCoreApplication::installTranslator(translator.get());
}

void Util::loadAppFont()
{
    QMutexLocker lock(&appFontMutex);
    addAppFontLocked();
}

void Util::removeAppFont()
{
    QMutexLocker lock(&appFontMutex);
    if (appFontId == -1)
        return;
    QFontDatabase::removeApplicationFont(appFontId);
    // Back to "not loaded", so a later loadAppFont() or languageFontFamily() adds the font again.
    appFontId = -1;
    appFontFamilies.clear();
}

int Util::getAppFontId()
{
    QMutexLocker lock(&appFontMutex);
    return appFontId;
}

QStringList Util::getAppFontFamilies()
{
    QMutexLocker lock(&appFontMutex);
    return appFontFamilies;
}

QString Util::languageFontFamily()
{
    // Asks the file rather than cachedLanguage, so a language written since the last load counts
    // at once. The resource font is not needed for this family and is not loaded on this path.
    if (readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1) == 1)
        return TraditionalChineseFamily;
    QMutexLocker lock(&appFontMutex);
    addAppFontLocked();
    return appFontFamilies.isEmpty() ? QString() : appFontFamilies.first();
}

void Util::setLanguageFont(QWidget *widget, double pointSize) const
{
    if (!widget)
        return;
    // A point size below 1 is refused by QFont with a warning.
    const int size = qMax(1, int(fontScale * pointSize));
    // Empty when the resource font could not be loaded; the widget then keeps the font it has.
    const QString family = languageFontFamily();
    if (!family.isEmpty())
        widget->setFont(QFont(family, size));
}

double Util::fontDpiFactor(double logicalDpi)
{
    // The larger step is tested first, as a ratio of 1.75 passes both tests. 168 dpi gives 1.75
    // and so 1.2, 144 dpi gives 1.5 and so 1.1, and 120 dpi gives 1.25 and so 1.0.
    const double ratio = logicalDpi / 96.0;
    if (ratio >= 1.75)
        return 1.2;
    if (ratio >= 1.5)
        return 1.1;
    return 1.0;
}

QFont *Util::createLanguageFont(int pointSize) const
{
    double factor = 1.0;
    QScreen *screen = appCurrentScreen.data();
    // The primary screen may be asked for only under a GUI application; with no screen at all the
    // factor stays 1.0.
    if (!screen && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        screen = QGuiApplication::primaryScreen();
    if (screen)
        factor = fontDpiFactor(screen->logicalDotsPerInch());
    // The fraction is cut off: 11 points at font scale 1 on a 144 dpi screen make 12.1, so 12.
    const int size = qMax(1, int(pointSize * fontScale * factor));
    const int language = readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    // The caller owns the new font. The family is just named here: unlike languageFontFamily(),
    // this does not add the resource font, so loadAppFont() should have run before.
    return new QFont(language == 1 ? TraditionalChineseFamily : DefaultFamily, size);
}

float Util::getAppScale()
{
    // 720 / 1080 is 0.6666667; a resolution other than 720 counts as full size.
    return appResolution == 720 ? 0.6666667f : 1.0f;
}

int Util::getRowHeight()
{
    return appResolution == 1080 ? 60 : 37;
}

void Util::resetScale()
{
    // Must come before the reset, or the scale in use until now would be lost.
    previousFontScale = fontScale;
    fontScale = 1.0f;
    widthScale = 1.0f;
    heightScale = 1.0f;
}
