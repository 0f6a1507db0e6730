/*
 * Drives a list of records with one table row each: a filter line with a drop-down panel of column
 * boxes, an enable box per row and a row menu with Edit and Delete. The concrete list describes
 * its columns and texts in the setup and does the work in applyFilter(), addEntry(), editEntry()
 * and deleteEntry(). Row widgets are kept in four parallel lists whose index is the table row, so
 * addRowWidgets(), takeRowWidgets() and clearRows() must stay in step with the table. The box and
 * the menu actions carry the record's sid, by which a choice finds its record.
 */
#include "TargetListDialog.h"

#include "CustComboBox.h"
#include "FocusMark.h"
#include "FormChild.h"
#include "TableUtil.h"
#include "TargetEditorDialog.h"
#include "WindowTitle.h"

#include <AppGlobals.h>
#include <AppLog.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <initializer_list>
#include <WidgetUtil.h>

namespace {
// Any resolution other than 1080 gets the 720p pictures. The path ends in a slash because file
// names are appended to it directly.
QString pictureFolder()
{
    return appResolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                 : QStringLiteral(":/picture720p/Picture_720p/");
}

// A transparent cell widget holding child at its left, without margins.
QWidget *transparentContainer(QWidget *child)
{
    auto *container = new QWidget;
    container->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    // This makes container the parent of child, so child is deleted with it. Once setCellWidget()
    // has the container, the table owns both.
    layout->addWidget(child);
    return container;
}
} // namespace

void TargetListDialog::setCommonTexts(TargetListSetup &setup)
{
    // tr() looks these words up in this class's translation context, so the lists share one
    // translation. The constructor already builds the filter panel from them, so they must be
    // filled in before the setup is passed to it.
    setup.allText = tr("All");
    setup.enableText = tr("Enable");
    setup.disableText = tr("Disable");
    setup.editText = tr("Edit");
    setup.deleteText = tr("Delete");
    setup.filterLabelText = tr("Filter:");
    setup.applyText = tr("Apply");
    setup.searchText = tr("Search");
}

TargetListDialog::TargetListDialog(QWidget *parent, const TargetListSetup &listSetup)
    : QDialog(parent), setup(listSetup), statName(listSetup.statName)
{
    loadForm();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    WindowTitle::set(this, labelTitle);

    if (lineEditFilter) {
        // Names are later compared as typed; keep out what file names cannot hold.
        lineEditFilter->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^[^\\\\/:*?\"<>|]{0,32}$")), lineEditFilter));
        // The pattern also admits an empty text. That matters because QLineEdit holds back
        // returnPressed while its validator rejects the text: Return on an emptied line still
        // applies the filter.
        lineEditFilter->setMaxLength(32);
        connect(lineEditFilter, &QLineEdit::returnPressed, this, &TargetListDialog::clickBtnFilter);
    }
    // loadForm() has already made the usage connection of this button, if there is one, so the
    // click is reported before addEntry() runs.
    if (btnAdd)
        connect(btnAdd, &QPushButton::clicked, this, [this] { addEntry(); });

    // Each group gathers the actions of all rows into one triggered signal that carries the chosen
    // action. With no parent, the groups are left to the destructor to delete.
    editActionGroup = new QActionGroup(nullptr);
    editActionGroup->setExclusive(false);
    deleteActionGroup = new QActionGroup(nullptr);
    deleteActionGroup->setExclusive(false);

    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(btnAdd, 12 * scale);
    util.setLanguageFont(lineEditFilter, 12 * scale);
    if (lineEditFilter)
        lineEditFilter->setPlaceholderText(setup.searchText);

    // Clicks anywhere in the form close the filter panel (created below, so
    // its own boxes are not watched).
    WidgetUtil::forEachChild(this, [this](QWidget *child) { child->installEventFilter(this); });
    if (setup.toolTips && table) {
        // Without mouse tracking Qt delivers moves, and with them itemEntered, only while a mouse
        // button is held down.
        table->setMouseTracking(true);
        table->viewport()->setMouseTracking(true);
        connect(table, &QTableWidget::itemEntered, this, &TargetListDialog::handleItemEntered,
                Qt::UniqueConnection);
    }
    createFilterWidget();
}

