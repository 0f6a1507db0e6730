// Camera model families and CGI dialects: which family, and so which command
// dialect, a camera model belongs to. Names, codes and built-in lists come from
// ModelFamilies.h only.

#include "Util.h"

#include "AppLog.h"
#include "ModelFamilies.h"
#include "SearchCamInfo.h"

#include <QFileInfo>
#include <QReadWriteLock>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <set>

namespace {

// The process-wide family table. The model lists are written only under the
// write lock; the look-ups run on the GUI and the CGI threads.
struct FamilyTable
{
    QReadWriteLock lock;
    // Indexed by family. An empty list means "not filled yet" and makes the next getModelFamily()
    // put the built-in models in.
    std::array<QStringList, ModelFamilies::FamilyCount> lists;
    // Also serves as the mark that the table is built: while it is empty, names and codes are
    // empty as well and must not be indexed.
    std::vector<QStringList *> listSlots;
    std::vector<QString> names;
    std::vector<QString> codes;
};

FamilyTable &familyTable()
{
    // Built on the first call; C++ makes that safe when several threads arrive at once.
    static FamilyTable table;
    return table;
}

QStringList builtInModels(int index)
{
    QStringList models;
    // The model array ends with a null pointer. The family is taken by its position here but by
    // its index field in buildTableLocked(), so the two must agree for a list to land under the
    // right code.
    for (const char *const *model = ModelFamilies::families[index].models; *model; ++model)
        models << QString::fromLatin1(*model);
    return models;
}

// Caller holds the write lock.
void buildTableLocked(FamilyTable &table)
{
    // Slots, names and codes are reset, but the model lists are left alone, so building again does
    // not lose models read from the file.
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
            // The family keeps a null slot and an empty name and code, and the others are still
            // built.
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
        // Lists that already hold models, such as those from the support file, are not
        // overwritten.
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
        // The whole name must match, apart from case. A model listed under two families belongs to
        // the one with the lower index.
        if (table.lists[index].contains(model, Qt::CaseInsensitive))
            return index;
    }
    return ModelFamilies::NoFamily;
}

QStringList cleanedList(const QVariant &value)
{
    QStringList result;
    // QSettings gives a value with commas as a list and one without as a string; toStringList()
    // takes both. Blank parts go, so "A, ,B" gives A and B.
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
        // Comparing with the rebuilt name rejects other spellings of a number: "Series_01" also
        // reads as 1 but is not "Series_1". With a count of 3, Series_4 is left out.
        if (ok && n >= 1 && n <= count && key == QStringLiteral("Series_%1").arg(n))
            keys.emplace_back(n, key);
    }
    // Sorts by the number, as by text Series_10 would come before Series_2.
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

} // namespace

void Util::initAllSupportListSequence()
{
    FamilyTable &table = familyTable();
    QWriteLocker locker(&table.lock);
    buildTableLocked(table);
}

int Util::getModelFamily(const QString &model)
{
    FamilyTable &table = familyTable();
    table.lock.lockForRead();
    // A read lock cannot be turned into a write lock, so it is given up first. Two threads may
    // both get here; fillEmptyListsLocked() looks at each list again, so the second one has
    // nothing left to fill.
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

int Util::getCgiDialect(const QString &model)
{
    return ModelFamilies::dialectOfFamily(getModelFamily(model));
}

bool Util::isUnsupportedModel(const QString &model)
{
    // An empty name has no family either, but is not reported as unsupported.
    return !model.isEmpty() && getModelFamily(model) == ModelFamilies::NoFamily;
}

QList<SearchCamInfo> Util::filterKnownModels(const QList<SearchCamInfo> &found)
{
    QList<SearchCamInfo> known;
    for (const SearchCamInfo &info : found) {
        // Keeps the order of the search result; an entry with an empty model is dropped, since it
        // has no family.
        if (getModelFamily(info.model) != ModelFamilies::NoFamily)
            known << info;
    }
    return known;
}

void Util::getUpperCaseFamilyNames(std::vector<QString> &codes)
{
    FamilyTable &table = familyTable();
    {
        QWriteLocker locker(&table.lock);
        // A write lock is needed to build the table. It may be released before the read below,
        // because the codes are never cleared once built, only assigned again under the lock.
        if (table.codes.empty())
            buildTableLocked(table);
    }
    QReadLocker locker(&table.lock);
    codes.assign(ModelFamilies::FamilyCount, QString());
    // These are the platform codes, not the family names. The caller's vector is replaced, with an
    // empty string for a family that has no entry.
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index)
        codes[index] = table.codes[index].toUpper();
}

bool Util::parseSupportModelList(QStringList *missing)
{
    FamilyTable &table = familyTable();
    const QString path = supportModelListPath();
    std::set<int> found;

    // Held while the file is read, so look-ups on other threads wait and do not see a
    // half-replaced set of lists.
    table.lock.lockForWrite();
    if (table.listSlots.empty())
        buildTableLocked(table);

    if (QFileInfo::exists(path)) {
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
                // The match is exact, case included, so the codes must be in the table before the
                // file is read.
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
                // An absent SeriesCnt counts as 1, as does one that is not a number. With 0 or
                // less no series is read and the list comes out empty.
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
                // Replaces the family's list rather than adding to it, so for a code listed twice
                // the same series are read again without doubling. If nothing was read, the next
                // look-up fills in the built-in models, but the family still counts as missing.
                table.lists[index] = models;
                if (!models.isEmpty())
                    found.insert(index);
            }
        }
    } else {
        // With no file the built-in models serve, yet found stays empty: the result is false and
        // missing gets the code of every family.
        fillEmptyListsLocked(table);
    }
    // Copied so that the reporting below can run without the lock.
    const std::vector<QString> codes = table.codes;
    table.lock.unlock();

    // Each family counts once, however often the file lists its code.
    const bool complete = static_cast<int>(found.size()) >= ModelFamilies::FamilyCount;
    if (!complete && missing) {
        for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
            // Appended in family order to whatever the caller's list already holds.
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

// Applies the reading rules of parseSupportModelList() to a file at a given path and reports the
// same result, but neither takes the lock nor changes the family table, so a file can be judged
// before it is put to use.
bool Util::checkSupportModelList(const QString &path, QStringList *missing)
{
    // The codes as the file spells them (the family table may not be built yet).
    std::vector<QString> codes(ModelFamilies::FamilyCount);
    for (const ModelFamilies::Family &family : ModelFamilies::families) {
        if (family.index >= 0 && family.index < ModelFamilies::FamilyCount)
            codes[family.index] = QString::fromLatin1(family.platformCode);
    }
    std::set<int> found;
    // A path that is no file, or one that cannot be read, leaves found empty, so all families are
    // reported missing.
    if (QFileInfo(path).isFile()) {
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
                // A listed code is not enough: its family counts only when at least one model is
                // read from its series.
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

QStringList Util::getFamilyModelList(int familyIndex)
{
    // Also catches the index that getModelFamily() returns for an unknown model, which gives an
    // empty list.
    if (familyIndex < 0 || familyIndex >= ModelFamilies::FamilyCount)
        return QStringList();
    FamilyTable &table = familyTable();
    QReadLocker locker(&table.lock);
    // The copy is made while the lock is still held, so the caller can use it freely. Nothing is
    // filled in here: before the first look-up or parse the list may be empty.
    return table.lists[familyIndex];
}
