#include "CoreUtil.h"

#include "AppLog.h"
#include "DataFolder.h"
#include "ModelFamilies.h"
#include "SearchCamInfo.h"

#include <EventWait.h>
#include <ProcessFinder.h>
#include <ProcessMemory.h>
#include <Scribora.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <limits>
#include <set>

namespace {
const QString SettingFileName = QStringLiteral("Vantiro.ini");
const char *const LanguageLocales[] = {"en_US", "zh_TW", "ko_KR"};
constexpr int LanguageCount = 3;

QString groupKey(const QString &group, const QString &key)
{
    return group + QLatin1Char('/') + key;
}
} // namespace

CoreUtil::CoreUtil() = default;
CoreUtil::~CoreUtil() = default;
CoreUtil::CoreUtil(CoreUtil &&) noexcept = default;
CoreUtil &CoreUtil::operator=(CoreUtil &&) noexcept = default;

QString CoreUtil::getSystemSettingPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') +
           SettingFileName;
}

bool CoreUtil::settingFileUsable()
{
    // A folder that passed stays so (only the user and root can change its
    // way); one that did not is checked again at the next access.
    static QBasicMutex mutex;
    static QString usableFolder;
    static QString refusalSaid;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QString said;
    QString setAside;
    bool usable = false;
    {
        QMutexLocker lock(&mutex);
        if (!usableFolder.isEmpty() && usableFolder == folder)
            return true;
        const CheckedFolder checked = DataFolder::reachLocal();
        QString problem = checked.problem();
        // A second name someone made of the settings file keeps it from
        // being used, and makes it no file of the program's alone: it is
        // moved aside, as it is, and the settings start anew.
        usable = checked.isValid() &&
                 checked.checkFile(SettingFileName, CheckedFolder::SetAsideLinked, &problem, &setAside);
        if (usable) {
            usableFolder = folder;
        } else if (refusalSaid != problem) {
            refusalSaid = problem;
            said = problem;
        }
    }
    if (!said.isEmpty())
        appLog(2, QStringLiteral("CoreUtil::settingFileUsable ; %1: settings are neither read nor written")
                      .arg(said));
    if (!setAside.isEmpty())
        appLog(2, QStringLiteral(
                      "CoreUtil::settingFileUsable ; %1 had a second name (a hard link someone made): "
                      "moved aside to %2, as it was; the settings start anew from the defaults")
                      .arg(getSystemSettingPath(), setAside));
    return usable;
}

QString CoreUtil::readSettingString(const QString &group, const QString &key, const QString &defaultValue)
{
    if (!settingFileUsable())
        return defaultValue;
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    return settings.value(key, defaultValue).toString();
}

int CoreUtil::readSettingInt(const QString &group, const QString &key, int defaultValue)
{
    if (!settingFileUsable())
        return defaultValue;
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.value(key, defaultValue).toInt();
}

void CoreUtil::writeSettingString(const QString &group, const QString &key, const QString &value)
{
    if (!settingFileUsable())
        return;
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
}

void CoreUtil::writeSettingInt(const QString &group, const QString &key, int value)
{
    if (!settingFileUsable())
        return;
    QSettings settings(getSystemSettingPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(group);
    settings.setValue(key, value);
}

QVariant CoreUtil::settingDefault(const QString &group, const QString &key)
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
    return defaults.value(name);
}

QString CoreUtil::readSettingString(const QString &group, const QString &key)
{
    return readSettingString(group, key, settingDefault(group, key).toString());
}

int CoreUtil::readSettingInt(const QString &group, const QString &key)
{
    return readSettingInt(group, key, settingDefault(group, key).toInt());
}

int CoreUtil::applyLogLevelSetting()
{
    int level = readSettingInt(QStringLiteral("Setting"), QStringLiteral("LogLevel"), 4);
    if (level > int(Scribora::LogDetailMsg))
        level = int(Scribora::LogDetailMsg);
    else if (level < 0)
        level = 0;
    Scribora::getSysScribora()->setLogLevel(Scribora::LogLevel(level));
    return level;
}