TargetListDialog::~TargetListDialog()
{
    // Only QWidget's destructor, after this one, hides a dialog taken down
    // while shown, and the field that has the focus then reports its
    // leaving: to a dialog half gone by then.
    WidgetUtil::cutChildLinks(this);
    delete filterWidget;
    // eventFilter() tests this pointer, so an event that comes in during the rest of the
    // destruction finds null and not a deleted panel.
    filterWidget = nullptr;
    delete modifyDialog.data();
    // The actions go with the dialog (their parent); the groups have none.
    delete editActionGroup;
    delete deleteActionGroup;
}

void TargetListDialog::loadForm()
{
    // In the constructor metaObject() would still name this base class, so the form name is what
    // tells the lists apart in the log.
    const QString owner = QStringLiteral("TargetListDialog::loadForm %1").arg(setup.formName);
    QWidget *form = TargetEditorDialog::openForm(this, setup.formName, owner);
    if (!form)
        return;
    labelTitle = TargetEditorDialog::formChild<QLabel>(form, QStringLiteral("labelTitle"), owner);
    lineEditFilter = TargetEditorDialog::formChild<QLineEdit>(form, QStringLiteral("lineEditFilter"), owner);
    btnFilter = TargetEditorDialog::formChild<QToolButton>(form, QStringLiteral("btnFilter"), owner);
    btnAdd = TargetEditorDialog::formChild<QPushButton>(form, setup.addButtonName, owner);
    table = TargetEditorDialog::formChild<QTableWidget>(form, setup.tableName, owner);

    // These connections precede connectSlotsByName(), so a click on btnFilter is reported before
    // its panel opens.
    if (!setup.clickSuffixes.isEmpty()) {
        if (btnFilter)
            connect(btnFilter, &QToolButton::clicked, this, &TargetListDialog::handleClickStatistics);
        if (btnAdd)
            connect(btnAdd, &QPushButton::clicked, this, &TargetListDialog::handleClickStatistics);
        if (lineEditFilter)
            connect(lineEditFilter, &QLineEdit::editingFinished, this,
                    &TargetListDialog::handleClickStatistics);
    }
    // Called from the base constructor, this sees the slots of TargetListDialog but not those of
    // the concrete list, which has to connect its own.
    QMetaObject::connectSlotsByName(this);
    TargetEditorDialog::placeForm(this, form);
}

void TargetListDialog::createFilterWidget()
{
    // A repeated call replaces the panel and starts again with all boxes ticked.
    delete filterWidget;
    filterCheckMap.clear();
    filterWidget = new QFrame(this);
    // Both the QFrame#filterWidget rule below and the test in eventFilter() depend on this name.
    filterWidget->setObjectName(QStringLiteral("filterWidget"));
    filterWidget->hide();
    filterWidget->setStyleSheet(
        QStringLiteral("QFrame#filterWidget{background-color:rgb(14, 14, 14);border:1px solid #565656;}"
                       "QLabel, QCheckBox{color:#ffffff;border:none;background-color:transparent;}"
                       "QPushButton{background-color:#464646;color:#ffffff;border:none;border-radius:3px;}"
                       "QPushButton:hover{background-color:#595959;}"
                       "QPushButton:pressed{background-color:#0599ff;}"));

    auto *outer = new QVBoxLayout(filterWidget);
    outer->setContentsMargins(FormChild::layoutValue(14, 8), FormChild::layoutValue(5, 1), FormChild::layoutValue(14, 8), FormChild::layoutValue(15, 10));
    auto *boxPart = new QWidget(filterWidget);
    auto *boxes = new QVBoxLayout(boxPart);
    boxes->setAlignment(Qt::AlignLeft);
    boxes->setContentsMargins(0, 0, 0, FormChild::layoutValue(19, 10));
    boxes->addWidget(new QLabel(setup.filterLabelText, boxPart));
    for (const TargetListSetup::FilterColumn &column : qAsConst(setup.filterColumns)) {
        auto *box = new QCheckBox(column.text, boxPart);
        // Ticked before the signal is connected, so the map entry is written by hand below. The
        // map is keyed by the box's text, so two filter columns with the same text would share one
        // state.
        box->setChecked(true);
        WidgetUtil::setCheckboxStyle(box);
        connect(box, &QCheckBox::stateChanged, this, &TargetListDialog::handleFilterCheckStateChanged);
        filterCheckMap.insert(column.text, Qt::Checked);
        boxes->addWidget(box);
    }
    boxes->addStretch();
    outer->addWidget(boxPart, 1);

    auto *buttonPart = new QHBoxLayout;
    auto *apply = new QPushButton(setup.applyText, filterWidget);
    apply->setObjectName(QStringLiteral("btnApply"));
    apply->setMinimumSize(FormChild::layoutValue(180, 117), FormChild::layoutValue(34, 22));
    // Tab reaches it after the boxes; a click leaves the focus where it was.
    // Never the dialog's default: Return in the filter line applies by
    // itself.
    apply->setFocusPolicy(Qt::TabFocus);
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TargetListDialog::clickBtnFilter);
    buttonPart->addStretch();
    buttonPart->addWidget(apply);
    buttonPart->addStretch();
    outer->addLayout(buttonPart, 0);

    const double scale = Util::getAppScale();
    WidgetUtil::forEachChild(filterWidget,
                             [this, scale](QWidget *child) { util.setLanguageFont(child, 13.5 * scale); });
    // The panel lies over the form, outside it: its boxes and Apply show the
    // focus as the form's controls do.
    FocusMark::install(filterWidget);
}

