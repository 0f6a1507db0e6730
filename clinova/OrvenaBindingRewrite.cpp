/*
 * Compares the stored binding rows with the area and bed data handed in and returns a plan of
 * writes and errors without changing its inputs. Each bound row passes the area check, then the
 * bed check, then a comparison of the patient fields. The first check that fails puts it on one
 * error list and ends its turn, so no row is both updated and reported.
 */
#include "OrvenaBindingRewrite.h"

#include "MedicalLog.h"

#include <HeldFolder.h>

#include <QHash>

QString OrvenaBindingRewrite::RowUpdate::changesText(bool maskPersonal) const
{
    QString text;
    for (const Change &change : changes) {
        // Any field but the area name counts as personal, so a field added to the changes later is
        // masked unless it is exempted here.
        const bool personal = change.first != QLatin1String("areaName");
        // As logged: personal values masked, the others escaped.
        const QString value = !maskPersonal ? change.second
                              : personal    ? maskedForLog(change.second)
                                            : HeldFolder::printableName(change.second);
        text += QStringLiteral(" %1=[%2]").arg(change.first, value);
    }
    return text;
}

OrvenaBindingRewrite::Plan OrvenaBindingRewrite::plan(const OrvenaInfoList &rows,
                                                      const AreaCodeAreaNameMap &areas,
                                                      const QMap<QString, BedInfoList> &bedsByArea)
{
    Plan plan;
    // Area -> bed number -> bed, built once for the areas that rows use.
    QHash<QString, QHash<QString, const BedInfo *>> beds;
    auto bedOf = [&](const QString &areaCode, const QString &bedNo) -> const BedInfo * {
        auto area = beds.find(areaCode);
        if (area == beds.end()) {
            area = beds.insert(areaCode, {});
            const auto list = bedsByArea.constFind(areaCode);
            if (list != bedsByArea.constEnd()) {
                // The pointers refer into the lists of bedsByArea, which must stay unchanged while
                // plan runs. Inserting a repeated bed number overwrites the earlier pointer.
                for (const BedInfo &bed : list.value())
                    area->insert(bed.bedNo, &bed);
            }
        }
        return area->value(bedNo, nullptr);
    };

    for (const OrvenaInfo &stored : rows) {
        if (stored.areaCode.isEmpty() && stored.bedNo.isEmpty())
            continue;
        OrvenaInfo row = stored;
        const QString name = areas.value(row.areaCode);
        // An area listed with an empty name is treated like a missing one.
        if (name.isEmpty()) {
            plan.areaErrors.append(row);
            plan.failedDids.insert(row.did);
            continue;
        }
        RowUpdate update;
        if (row.areaName != name) {
            row.areaName = name;
            update.changes.append({QStringLiteral("areaName"), name});
        }
        const BedInfo *bed = row.bedNo.isEmpty() ? nullptr : bedOf(row.areaCode, row.bedNo);
        // The row reported here may already carry the new area name, but the update collected for
        // it is dropped.
        if (!bed || bed->bedNo.isEmpty() || bed->bedNo != row.bedNo) {
            plan.bedErrors.append(row);
            plan.failedDids.insert(row.did);
            continue;
        }
        if (row.chartNo != bed->chartNo) {
            row.chartNo = bed->chartNo;
            update.changes.append({QStringLiteral("chartNo"), bed->chartNo});
        }
        if (row.ipdNo != bed->ipdNo) {
            row.ipdNo = bed->ipdNo;
            update.changes.append({QStringLiteral("ipdNo"), bed->ipdNo});
        }
        if (row.patientName != bed->patientName) {
            row.patientName = bed->patientName;
            update.changes.append({QStringLiteral("patientName"), bed->patientName});
        }
        if (!update.changes.isEmpty()) {
            update.row = row;
            plan.updates.append(update);
        }
    }
    return plan;
}