int CoreUtil::readLanguageSetting()
{
    cachedLanguage = readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    return cachedLanguage;
}

QString CoreUtil::translationFileName(const QString &localeName)
{
    return QStringLiteral("%1_%2.qm").arg(QStringLiteral("Vantiro"), localeName);
}

namespace {
// The translations in use: the program's texts and Qt's own (file choosers,
// standard buttons). One pair for the whole process, whichever CoreUtil loads
// them, so a language chosen on the system page replaces the one the log-in
// window loaded instead of falling back to it for a text it lacks.
struct InstalledTranslators
{
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
};

InstalledTranslators &installedTranslators()
{
    static InstalledTranslators translators;
    return translators;
}

// The working folder first, then the program's own folder. The exact file
// only: the translator's own search would take "Vantiro_ko.qm" for ko_KR.
bool loadProgramTranslation(QTranslator *translator, const QString &localeName)
{
    if (localeName.isEmpty())
        return false;
    QStringList folders{QDir::currentPath()};
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    for (const QString &folder : qAsConst(folders)) {
        const QFileInfo file(QDir(folder), CoreUtil::translationFileName(localeName));
        if (file.isFile() && translator->load(file.absoluteFilePath()))
            return true;
    }
    return false;
}
} // namespace

bool CoreUtil::loadTranslation(const QString &localeName)
{
    return loadProgramTranslation(installedTranslators().program.get(), localeName);
}

QString CoreUtil::qtTranslationFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

QString CoreUtil::qtTranslationFile(const QString &localeName)
{
    // Qt names its files by locale ("qtbase_zh_TW.qm") or by language alone
    // ("qtbase_ko.qm"); English needs none.
    if (localeName.isEmpty() || localeName.startsWith(QLatin1String("en")))
        return QString();
    const QDir folder(qtTranslationFolder());
    for (const QString &name : {localeName, localeName.section(QLatin1Char('_'), 0, 0)}) {
        const QFileInfo file(folder, QStringLiteral("qtbase_%1.qm").arg(name));
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

QLocale CoreUtil::languageLocale()
{
    const int language = readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    if (language >= 0 && language < LanguageCount)
        return QLocale(QString::fromLatin1(LanguageLocales[language]));
    return QLocale::system();
}

bool CoreUtil::loadLanguage()
{
    return loadLanguage(QLocale::system().name());
}

bool CoreUtil::loadLanguage(const QString &systemLocaleName)
{
    // Fresh translators each time, so a language without a file drops the
    // texts of the earlier one (an old translator uninstalls itself).
    InstalledTranslators &installed = installedTranslators();
    installed.program = std::make_unique<QTranslator>();
    installed.qt.reset();
    QString localeName;
    const int language = readLanguageSetting();
    if (language >= 0 && language < LanguageCount) {
        // Not reported: without the file the program stays in English.
        localeName = QString::fromLatin1(LanguageLocales[language]);
        loadTranslation(localeName);
    } else {
        int chosen = -1;
        if (loadTranslation(systemLocaleName)) {
            localeName = systemLocaleName;
            for (int i = 0; i < LanguageCount; ++i) {
                if (systemLocaleName == QLatin1String(LanguageLocales[i]))
                    chosen = i;
            }
        } else if (loadTranslation(QStringLiteral("en_US"))) {
            chosen = 0;
            localeName = QStringLiteral("en_US");
        }
        if (chosen >= 0) {
            writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), chosen);
            cachedLanguage = chosen;
        }
    }
    if (!QCoreApplication::instance())
        return false;
    // Qt's texts first, so the program's own win where both have one.
    const QString qtFile = qtTranslationFile(localeName);
    if (!qtFile.isEmpty()) {
        auto qt = std::make_unique<QTranslator>();
        if (qt->load(qtFile) && QCoreApplication::installTranslator(qt.get()))
            installed.qt = std::move(qt);
        else
            appLog(3,
                   QStringLiteral("CoreUtil::loadLanguage ; Qt's translation [%1] not loaded").arg(qtFile));
    }
    return QCoreApplication::installTranslator(installed.program.get());
}