void TargetListDialog::handleFilterCheckStateChanged(int state)
{
    // Only the state is noted here; the list is filtered when clickBtnFilter() runs.
    if (auto *box = qobject_cast<QCheckBox *>(sender()))
        filterCheckMap.insert(box->text(), state);
}

bool TargetListDialog::eventFilter(QObject *obj, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Hiding the panel does not use up the event, so the click that closes it still acts on its
    // own target. A release on btnFilter passes here before the button emits clicked, so it cannot
    // close the panel which that same click opens.
    if ((type == QEvent::MouseButtonRelease || type == QEvent::FocusIn) &&
        obj->objectName() != QLatin1String("filterWidget") && filterWidget && filterWidget->isVisible())
        filterWidget->hide();
    if (setup.toolTips && table && obj == table->viewport() && type == QEvent::MouseMove &&
        QToolTip::isVisible()) {
        // A cell's tooltip shows while the mouse rests and goes with the next move.
        QToolTip::hideText();
        // The viewport does not see this one move. The next, with the tooltip gone, reaches it as
        // usual.
        return true;
    }
    return QDialog::eventFilter(obj, event);
}

void TargetListDialog::handleItemEntered(QTableWidgetItem *)
{
    // The tooltip still showing belongs to the cell the mouse has just left.
    if (QToolTip::isVisible())
        QToolTip::hideText();
}

void TargetListDialog::on_btnFilter_clicked()
{
    if (!filterWidget || !btnFilter || filterWidget->isVisible())
        return;
    // Just below the button, wherever the scroll area has put it.
    const QPoint below = btnFilter->mapTo(this, QPoint(0, btnFilter->height()));
    // The panel is in no layout, so it gets its size from the setup and its place in the dialog's
    // own coordinates.
    const QSize size = appResolution == 1080 ? setup.panelSize1080 : setup.panelSize720;
    filterWidget->setGeometry(below.x(), below.y() + FormChild::layoutValue(2, 0), size.width(), size.height());
    filterWidget->show();
    filterWidget->raise();
    // Opened from the keyboard, the focus goes into the panel, to its first
    // box (its boxes and Apply come last in the Tab order); Tab out of it, or
    // the focus anywhere else in the form, closes it.
    if (btnFilter->hasFocus())
        if (auto *first = filterWidget->findChild<QCheckBox *>())
            first->setFocus(Qt::TabFocusReason);
}

void TargetListDialog::clickBtnFilter()
{
    if (filterWidget) {
        // Applied from the keyboard in the panel: the focus goes back to the
        // button that opened it, not on to wherever Qt would hand it.
        const bool inPanel = filterWidget->isAncestorOf(focusWidget());
        // inPanel has to be read before this line, because hiding a widget that holds the focus
        // moves the focus elsewhere.
        filterWidget->hide();
        if (inPanel && btnFilter)
            btnFilter->setFocus(Qt::OtherFocusReason);
    }
    // The text goes on as typed, neither trimmed nor changed in case; without a filter line it is
    // empty.
    applyFilter(lineEditFilter ? lineEditFilter->text() : QString());
    sendStatistics(QStringLiteral("FilterApply"), filterApplyStatus());
}

