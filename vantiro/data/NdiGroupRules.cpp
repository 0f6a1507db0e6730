/*
 * Translates between stored and shown remarks and folds group rows whose names differ only in
 * letter case. Both parts rest on the two remark constants: they are recognised by exact
 * comparison, so a changed wording would turn rows already stored into operator text.
 */
#include "NdiGroupRules.h"

#include <QCoreApplication>

namespace {
// Stored as written here; shown through the translation.
const char *const PublicRemark = QT_TRANSLATE_NOOP("NdiGroupRules", "All ungrouped NDI sources");
const char *const SystemRemark = QT_TRANSLATE_NOOP("NdiGroupRules", "Added by system!");

QString translated(const char *text)
{
    return QCoreApplication::translate("NdiGroupRules", text);
}

// A remark the operator wrote (not empty, not one of the program's).
bool isOperatorRemark(const QString &remark)
{
    return !remark.trimmed().isEmpty() && remark != QLatin1String(PublicRemark) &&
           remark != QLatin1String(SystemRemark);
}
} // namespace

QString NdiGroupRules::publicName()
{
    return QStringLiteral("Public");
}

QString NdiGroupRules::publicRemark()
{
    return QLatin1String(PublicRemark);
}

QString NdiGroupRules::systemRemark()
{
    return QLatin1String(SystemRemark);
}

QString NdiGroupRules::shownRemark(const QString &stored)
{
    for (const char *text : {PublicRemark, SystemRemark})
        if (stored == QLatin1String(text))
            return translated(text);
    return stored;
}

QString NdiGroupRules::storedRemark(const QString &shown, const QString &stored)
{
    // If the operator left the text alone, the stored form goes back unchanged, so a translated
    // remark does not replace the English one in the database.
    return shown == shownRemark(stored) ? stored : shown;
}

bool NdiGroupRules::sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes the rows "public" with remark "Studio" and "Public" with the public remark: the second
// stays, its remark becomes "All ungrouped NDI sources; Studio", and it is listed in changed while
// the first is in dropped.
NdiGroupRules::Merge NdiGroupRules::mergeSameNames(const QList<NDIGroupInfo> &groups)
{
    Merge merge;
    QList<bool> taken;
    for (int i = 0; i < groups.size(); ++i)
        taken << false;
    for (int i = 0; i < groups.size(); ++i) {
        if (taken.at(i))
            continue;
        QList<int> same;
        // Starting at i itself puts at least one index in same, which first() below needs.
        for (int j = i; j < groups.size(); ++j) {
            if (!taken.at(j) && sameName(groups.at(i).name, groups.at(j).name)) {
                same << j;
                taken[j] = true;
            }
        }
        int keep = same.first();
        for (int j : qAsConst(same)) {
            // Exact spelling here, unlike sameName: "PUBLIC" gets no preference.
            if (groups.at(j).name == publicName()) {
                keep = j;
                break;
            }
        }
        NDIGroupInfo kept = groups.at(keep);
        for (int j : qAsConst(same)) {
            if (j == keep)
                continue;
            const NDIGroupInfo &other = groups.at(j);
            merge.dropped << other;
            // Splitting at the joiner keeps a remark from being added twice: "A; B" does not take
            // "B" again.
            if (!isOperatorRemark(other.remark) || kept.remark.split(QStringLiteral("; ")).contains(other.remark))
                continue;
            kept.remark = kept.remark.trimmed().isEmpty() ? other.remark
                                                          : kept.remark + QStringLiteral("; ") + other.remark;
        }
        if (kept.remark != groups.at(keep).remark)
            merge.changed << kept;
        // The kept row takes the place of the first row of its name, even when a later one was
        // chosen.
        merge.groups << kept;
    }
    return merge;
}