namespace {
QBasicMutex linkIdMutex;
qint64 linkIdCounter = 0;
} // namespace

bool CoreUtil::isValidEmail(const QString &text)
{
    // Top-level domains run from 2 to 63 letters (".museum", ".photography").
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,63}\\b")));
    return pattern.match(text).hasMatch();
}

bool CoreUtil::isValidIPv4(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

QString CoreUtil::normalizeIP(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok)
            return QString();
        numbers << QString::number(value);
    }
    return numbers.join(QLatin1Char('.'));
}

QString CoreUtil::normalizeMac(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("(\\ |\\.|\\:|\\-)"));
    QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return QString();
    for (QString &part : parts) {
        part = part.toUpper();
        part.remove(QLatin1Char('\n'));
        if (part.size() < 2)
            part = part.rightJustified(2, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(':'));
}

bool CoreUtil::isValidHostName(const QString &input)
{
    // The rules apply to the bytes of the local 8-bit encoding, each read as a
    // Latin-1 character: on a UTF-8 system a character outside ASCII becomes
    // two or more bytes, at least one of which is no letter or digit.
    const QString text = QString::fromLatin1(input.toLocal8Bit());
    const int length = text.size();
    if (length == 0 || length > 255)
        return false;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        if (part.size() > 63)
            return false;
    }
    const auto letterOrDigit = [](QChar c) { return c.isLetter() || c.isDigit(); };
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        // A control character is no part of a host name.
        if (!c.isPrint())
            return false;
        if ((i == 0 || i == length - 1) && !letterOrDigit(c))
            return false; // also a name of spaces only, or one starting or ending with "-"
        if (!letterOrDigit(c) && c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return !text.contains(QLatin1String("--")) && !text.contains(QLatin1String("  ")) &&
           !text.contains(QLatin1String(".."));
}

QString CoreUtil::encodeBase64(const QString &text)
{
    return QString::fromLatin1(text.toLocal8Bit().toBase64());
}

QString CoreUtil::decodeBase64(const QString &text)
{
    return QString::fromLocal8Bit(QByteArray::fromBase64(text.toLocal8Bit()));
}

QString CoreUtil::mergeLists(const QString &a, const QString &b, const QString &separatorA,
                             const QString &separatorB, const QString &joinSeparator)
{
    const QStringList first = a.split(separatorA, Qt::SkipEmptyParts);
    QStringList merged = first;
    const QStringList second = b.split(separatorB, Qt::SkipEmptyParts);
    for (const QString &part : second) {
        if (!first.contains(part))
            merged << part;
    }
    return merged.join(joinSeparator);
}

QString CoreUtil::textBetween(const QString &text, const QString &startMarker, const QString &endMarker,
                              const QString &secondEndMarker)
{
    const int start = text.indexOf(startMarker);
    if (start < 0)
        return QString();
    const int begin = start + (startMarker.isEmpty() ? 1 : startMarker.size());
    int end = text.indexOf(endMarker, begin);
    if (end < 0)
        return QString();
    if (!secondEndMarker.isEmpty()) {
        const int secondEnd = text.indexOf(secondEndMarker, begin);
        if (secondEnd >= 0 && secondEnd < end)
            end = secondEnd;
    }
    QString piece = text.mid(begin, end - begin);
    piece.remove(QLatin1Char('\n'));
    return piece;
}

QString CoreUtil::currentDateTimeString(const QString &dateFormat, const QString &timeFormat)
{
    // One reading, so a call at midnight never pairs one day's date with the
    // next day's time.
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(dateFormat) + now.time().toString(timeFormat);
}

void CoreUtil::replaceHtmlText(QString &html, const QString &newText)
{
    QTextDocument document;
    document.setHtml(html);
    const QString plain = document.toPlainText();
    // Markup without text has nothing to replace (an empty pattern would put the
    // new text between every character).
    if (plain.isEmpty())
        return;
    html.replace(plain, newText);
}

