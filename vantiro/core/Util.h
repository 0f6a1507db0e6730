#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class SearchCamInfo;

// The program's utility class: settings file, language, fonts and scale, camera
// model families, style helpers, and text, address and process helpers. A plain
// value class; most operations are static.
class Util
{
public:
    // ---- Settings file, language, fonts and scale ----

    // ---- Camera model families and CGI dialects (UtilModelFamily.cpp) ----
    static void initAllSupportListSequence();
    // Family index 0..6, or 7 when the model belongs to no family.
    static int getModelFamily(const QString &model);
    // Dialect 0 storks, 1 webui, 2 cgi-bin, 3 unknown.
    static int getCgiDialect(const QString &model);
    static bool isUnsupportedModel(const QString &model);
    static QList<SearchCamInfo> filterKnownModels(const QList<SearchCamInfo> &found);
    static void getUpperCaseFamilyNames(std::vector<QString> &codes);
    static bool parseSupportModelList(QStringList *missing);

    // ---- Style sheets and forms ----

    // ---- Text, address and process helpers ----
};
