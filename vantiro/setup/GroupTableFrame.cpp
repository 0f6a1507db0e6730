/*
 * Shows the groups as a one-column table of clickable labels, with "All Devices" in row 0 and
 * group i of the list in row i + 1. A click on row 0 goes straight to checkAllGroup; the other
 * labels pass through a QSignalMapper that turns the label into its gid for selectGroupList. Both
 * update selectedGid and previousGid, restyle the two rows concerned and announce the choice by
 * signal. setGroupList only stores, so rebuildTable must follow; it replaces all labels, cuts
 * their names to the width and announces the selection again.
 */
#include "GroupTableFrame.h"

#include "GroupListEdit.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <ClickableLabel.h>
#include <HeldFolder.h>
#include <WidgetUtil.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalMapper>
#include <QTableWidget>
#include <QVBoxLayout>

// The group pictures live in this static library's own resource file.
static void initGroupTableResources()
{
    // A function-local static runs its initialiser once, however many frames are built.
    static const bool done = [] {
        Q_INIT_RESOURCE(grouptables);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {
const QString Ellipsis = QStringLiteral("...");

bool isLargeLayout()
{
    return appResolution == 1080;
}

// The text less its last character (a surrogate pair counts as one, and a
// lone half left by a cut goes by itself).
QString withoutLastCharacter(const QString &text)
{
    // For "A" followed by a surrogate pair the size is 3: count starts at 2, sees the pair and
    // drops to 1, leaving "A". Empty text gives -1, which qMax below turns into 0.
    int count = text.size() - 1;
    if (count > 0 && text.at(count).isLowSurrogate() && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(qMax(0, count));
}
} // namespace

GroupTableFrame::GroupTableFrame(QWidget *parent) : QFrame(parent)
{
    initGroupTableResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupTableFrame"));
    resize(240, 726);
    setWindowTitle(tr("Frame"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tableWidget = new QTableWidget(this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setFrameShape(QFrame::NoFrame);
    tableWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout->addWidget(tableWidget);
    verticalScrollBar = tableWidget->verticalScrollBar();
    // The table looks right before the first rebuild, too.
    clearTable();
}

GroupTableFrame::~GroupTableFrame() = default;

void GroupTableFrame::setGroupList(const QList<PTZGroup> &list)
{
    QWriteLocker lock(&groupsLock);
    groups = list;
}

QList<PTZGroup> GroupTableFrame::groupList() const
{
    QReadLocker lock(&groupsLock);
    return groups;
}

void GroupTableFrame::modifyGroupData(EditType editType, PTZGroup group)
{
    appLog(7, QStringLiteral("[%1]modify group editType=[%2],gid=[%3]name=[%4]")
                  .arg(QStringLiteral("GroupTableFrame::modifyGroupData"), QString::number(int(editType)),
                       QString::number(group.gid), HeldFolder::printableName(group.groupName)));
    {
        // The lock must be gone before rebuildTable, which takes it again through groupList.
        QWriteLocker lock(&groupsLock);
        applyGroupEdit(groups, editType, group, QStringLiteral("GroupTableFrame::modifyGroupData"));
    }
    rebuildTable();
}

void GroupTableFrame::clearTable()
{
    // A label or the mapper may be the sender of the click that led here, so
    // they go once control is back in the event loop; until then they are
    // cut off and hidden.
    if (allLabel)
        disconnect(allLabel, &ClickableLabel::clicked, this, &GroupTableFrame::checkAllGroup);
    allLabel = nullptr;
    for (ClickableLabel *label : qAsConst(labels)) {
        if (mapper)
            disconnect(label, &ClickableLabel::clicked, mapper.data(), nullptr);
        label->hide();
        label->deleteLater();
    }
    labels.clear();
    if (mapper) {
        disconnect(mapper.data(), &QSignalMapper::mappedInt, this, &GroupTableFrame::selectGroupList);
        // take() gives up ownership without deleting; a reset here would destroy the mapper while
        // its own signal may still be running.
        mapper.take()->deleteLater();
    }

    WidgetUtil::clearTableWidget(tableWidget);
    tableWidget->clear();
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->horizontalHeader()->setVisible(false);
    tableWidget->verticalHeader()->setVisible(false);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->setStyleSheet(
        QStringLiteral("QTableWidget{background-color: #313131;gridline-color: #464646;}"));
    WidgetUtil::setScrollBarStyle(tableWidget);
}

void GroupTableFrame::rebuildTable()
{
    clearTable();
    // One copy serves both the rows and the gid mapping below, so they agree even if another
    // thread replaces the list meanwhile.
    const QList<PTZGroup> list = groupList();

    tableWidget->setRowCount(list.size() + 1);
    tableWidget->setColumnCount(1);
    tableWidget->setColumnWidth(0, tableWidget->width());

    PTZGroup all;
    all.groupName = tr("All Devices");
    addGroupRow(0, all);
    for (int i = 0; i < list.size(); ++i)
        addGroupRow(i + 1, list.at(i));

    // Needs all rows in place, because it adds up their heights to tell whether the scroll bar
    // takes width.
    adjustTableTextLen();

    // The mapper has no parent; the smart pointer owns it until the next clearTable.
    mapper.reset(new QSignalMapper);
    if (!labels.isEmpty()) {
        allLabel = labels.first();
        connect(allLabel, &ClickableLabel::clicked, this, &GroupTableFrame::checkAllGroup);
        ClickableLabel::setTipFont(allLabel->font());
    }
    for (int row = 1; row < labels.size(); ++row) {
        ClickableLabel *label = labels.at(row);
        // The overload without arguments finds the label through sender(), so it works only as a
        // slot called by the label's own signal.
        connect(label, &ClickableLabel::clicked, mapper.data(), qOverload<>(&QSignalMapper::map));
        // Row 0 is "All Devices" and has no list entry, hence row - 1.
        mapper->setMapping(label, list.at(row - 1).gid);
    }
    connect(mapper.data(), &QSignalMapper::mappedInt, this, &GroupTableFrame::selectGroupList);

    // The selection survives a rebuild. If its group was deleted, say gid 7, updateSelectionStyle
    // sets selectedGid to 0 and the signal carries 0, not 7.
    if (selectedGid != 0) {
        previousGid = selectedGid;
        updateSelectionStyle();
        emit selectGroupListSignal(selectedGid);
    } else {
        forceAllSignal = true;
        selectedGid = 0;
        previousGid = 0;
        updateSelectionStyle();
        forceAllSignal = false;
        // Emitted directly, because checkAllGroup keeps quiet when the selection was already 0.
        emit checkAllGroupSignal();
    }
}

void GroupTableFrame::addGroupRow(int row, const PTZGroup &group)
{
    auto *label = new ClickableLabel;
    // Names come from administrators and imported files: shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setShowTip(true);
    // The tip keeps the full name while the label's text may be cut; adjustLabelTextLen starts
    // from the tip each time.
    label->setTipText(group.groupName);
    label->setText(group.groupName);
    // Labels are appended in row order, so an index into labels is also a table row; setRowStyle
    // depends on this.
    labels.append(label);
    tableWidget->setCellWidget(row, 0, label);
    tableWidget->setRowHeight(row, Util::getRowHeight());
    label->setStyleSheet(rowStyleSheet(false));
}

QString GroupTableFrame::rowStyleSheet(bool selected)
{
    const QString picture =
        selected ? QStringLiteral("group_bt_pressed.png") : QStringLiteral("group_bt_normal.png");
    if (isLargeLayout())
        return QStringLiteral("color: #FFFFFF;background-image: url(:/picture/Picture/%1);padding-left:15px;")
            .arg(picture);
    return QStringLiteral(
               "color: #FFFFFF;background-image: url(:/picture720p/Picture_720p/%1);padding-left:9px;")
        .arg(picture);
}

// With gids 4 and 9 listed, 9 gives row 2, 0 gives row 0 and an unlisted gid gives -1.
int GroupTableFrame::rowOfGroup(const QList<PTZGroup> &list, int gid)
{
    if (gid == 0)
        return 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).gid == gid)
            return i + 1;
    }
    return -1;
}

void GroupTableFrame::setRowStyle(int row, bool selected)
{
    // The row may be -1 for a group that is gone, or lie past the labels when setGroupList stored
    // a longer list that is not rebuilt yet.
    if (row >= 0 && row < labels.size())
        labels.at(row)->setStyleSheet(rowStyleSheet(selected));
}

void GroupTableFrame::checkAllGroup()
{
    previousGid = selectedGid;
    selectedGid = 0;
    updateSelectionStyle();
    if (forceAllSignal) {
        forceAllSignal = false;
        emit checkAllGroupSignal();
    } else if (previousGid != selectedGid) {
        // A second click on "All Devices" announces nothing, unlike a repeated click on a group,
        // which selectGroupList announces again.
        emit checkAllGroupSignal();
    }
}

void GroupTableFrame::selectGroupList(int gid)
{
    previousGid = selectedGid;
    selectedGid = gid;
    updateSelectionStyle();
    // Equal to gid for every listed group; a gid that is not listed has fallen
    // back to "All Devices", and that is what is announced.
    emit selectGroupListSignal(selectedGid);
}

void GroupTableFrame::updateSelectionStyle()
{
    const QList<PTZGroup> list = groupList();
    // Skipped when both are equal, as after a rebuild, where the fresh labels are already in the
    // normal style.
    if (previousGid != selectedGid)
        setRowStyle(rowOfGroup(list, previousGid), false);
    int row = 0;
    if (selectedGid != 0) {
        row = rowOfGroup(list, selectedGid);
        // The selected group is no longer listed: both gids return to 0, so callers must read
        // selectedGid after this call, not the value they set before it.
        if (row < 0) {
            selectedGid = 0;
            previousGid = 0;
            row = 0;
        }
    }
    setRowStyle(row, true);
}

void GroupTableFrame::adjustTableTextLen()
{
    if (!verticalScrollBar)
        return;
    int contentHeight = 0;
    for (int row = 0; row < tableWidget->rowCount(); ++row)
        contentHeight += tableWidget->rowHeight(row);
    const QHeaderView *header = tableWidget->horizontalHeader();
    if (header && !header->isHidden())
        contentHeight += header->height();
    // The bar is predicted from the row heights. With rows of 40 pixels in a frame 726 high, 18
    // rows make 720 and need no bar, while 19 make 760 and do.
    const bool barShown = height() < contentHeight;
    const int widthScrollBar = barShown ? (isLargeLayout() ? 20 : 14) : 0;
    for (ClickableLabel *label : qAsConst(labels))
        adjustLabelTextLen(label, widthScrollBar);
}

void GroupTableFrame::adjustLabelTextLen(ClickableLabel *clickableLabel, int widthScrollBar)
{
    if (!clickableLabel)
        return;
    // Starts from the full name, so a name cut for a narrow table can grow again when there is
    // more room.
    clickableLabel->restoreFullText();
    // The font must be set before the metrics are taken, or the name would be measured in the old
    // one.
    util.setLanguageFont(clickableLabel, 12 * Util::getAppScale());
    // In the large layout a table 240 wide leaves 210 pixels for the name, or 190 beside the
    // scroll bar.
    const int available = tableWidget->width() - (isLargeLayout() ? 30 : 18) - widthScrollBar;
    const QString fullText = clickableLabel->isShowTip() ? clickableLabel->tipText() : clickableLabel->text();
    const QString shown = shortenToWidth(fullText, QFontMetrics(clickableLabel->font()), available);
    if (shown != clickableLabel->text())
        clickableLabel->setText(shown);
}

QString GroupTableFrame::shortenToWidth(const QString &fullText, const QFontMetrics &metrics, int available)
{
    int width = metrics.horizontalAdvance(fullText);
    if (fullText.isEmpty() || width <= available)
        return fullText;

    // Coarse step for names far too long: grow a leading fraction of the name
    // (1/2, 2/3 ... 8/9) until it reaches the width; 9/10 when none does.
    QString text = fullText;
    const int n = fullText.size();
    // The coarse step runs only when the excess is over a third of the room: with 300 available, a
    // name 390 wide skips it and one 410 wide takes it.
    if (width - available > available / 3) {
        bool reached = false;
        for (int k = 2; k <= 9; ++k) {
            // Take 100 characters of 10 pixels each and 740 available: k = 2 keeps 50 (500 wide),
            // k = 3 keeps 66 (660), k = 4 keeps 75 (750), which reaches the width and ends the
            // loop. The cut is still slightly too long on purpose of the comparison, and the fine
            // step trims the rest.
            text = fullText.left((n / k) * (k - 1));
            width = metrics.horizontalAdvance(text);
            if (width >= available && k <= 8) {
                reached = true;
                break;
            }
        }
        if (!reached)
            text = fullText.left((n / 10) * 9);
    }

    // Fine step: one character less at a time before "...". It runs for every
    // cut name, also when the coarse cut happens to fit, so that a shortened
    // name always shows that it is shortened.
    QString working = withoutLastCharacter(text);
    QString candidate = working + Ellipsis;
    // Continuing that example with dots also 10 wide, it stops at 71 characters plus "...",
    // exactly 740. When even the dots do not fit, it ends with an empty name and returns "..."
    // alone.
    while (metrics.horizontalAdvance(candidate) > available && !working.isEmpty()) {
        working = withoutLastCharacter(working);
        candidate = working + Ellipsis;
    }
    return candidate;
}

void GroupTableFrame::refreshLabels()
{
    adjustTableTextLen();
    // Goes out on each call, whether or not a name changed, so the owner can lay out the header of
    // the selected table again.
    emit showTableHeader(uint(selectedGid));
}

void GroupTableFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setWindowTitle(tr("Frame"));
        // Only row 0 holds translated text; the other labels show group names, which are data.
        // Before the first rebuild there are no labels to update.
        if (!labels.isEmpty()) {
            ClickableLabel *label = labels.first();
            label->setShowTip(true);
            label->setTipText(tr("All Devices"));
            label->setText(tr("All Devices"));
        }
    }
    QFrame::changeEvent(event);
}

void GroupTableFrame::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, and the names are measured only after it.
    QFrame::resizeEvent(event);
    if (!tableWidget)
        return;
    // The names were cut for the old width; the layout has already given the
    // table its new one.
    adjustTableTextLen();
}
