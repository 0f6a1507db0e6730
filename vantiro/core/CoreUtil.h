#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class SearchCamInfo;

// The program's utilities below the windows: settings file, language, camera
// model families, and text, address and process helpers. A plain value class;
// most operations are static. The windows use Util (core/widgets), which adds
// the fonts, scale and drawing of ScreenUtil.
class CoreUtil
{
public:
    // ---- Settings file and language ----
    CoreUtil();
    ~CoreUtil();
    CoreUtil(const CoreUtil &) = delete;
    CoreUtil &operator=(const CoreUtil &) = delete;
    CoreUtil(CoreUtil &&) noexcept;
    CoreUtil &operator=(CoreUtil &&) noexcept;

    static QString versionText() { return QStringLiteral("1.1.1037.0"); }

    // <app local data>/Vantiro.ini. Every access below opens it afresh.
    static QString getSystemSettingPath();
    // Whether Vantiro.ini may be read and written by its path: its folder is
    // one nobody else can change (DataFolder) and the file no link. When it
    // is not, reads give the defaults and writes are dropped (logged once).
    static bool settingFileUsable();
    static QString readSettingString(const QString &group, const QString &key, const QString &defaultValue);
    // A stored value that is not a number reads as 0.
    static int readSettingInt(const QString &group, const QString &key, int defaultValue);
    static void writeSettingString(const QString &group, const QString &key, const QString &value);
    static void writeSettingInt(const QString &group, const QString &key, int value);
    // The default the program's readers pass for a known key; invalid for others.
    static QVariant settingDefault(const QString &group, const QString &key);
    // Reads with the default of settingDefault().
    static QString readSettingString(const QString &group, const QString &key);
    static int readSettingInt(const QString &group, const QString &key);

    // Setting/LogLevel (default 4) clamped to 0..7 and handed to the logger;
    // returns the level applied.
    static int applyLogLevelSetting();

    // Setting/Language: 0 en_US, 1 zh_TW, 2 ko_KR, -1 not chosen yet.
    int readLanguageSetting();
    int getCachedLanguage() const { return cachedLanguage; }
    // Loads "Vantiro_<locale>.qm" for the chosen language (from the working folder,
    // else the program's folder) and installs it, with Qt's own translation of
    // that language (qtTranslationFile) beneath it. With no language chosen the
    // system locale is tried, then English, and the choice is written back.
    // The translations are the process's: any CoreUtil's call replaces them.
    bool loadLanguage();
    // The same with the given system locale name (such as "ko_KR").
    bool loadLanguage(const QString &systemLocaleName);
    static QString translationFileName(const QString &localeName);
    // Qt's translations folder (QLibraryInfo::TranslationsPath) and its
    // "qtbase_<locale>.qm" or "qtbase_<language>.qm" for a locale; "" for
    // English or when the file is missing.
    static QString qtTranslationFolder();
    static QString qtTranslationFile(const QString &localeName);
    // The locale of the chosen language (Setting/Language), for dates and
    // sizes shown in it; the system's while none is chosen.
    static QLocale languageLocale();

private:
    bool loadTranslation(const QString &localeName);

    int cachedLanguage = -1;

public:
    // ---- Camera model families and CGI dialects ----
    static void initAllSupportListSequence();
    // Family index 0..6, or 7 when the model belongs to no family.
    static int getModelFamily(const QString &model);
    // Dialect 0 storks, 1 webui, 2 cgi-bin, 3 unknown.
    static int getCgiDialect(const QString &model);
    static bool isUnsupportedModel(const QString &model);
    static QList<SearchCamInfo> filterKnownModels(const QList<SearchCamInfo> &found);
    static void getUpperCaseFamilyNames(std::vector<QString> &codes);
    static bool parseSupportModelList(QStringList *missing);
    // Reads a model list file by parseSupportModelList's rules but installs
    // nothing: true when every family has models, else the missing codes are
    // appended. An unreadable or missing file has none.
    static bool checkSupportModelList(const QString &path, QStringList *missing);
    // A copy of the process-wide model list of a family (built-in names or those of
    // the model list file); empty for an index outside 0..6 or a list not filled yet.
    static QStringList getFamilyModelList(int familyIndex);

    // ---- Text, address and process helpers ----
    // name@domain.tld with a top-level part of 2 to 63 letters, any case.
    static bool isValidEmail(const QString &text);
    static bool isValidIPv4(const QString &text);
    // Four decimal parts joined by "." (leading zeros dropped), else "".
    static QString normalizeIP(const QString &text);
    // Six parts in upper case, two characters each, joined by ":", else "".
    static QString normalizeMac(const QString &text);
    // The host-name rules of the device dialog and the device-list import: 1 to
    // 255 characters, parts between dots at most 63, letters and digits at both
    // ends, inside only letters, digits, space, "." and "-", never two "-", two
    // spaces or two "." in a row. The rules read the bytes of the local 8-bit
    // encoding as Latin-1 characters; a byte that is not printable is refused.
    static bool isValidHostName(const QString &text);
    static QString encodeBase64(const QString &text);
    static QString decodeBase64(const QString &text);
    // A's parts, then B's parts that A does not hold, joined by joinSeparator.
    static QString mergeLists(const QString &a, const QString &b, const QString &separatorA,
                              const QString &separatorB, const QString &joinSeparator);
    // The text between the start marker and the nearer end marker, line feeds
    // removed; "" when a marker is missing.
    static QString textBetween(const QString &text, const QString &startMarker, const QString &endMarker,
                               const QString &secondEndMarker = QString());
    static QString currentDateTimeString(const QString &dateFormat, const QString &timeFormat);
    // Replaces the visible text of an HTML snippet, keeping its markup.
    static void replaceHtmlText(QString &html, const QString &newText);

    // Ids of CGI requests and downloads: 1, 2, 3 ... never 0 or negative.
    static qint64 nextLinkId();
    // Sets the counter behind nextLinkId (tests).
    static void setLinkIdCounter(qint64 value);

    // Keeps processing events for ms milliseconds; false at once when ms <= 0
    // (EventWait::waitMs, the implementation Lumavex shares).
    static bool waitMs(int ms);
    // Another process of this user running the named executable; 0 when none.
    static qint64 findOtherProcessId(const QString &executableName);
    // Logs (level 7) the private memory of the process in megabytes.
    static void getProcessMemoryInfo(qint64 processId);
};