QList<int> TargetListDialog::tickedFilterColumns() const
{
    // Leads from the ticked texts back to table columns: each text takes the first filter column
    // that bears it. The result follows the order of the map, which need not be that of the setup,
    // and is empty when no box is ticked.
    QList<int> columns;
    for (auto it = filterCheckMap.cbegin(); it != filterCheckMap.cend(); ++it) {
        if (it.value() != Qt::Checked)
            continue;
        for (const TargetListSetup::FilterColumn &column : setup.filterColumns) {
            if (column.text == it.key()) {
                columns << column.column;
                break;
            }
        }
    }
    return columns;
}

QString TargetListDialog::filterApplyStatus() const
{
    // Uses the English names, so the event reads the same in each language. Ticked columns named
    // "Name" and "Target" give "Filter_Name+Target", or the reverse if the map holds them so; with
    // none ticked it is "Filter_".
    QStringList names;
    for (auto it = filterCheckMap.cbegin(); it != filterCheckMap.cend(); ++it) {
        if (it.value() != Qt::Checked)
            continue;
        for (const TargetListSetup::FilterColumn &column : setup.filterColumns) {
            if (column.text == it.key()) {
                names << column.englishName;
                break;
            }
        }
    }
    return QStringLiteral("Filter_%1").arg(names.join(QLatin1Char('+')));
}

void TargetListDialog::comboBoxEnableIndexChanged(int index)
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    // Both items of a row's box hold the same sid, so either index finds the record. For sid 7,
    // choosing the enable item emits (7, true) and the other (7, false).
    const int sid = combo->itemData(index, Qt::UserRole).toInt();
    emit signalSchdeuleEnableChange(sid, index == EnableIndex);
}

void TargetListDialog::setUpTable()
{
    // Prepares the empty table. The four row lists are not touched here, so existing rows must
    // first be dropped with clearRows().
    if (!table)
        return;
    table->setRowCount(0);
    WidgetUtil::clearTableWidget(table);
    widgetUtil.setNoFocusDelegate(table);
    WidgetUtil::setScrollBarStyle(table);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    const double scale = Util::getAppScale();
    util.setLanguageFont(table, 12 * scale);

    // The count must be set before the labels, because setHorizontalHeaderLabels() fills only
    // columns that exist.
    table->setColumnCount(setup.columns.size());
    QStringList labels;
    for (const TargetListSetup::Column &column : qAsConst(setup.columns))
        labels << column.header;
    table->setHorizontalHeaderLabels(labels);
    QHeaderView *header = table->horizontalHeader();
    WidgetUtil::setTableHeaderStyle(header);
    header->setStretchLastSection(true);
    util.setLanguageFont(header, 12 * scale);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->resizeColumnsToContents();
    // Qt keeps a section at least as wide as the font's widest glyph, which in
    // the Chinese font is wider than the narrowest column (the stretching last
    // one would push the table past its edge): no column needs more than its
    // layout width.
    int narrowest = header->minimumSectionSize();
    for (const TargetListSetup::Column &column : qAsConst(setup.columns))
        narrowest = qMin(narrowest, FormChild::layoutValue(column.width1080, column.width720));
    // This must come before the widths are set, since the header raises a smaller width to its
    // minimum. With a minimum of 50 and a narrowest column of 40, the minimum becomes 40 and that
    // column keeps its 40 pixels.
    header->setMinimumSectionSize(narrowest);
    for (int i = 0; i < setup.columns.size(); ++i)
        table->setColumnWidth(i, FormChild::layoutValue(setup.columns.at(i).width1080, setup.columns.at(i).width720));
    // The widths suit the English headings; a longer translation takes room
    // from the wide columns (the last one stretches to the table's edge).
    TableUtil::fitHeadersWithinWidth(table, setup.columns.size() - 1);
    WidgetUtil::setScrollBarPadding(table);
}

void TargetListDialog::connectActionGroups()
{
    // Disconnecting first keeps it at one connection however often this is called; with two, one
    // choice of Edit would call editEntry() twice.
    disconnect(editActionGroup, &QActionGroup::triggered, this, &TargetListDialog::handleEditAction);
    connect(editActionGroup, &QActionGroup::triggered, this, &TargetListDialog::handleEditAction);
    disconnect(deleteActionGroup, &QActionGroup::triggered, this, &TargetListDialog::handleDeleteAction);
    connect(deleteActionGroup, &QActionGroup::triggered, this, &TargetListDialog::handleDeleteAction);
}

