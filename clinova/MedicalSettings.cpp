#include "MedicalSettings.h"

#include <CheckedFolder.h>

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

namespace {
const QString SettingFileName = QStringLiteral("Vantiro.ini");
const QString TranslationName = QStringLiteral("Clinova_%1.qm");

QString settingsFolder;
int resolutionSetting = 0;
int languageSetting = 0;
QString loadedTranslation;

Q_GLOBAL_STATIC(QTranslator, translator)

// Loads exactly that file: QTranslator would otherwise also try shorter names
// ("Clinova_de.qm", "Clinova.qm") when it is missing.
bool loadExactly(const QString &fileName)
{
    const QString noSuffix(QLatin1String(""));
    if (!translator->load(fileName, QString(), noSuffix, noSuffix))
        return false;
    loadedTranslation = fileName;
    return true;
}
} // namespace

void setMedicalSettingsFolder(const QString &folder)
{
    settingsFolder = folder;
}

QString medicalSettingsFolder()
{
    return settingsFolder;
}

int readIniSetting(const QString &group, const QString &key, int defaultValue)
{
    // No folder yet (nothing loaded): there is no file to read.
    if (settingsFolder.isEmpty())
        return defaultValue;
    // Read by its path only where nobody else can have put it.
    if (!CheckedFolder::look(settingsFolder).checkFile(SettingFileName, CheckedFolder::CheckOnly))
        return defaultValue;
    QSettings settings(QDir(settingsFolder).filePath(SettingFileName), QSettings::IniFormat);
    settings.beginGroup(group);
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

void loadResolutionSetting()
{
    resolutionSetting = readIniSetting(QStringLiteral("Setting"), QStringLiteral("Resolution"), 1080);
}

void loadLanguageSetting()
{
    languageSetting = readIniSetting(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    loadMedicalTranslator();
}

void loadMedicalTranslator()
{
    loadedTranslation.clear();
    switch (languageSetting) {
    case 0:
        loadExactly(TranslationName.arg(QStringLiteral("en_US")));
        break;
    case 1:
        loadExactly(TranslationName.arg(QStringLiteral("zh_TW")));
        break;
    default:
        if (!loadExactly(TranslationName.arg(QLocale::system().name())))
            loadExactly(TranslationName.arg(QStringLiteral("en_US")));
        break;
    }
    if (!QCoreApplication::instance())
        return;
    // Installed again on every call, also when nothing loaded (then the texts
    // stay English); taken out first so it is in the list once.
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::installTranslator(translator);
}

int medicalResolutionSetting()
{
    return resolutionSetting;
}

int medicalLanguageSetting()
{
    return languageSetting;
}

QTranslator *medicalTranslator()
{
    return translator;
}

QString medicalTranslatorFile()
{
    return loadedTranslation;
}