qint64 CoreUtil::nextLinkId()
{
    QMutexLocker lock(&linkIdMutex);
    if (linkIdCounter == std::numeric_limits<qint64>::max())
        linkIdCounter = 1;
    else
        ++linkIdCounter;
    return linkIdCounter;
}

void CoreUtil::setLinkIdCounter(qint64 value)
{
    QMutexLocker lock(&linkIdMutex);
    linkIdCounter = value;
}

bool CoreUtil::waitMs(int ms)
{
    return EventWait::waitMs(ms);
}

qint64 CoreUtil::findOtherProcessId(const QString &executableName)
{
    return ProcessFinder().findOtherProcessId(executableName);
}

void CoreUtil::getProcessMemoryInfo(qint64 processId)
{
    const ProcessMemory memory = ProcessMemory::read(processId);
    if (!memory.valid)
        return;
    appLog(7, QStringLiteral("%1 processId: %3, PrivateUsage: %4 mb")
                  .arg(QStringLiteral("Util::getProcessMemoryInfo"))
                  .arg(processId)
                  .arg(memory.privateBytes() >> 20));
}

// Camera model families and CGI dialects: which family, and so which command
// dialect, a camera model belongs to. Names, codes and built-in lists come from
// ModelFamilies.h only.

namespace {

// The process-wide family table. The model lists are written only under the
// write lock; the look-ups run on the GUI and the CGI threads.
struct FamilyTable
{
    QReadWriteLock lock;
    std::array<QStringList, ModelFamilies::FamilyCount> lists;
    std::vector<QStringList *> listSlots;
    std::vector<QString> names;
    std::vector<QString> codes;
};

FamilyTable &familyTable()
{
    static FamilyTable table;
    return table;
}

QStringList builtInModels(int index)
{
    QStringList models;
    for (const char *const *model = ModelFamilies::families[index].models; *model; ++model)
        models << QString::fromLatin1(*model);
    return models;
}

// Caller holds the write lock.
void buildTableLocked(FamilyTable &table)
{
    table.listSlots.assign(ModelFamilies::FamilyCount, nullptr);
    table.names.assign(ModelFamilies::FamilyCount, QString());
    table.codes.assign(ModelFamilies::FamilyCount, QString());
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        const auto entry = std::find_if(ModelFamilies::families.begin(), ModelFamilies::families.end(),
                                        [index](const ModelFamilies::Family &f) { return f.index == index; });
        if (entry == ModelFamilies::families.end()) {
            appLog(2, QStringLiteral("%1 find model Failed! model Index = [%2], model name=[%3]")
                          .arg(QStringLiteral("Util::initAllSupportListSequence"))
                          .arg(index)
                          .arg(QString()));
            continue;
        }
        table.listSlots[index] = &table.lists[index];
        table.names[index] = QString::fromLatin1(entry->name);
        table.codes[index] = QString::fromLatin1(entry->platformCode);
    }
}

// Caller holds the write lock.
void fillEmptyListsLocked(FamilyTable &table)
{
    if (table.listSlots.empty())
        buildTableLocked(table);
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        if (table.lists[index].isEmpty())
            table.lists[index] = builtInModels(index);
    }
}

bool hasEmptyListLocked(const FamilyTable &table)
{
    return table.listSlots.empty() || std::any_of(table.lists.begin(), table.lists.end(),
                                                  [](const QStringList &l) { return l.isEmpty(); });
}

// Caller holds the read lock and every list is filled.
int familyOfLocked(const FamilyTable &table, const QString &model)
{
    if (model.isEmpty())
        return ModelFamilies::NoFamily;
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        if (table.lists[index].contains(model, Qt::CaseInsensitive))
            return index;
    }
    return ModelFamilies::NoFamily;
}

QStringList cleanedList(const QVariant &value)
{
    QStringList result;
    const QStringList parts = value.toStringList();
    for (const QString &part : parts) {
        const QString text = part.trimmed();
        if (!text.isEmpty())
            result << text;
    }
    return result;
}