int TargetListDialog::textColumnCount() const
{
    // The last two columns hold the enable box and the menu button, so six columns leave four for
    // text. With fewer than two columns the result is 0, not negative.
    return qMax(0, setup.columns.size() - 2);
}

void TargetListDialog::setTextCell(int row, int column, const QString &text)
{
    // An item already in the cell is reused, so its other data survives a new text. The row must
    // exist in the table before this is called.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setText(text);
    if (setup.toolTips)
        tableUtil.setWrappedToolTip(table, row, column, text);
}

// The row must exist in the table, and row must equal the present length of the lists: the widgets
// are appended, and later calls use the list index as the row.
void TargetListDialog::addRowWidgets(int row, int sid, bool isEnable)
{
    const double scale = Util::getAppScale();
    const int comboColumn = textColumnCount();

    auto *combo = new CustComboBox(this);
    combo->setObjectName(QStringLiteral("enable"));
    // The box is made after the constructor has gone through the children, so it needs the filter
    // installed here for a click on it to close the filter panel.
    combo->installEventFilter(this);
    combo->setComboStyleSheet(WidgetUtil::readStyleSheet(appResolution == 1080
                                                             ? QStringLiteral("custComboBox_1080.qss")
                                                             : QStringLiteral("custComboBox_720.qss")));
    // setItemDelegate() does not take ownership, so the fallback delegate gets the box as its
    // parent and goes with it.
    combo->setItemDelegate(comboDelegate ? comboDelegate : new QStyledItemDelegate(combo));
    combo->setMinimumHeight(FormChild::layoutValue(34, 22));
    combo->setMinimumWidth(FormChild::layoutValue(180, 115));
    combo->addItem(setup.enableText, 0);
    combo->addItem(setup.disableText, 1);
    util.setLanguageFont(combo, 12 * scale);
    combo->setCurrentIndex(isEnable ? EnableIndex : DisableIndex);
    // addItem() put 0 and 1 under this same role; the sid replaces them, and
    // comboBoxEnableIndexChanged() reads it from there.
    combo->setItemData(EnableIndex, sid, Qt::UserRole);
    combo->setItemData(DisableIndex, sid, Qt::UserRole);
    table->setCellWidget(row, comboColumn, transparentContainer(combo));
    // Connected only now, so filling the box emitted nothing.
    disconnect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBoxEnableIndexChanged(int)));
    connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBoxEnableIndexChanged(int)));
    // activated comes only from a choice by the user, even of the item already set, so setting the
    // index in code reports nothing. With the box as receiver, the disconnect(this) in
    // discardRow() leaves this connection alone, and a choice that removes its own row is still
    // reported.
    connect(
        combo, QOverload<int>::of(&QComboBox::activated), combo,
        [this](int index) {
            sendStatistics(QStringLiteral("Enable"),
                           QStringLiteral("Enable_%1")
                               .arg(index == EnableIndex ? QStringLiteral("true") : QStringLiteral("false")));
        },
        Qt::DirectConnection);
    comboBoxList.append(combo);

    auto *button = new QToolButton(this);
    // The number is the row at the time of creation. takeRowWidgets() does not rename the buttons
    // below, so a button's present row is its place in settingButtonList.
    button->setObjectName(QStringLiteral("settings%1").arg(row));
    const int side = FormChild::layoutValue(34, 23);
    button->setMinimumSize(side, side);
    auto *menu = new QMenu(button);
    menu->setStyleSheet(
        QStringLiteral("QMenu{background-color:#0e0e0e;border:1px solid #565656;color:#ffffff;}"
                       "QMenu::item{background-color:transparent;color:#ffffff;}"
                       "QMenu::item:selected, QMenu::item:pressed{background-color:#0599ff;}"));
    util.setLanguageFont(menu, 11 * scale);
    // The actions belong to the dialog and not to the menu, so deleting the button does not delete
    // them; discardRow() has to do that itself.
    auto *edit = new QAction(setup.editText, this);
    edit->setData(sid);
    auto *remove = new QAction(setup.deleteText, this);
    remove->setData(sid);
    menu->addAction(edit);
    menu->addAction(remove);
    // The menu shows the actions, the lists find them by row, and the groups report when one is
    // chosen.
    editActionList.append(edit);
    editActionGroup->addAction(edit);
    deleteActionList.append(remove);
    deleteActionGroup->addAction(remove);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setArrowType(Qt::NoArrow);
    button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-image:url(%1more_normal.png);}"
                                         "QToolButton::menu-indicator{image:none;}"
                                         "QToolButton:hover{border-image:url(%1more_hover.png);}"
                                         "QToolButton:pressed{border-image:url(%1more_pressed.png);}"
                                         "QToolButton:disabled{border-image:url(%1more_disable.png);}")
                              .arg(pictureFolder()));
    settingButtonList.append(button);
    table->setCellWidget(row, comboColumn + 1, transparentContainer(button));

    table->setRowHeight(row, Util::getRowHeight());
}

