#pragma once

#include <QString>

class QTranslator;

// What the library reads of the host's settings file "<settings folder>/Vantiro.ini"
// ([Setting] LogLevel, Resolution, Language) and its one translator. The
// settings folder is the dataDir of loadClinova; until then every value is its
// default. GUI thread only.

void setMedicalSettingsFolder(const QString &folder);
QString medicalSettingsFolder();

// [group] key of Vantiro.ini as a number, read through a new QSettings on every
// call; the default when the file or key is missing or the value is not a
// whole number.
int readIniSetting(const QString &group, const QString &key, int defaultValue);

// [Setting] Resolution (default 1080; 720 selects the small layout).
void loadResolutionSetting();
// [Setting] Language (default -1), then loadMedicalTranslator.
void loadLanguageSetting();
// Loads "Clinova_<locale>.qm" from the current directory into the library's
// translator (language 0 en_US, 1 zh_TW, otherwise the system locale and, when
// that file is missing, en_US) and installs it into the application again.
void loadMedicalTranslator();

// The values last read; 0 before the first read.
int medicalResolutionSetting();
int medicalLanguageSetting();
// For checks: the library's translator and the file it last loaded (empty when
// no load succeeded).
QTranslator *medicalTranslator();
QString medicalTranslatorFile();