// Series_1 .. Series_<count> of the current group, in order. Only keys that are
// present are visited, so a wild SeriesCnt cannot stall the start-up.
QStringList readSeries(QSettings &settings, int count)
{
    std::vector<std::pair<int, QString>> keys;
    const QStringList childKeys = settings.childKeys();
    for (const QString &key : childKeys) {
        if (!key.startsWith(QLatin1String("Series_")))
            continue;
        bool ok = false;
        const int n = key.mid(7).toInt(&ok);
        if (ok && n >= 1 && n <= count && key == QStringLiteral("Series_%1").arg(n))
            keys.emplace_back(n, key);
    }
    std::sort(keys.begin(), keys.end());
    QStringList models;
    for (const auto &key : keys)
        models += cleanedList(settings.value(key.second));
    return models;
}

QString supportModelListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/SupportModelList.cfg");
}

// Whether the model list file `name` in `folder` may be read by its path (as
// Vantiro.ini is): the folder checked, the name missing or a plain file of
// ours with one name. A file another user left there while an older layout
// was open to him never decides which models are ours; why is in *problem.
bool modelListReadable(const CheckedFolder &folder, const QString &name, QString *problem)
{
    *problem = folder.problem();
    return folder.isValid() && folder.checkFile(name, CheckedFolder::CheckOnly, problem);
}

} // namespace

void CoreUtil::initAllSupportListSequence()
{
    FamilyTable &table = familyTable();
    QWriteLocker locker(&table.lock);
    buildTableLocked(table);
}

int CoreUtil::getModelFamily(const QString &model)
{
    FamilyTable &table = familyTable();
    table.lock.lockForRead();
    if (hasEmptyListLocked(table)) {
        table.lock.unlock();
        table.lock.lockForWrite();
        fillEmptyListsLocked(table);
        table.lock.unlock();
        table.lock.lockForRead();
    }
    // Another writer may have emptied a list in between; an empty list then
    // simply matches nothing until the next look-up refills it.
    const int family = familyOfLocked(table, model);
    table.lock.unlock();
    return family;
}

int CoreUtil::getCgiDialect(const QString &model)
{
    return ModelFamilies::dialectOfFamily(getModelFamily(model));
}

bool CoreUtil::isUnsupportedModel(const QString &model)
{
    return !model.isEmpty() && getModelFamily(model) == ModelFamilies::NoFamily;
}

QList<SearchCamInfo> CoreUtil::filterKnownModels(const QList<SearchCamInfo> &found)
{
    QList<SearchCamInfo> known;
    for (const SearchCamInfo &info : found) {
        if (getModelFamily(info.model) != ModelFamilies::NoFamily)
            known << info;
    }
    return known;
}

void CoreUtil::getUpperCaseFamilyNames(std::vector<QString> &codes)
{
    FamilyTable &table = familyTable();
    {
        QWriteLocker locker(&table.lock);
        if (table.codes.empty())
            buildTableLocked(table);
    }
    QReadLocker locker(&table.lock);
    codes.assign(ModelFamilies::FamilyCount, QString());
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index)
        codes[index] = table.codes[index].toUpper();
}

