#pragma once

#include "DatabaseObject.h"
#include "OrvenaInfo.h"

// The bed-binding table "MedicalTable": one row per camera (did) with the bed
// and patient it watches and its binding and warning switches. Every operation
// goes to the file; nothing is kept in memory. Rows are addressed by did, which
// the table does not declare unique (the dialogs look a camera up before they
// add it). Operations return MedicalResultCode values and log their failures at
// level 2. GUI thread only.
class OrvenaDbHandler : public DatabaseObject
{
    Q_OBJECT

public:
    // Opens (or creates) the database in folder, creates the table when it is
    // missing and logs the rows found.
    explicit OrvenaDbHandler(QString folder);

    bool createTable() override;

    // Inserts a row from info and writes the new key into info.uid.
    int addItem(OrvenaInfo &info);
    // Deletes every row of that camera; Success also when none matched.
    int deleteItem(int did);
    // Appends every row to list (which is not emptied first).
    int queryAllOrvenaInfo(OrvenaInfoList &list);
    // Fills info from the first row of that camera; NoData (info untouched)
    // when there is none.
    int queryOrvenaInfoByDid(int did, OrvenaInfo &info);
    // Rewrites every column but uid and did of the camera's rows.
    int updateItem(OrvenaInfo &info);
    // Sets bindingEnable (column non-zero) or warningEnable (column 0) of the
    // camera's rows.
    int updateItemEnable(int did, int column, bool enable);

    QString getTableName() const { return tableName; }

private:
    QString tableName = QStringLiteral("MedicalTable");
};
