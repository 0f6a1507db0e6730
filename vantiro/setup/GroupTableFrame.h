#pragma once

#include <EditType.h>
#include <PTZGroup.h>
#include <Util.h>

#include <QFrame>
#include <QList>
#include <QReadWriteLock>
#include <QScopedPointer>

class ClickableLabel;
class QFontMetrics;
class QScrollBar;
class QSignalMapper;
class QTableWidget;
class QVBoxLayout;

// The group list beside the per-group device tables: one column with the row
// "All Devices" and one row per group, exactly one of them selected. It keeps
// its own copy of the group list, paints the selection, shortens names that do
// not fit and announces which group was chosen; it shows no devices itself.
//
// Threads: the group list may be replaced or copied from any thread (its lock
// guards only the list); everything else runs on the GUI thread, and no widget
// is touched while the lock is held.
class GroupTableFrame : public QFrame
{
    Q_OBJECT

public:
    explicit GroupTableFrame(QWidget *parent = nullptr);
    ~GroupTableFrame() override;

    void setGroupList(const QList<PTZGroup> &list);
    QList<PTZGroup> groupList() const;
    // Clears the rows and builds them again from the list, then restores the
    // selection (a group that has gone falls back to "All Devices") and
    // announces it once.
    void rebuildTable();
    // One group added (0), modified (1) or deleted (2), then a rebuild; a
    // change that does not match the list is logged and changes nothing.
    void modifyGroupData(EditType editType, PTZGroup group);
    // Names shortened again for the current sizes, then showTableHeader.
    void refreshLabels();

    // The label's text cut to fit `available` pixels in `metrics`: a name that
    // fits stays whole; a longer one is cut at its end and ends in "...". A much
    // longer one is first cut to a fraction (1/2, 2/3 ... 9/10) of its length.
    static QString shortenToWidth(const QString &fullText, const QFontMetrics &metrics, int available);
    // The style sheet of a row in the current layout.
    static QString rowStyleSheet(bool selected);

    // For checks and the stacked table.
    int selectedGroupId() const { return selectedGid; }
    int previousGroupId() const { return previousGid; }
    QTableWidget *table() const { return tableWidget; }
    // Row labels in row order, row 0 the "All Devices" label.
    QList<ClickableLabel *> rowLabels() const { return labels; }
    ClickableLabel *allDevicesLabel() const { return allLabel; }
    QSignalMapper *signalMapper() const { return mapper.data(); }

signals:
    void checkAllGroupSignal();
    void selectGroupListSignal(int gid);
    void showTableHeader(uint gid);

public slots:
    void checkAllGroup();
    void selectGroupList(int gid);
    void adjustLabelTextLen(ClickableLabel *clickableLabel, int widthScrollBar = 0);
    void adjustTableTextLen();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clearTable();
    void addGroupRow(int row, const PTZGroup &group);
    void updateSelectionStyle();
    // Row of a gid in `list` (index + 1), 0 for gid 0, -1 when not listed.
    static int rowOfGroup(const QList<PTZGroup> &list, int gid);
    void setRowStyle(int row, bool selected);

    Util util;
    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *tableWidget = nullptr;
    QScrollBar *verticalScrollBar = nullptr;
    ClickableLabel *allLabel = nullptr;
    QList<ClickableLabel *> labels;
    QScopedPointer<QSignalMapper> mapper;

    // Guards groups only.
    mutable QReadWriteLock groupsLock;
    QList<PTZGroup> groups;

    int selectedGid = 0;
    int previousGid = 0;
    bool forceAllSignal = false;
};
