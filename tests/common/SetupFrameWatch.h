#pragma once

#include <GroupStackedTable.h>
#include <StackedWidgetSetup.h>

#include <QAbstractItemModel>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QString>
#include <QTableWidget>

#include <memory>

// Watches the setup frame from outside, through what it shows: each refill of
// the user table (its model is reset once per refill), each refresh of the
// device page's group labels (the shown table's header is asked for again),
// and, through marks planted by mark(), whether the system page was prepared
// again (its version label written), the snapshot folder shown and the
// fonts set again.
class SetupFrameWatch
{
public:
    explicit SetupFrameWatch(StackedWidgetSetup *frame) : frame(frame) { mark(); }

    // Forgets what was seen and plants the marks again.
    void mark()
    {
        auto *users = frame->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
        userFills = std::make_unique<QSignalSpy>(users->model(), &QAbstractItemModel::modelReset);
        labelRefreshes =
            std::make_unique<QSignalSpy>(frame->groupTables(), &GroupStackedTable::requestShowTableHeader);
        versionLabel()->setText(planted());
        snapshotEdit()->setText(planted());
        snapshotEdit()->setFont(plantedFont());
    }

    int userTableFills() const { return userFills->count(); }
    int groupLabelRefreshes() const { return labelRefreshes->count(); }
    bool systemPagePrepared() const { return versionLabel()->text() != planted(); }
    bool snapshotFolderShown() const { return snapshotEdit()->text() != planted(); }
    bool fontsSet() const
    {
        // The widget's font is resolved against its parent's: compare what was planted.
        const QFont font = snapshotEdit()->font();
        return font.family() != plantedFont().family() || font.pointSize() != plantedFont().pointSize();
    }
    // None of the above since mark().
    bool untouched() const
    {
        return userTableFills() == 0 && groupLabelRefreshes() == 0 && !systemPagePrepared() &&
               !snapshotFolderShown() && !fontsSet();
    }

private:
    static QString planted() { return QStringLiteral("(planted by the check)"); }
    static QFont plantedFont() { return QFont(QStringLiteral("Planted"), 3); }
    QLabel *versionLabel() const { return frame->findChild<QLabel *>(QStringLiteral("labelVersionNum")); }
    QLineEdit *snapshotEdit() const
    {
        return frame->findChild<QLineEdit *>(QStringLiteral("lineEditSnapshotFolder"));
    }

    StackedWidgetSetup *frame = nullptr;
    std::unique_ptr<QSignalSpy> userFills;
    std::unique_ptr<QSignalSpy> labelRefreshes;
};