bool CoreUtil::parseSupportModelList(QStringList *missing)
{
    FamilyTable &table = familyTable();
    const QString path = supportModelListPath();
    std::set<int> found;
    QString refusal;
    const CheckedFolder folder = DataFolder::reachLocal();
    const bool readable = modelListReadable(folder, QFileInfo(path).fileName(), &refusal);
    if (!readable)
        appLog(2, QStringLiteral("Util::parseSupportModelList ; [%1] not read, the built-in lists are used: %2")
                      .arg(path, refusal));

    table.lock.lockForWrite();
    if (table.listSlots.empty())
        buildTableLocked(table);

    if (readable && folder.folder().contains(QFileInfo(path).fileName())) {
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            // A damaged file changes nothing: the families keep what they had.
            appLog(2, QStringLiteral("Util::parseSupportModelList ; cannot read [%1] status=[%2]")
                          .arg(path)
                          .arg(static_cast<int>(settings.status())));
            fillEmptyListsLocked(table);
        } else {
            const QStringList listed = cleanedList(settings.value(QStringLiteral("SupportModel/Model")));
            for (const QString &code : listed) {
                const auto codeAt = std::find(table.codes.begin(), table.codes.end(), code);
                if (codeAt == table.codes.end()) {
                    appLog(
                        3,
                        QStringLiteral("Util::parseSupportModelList ; unknown platform code [%1]").arg(code));
                    continue;
                }
                const int index = static_cast<int>(codeAt - table.codes.begin());
                settings.beginGroup(code);
                bool countOk = false;
                int seriesCount =
                    settings.value(QStringLiteral("SeriesCnt"), 1).toString().trimmed().toInt(&countOk);
                if (!countOk) {
                    appLog(3,
                           QStringLiteral("Util::parseSupportModelList ; [%1] SeriesCnt=[%2] is not a number")
                               .arg(code, settings.value(QStringLiteral("SeriesCnt")).toString()));
                    seriesCount = 1;
                }
                const QStringList models = readSeries(settings, seriesCount);
                settings.endGroup();
                table.lists[index] = models;
                if (!models.isEmpty())
                    found.insert(index);
            }
        }
    } else {
        fillEmptyListsLocked(table);
    }
    const std::vector<QString> codes = table.codes;
    table.lock.unlock();

    // Each family counts once, however often the file lists its code.
    const bool complete = static_cast<int>(found.size()) >= ModelFamilies::FamilyCount;
    if (!complete && missing) {
        for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
            if (found.count(index) == 0)
                missing->append(codes[index]);
        }
    }
    appLog(4, QStringLiteral("Util::parseSupportModelList ; file=[%1] found=%2 of %3")
                  .arg(path)
                  .arg(found.size())
                  .arg(ModelFamilies::FamilyCount));
    return complete;
}

bool CoreUtil::checkSupportModelList(const QString &path, QStringList *missing)
{
    // The codes as the file spells them (the family table may not be built yet).
    std::vector<QString> codes(ModelFamilies::FamilyCount);
    for (const ModelFamilies::Family &family : ModelFamilies::families) {
        if (family.index >= 0 && family.index < ModelFamilies::FamilyCount)
            codes[family.index] = QString::fromLatin1(family.platformCode);
    }
    std::set<int> found;
    const QFileInfo file(QDir::cleanPath(path));
    QString refusal;
    if (!modelListReadable(CheckedFolder::look(file.path()), file.fileName(), &refusal))
        appLog(2, QStringLiteral("Util::checkSupportModelList ; [%1] not read: %2").arg(path, refusal));
    else if (file.isFile()) {
        QSettings settings(path, QSettings::IniFormat);
        if (settings.status() == QSettings::NoError) {
            const QStringList listed = cleanedList(settings.value(QStringLiteral("SupportModel/Model")));
            for (const QString &code : listed) {
                const auto codeAt = std::find(codes.begin(), codes.end(), code);
                if (codeAt == codes.end())
                    continue;
                settings.beginGroup(code);
                bool countOk = false;
                int seriesCount =
                    settings.value(QStringLiteral("SeriesCnt"), 1).toString().trimmed().toInt(&countOk);
                if (!countOk)
                    seriesCount = 1;
                if (!readSeries(settings, seriesCount).isEmpty())
                    found.insert(static_cast<int>(codeAt - codes.begin()));
                settings.endGroup();
            }
        }
    }
    const bool complete = static_cast<int>(found.size()) >= ModelFamilies::FamilyCount;
    if (!complete && missing) {
        for (int index = 0; index < ModelFamilies::FamilyCount && index < static_cast<int>(codes.size());
             ++index) {
            if (found.count(index) == 0)
                missing->append(codes[index]);
        }
    }
    return complete;
}

QStringList CoreUtil::getFamilyModelList(int familyIndex)
{
    if (familyIndex < 0 || familyIndex >= ModelFamilies::FamilyCount)
        return QStringList();
    FamilyTable &table = familyTable();
    QReadLocker locker(&table.lock);
    return table.lists[familyIndex];
}