void TargetListDialog::takeRowWidgets(int row)
{
    // Takes the row's widgets out of the lists but leaves the table row, which the caller must
    // remove as well. After row 1 of three is taken, the entries of row 2 stand at index 1, as the
    // table's rows do once its row is gone. A row outside the lists is ignored.
    if (row < 0 || row >= comboBoxList.size())
        return;
    discardRow(editActionList.takeAt(row), deleteActionList.takeAt(row), comboBoxList.takeAt(row),
               settingButtonList.takeAt(row));
}

void TargetListDialog::clearRows()
{
    // The lists stay whole during the loop, so the indexes remain valid, and are emptied together
    // afterwards. This happens even without a table.
    for (int row = 0; row < comboBoxList.size(); ++row)
        discardRow(editActionList.at(row), deleteActionList.at(row), comboBoxList.at(row),
                   settingButtonList.at(row));
    settingButtonList.clear();
    comboBoxList.clear();
    editActionList.clear();
    deleteActionList.clear();
    if (!table)
        return;
    WidgetUtil::clearTableWidget(table);
    table->setRowCount(0);
}

void TargetListDialog::discardRow(QAction *edit, QAction *remove, QComboBox *combo, QToolButton *button)
{
    // The row's menu may be running the very action that removes the row (its
    // Delete, or an Edit the filter no longer matches), and its box may be
    // emitting: they leave the groups and stop reaching the dialog now, and
    // go once control is back in the event loop.
    editActionGroup->removeAction(edit);
    deleteActionGroup->removeAction(remove);
    for (QObject *object : std::initializer_list<QObject *>{edit, remove, combo, button}) {
        if (!object)
            continue;
        // For the box this cuts the link to comboBoxEnableIndexChanged(), so a row on its way out
        // can no longer change its record. The actions reach the dialog through their groups,
        // which they have left above.
        object->disconnect(this);
        object->deleteLater();
    }
}

void TargetListDialog::setRowEnableSilently(int row, bool isEnable)
{
    if (row < 0 || row >= comboBoxList.size())
        return;
    QComboBox *combo = comboBoxList.at(row);
    // Blocks the box's signals until the method returns. The new index then shows in the row
    // without signalSchdeuleEnableChange being emitted, as it would be for a change by the user.
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(isEnable ? EnableIndex : DisableIndex);
}

void TargetListDialog::sendStatistics(const QString &suffix, const QString &status)
{
    // Events of this dialog get their name here: a statName of "Abc" and the suffix "Edit" make
    // "AbcEdit".
    reportUsage(statName + suffix, status);
}

void TargetListDialog::handleEditAction(QAction *action)
{
    sendStatistics(QStringLiteral("Edit"));
    // The sid is read from the action before editEntry() starts, so the entry may be redrawn or
    // its row discarded during the call.
    if (action)
        editEntry(action->data().toInt());
}

void TargetListDialog::handleDeleteAction(QAction *action)
{
    sendStatistics(QStringLiteral("Delete"));
    if (action)
        deleteEntry(action->data().toInt());
}

void TargetListDialog::handleClickStatistics()
{
    const QObject *source = sender();
    if (!source)
        return;
    // A widget the setup does not list yields an empty suffix and reports nothing. For the filter
    // line this runs on Return and when it loses the focus.
    const QString suffix = setup.clickSuffixes.value(source->objectName());
    if (!suffix.isEmpty())
        sendStatistics(suffix);
}
