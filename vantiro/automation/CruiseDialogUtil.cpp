#include "CruiseDialogUtil.h"

#include <AppGlobals.h>
#include <FormChild.h>
#include <Util.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <PresetCruiseObj.h>

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

QString CruiseDialogUtil::pictureFolder()
{
    return appResolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                 : QStringLiteral(":/picture720p/Picture_720p/");
}

QString CruiseDialogUtil::layoutStyleSheet(const QString &name1080, const QString &name720)
{
    return WidgetUtil::readStyleSheet(appResolution == 1080 ? name1080 : name720);
}

bool CruiseDialogUtil::refuseCruiseWithoutSteps(const QStringList &steps, QWidget *parent)
{
    if (PresetCruiseObj::hasUsableSteps(steps))
        return false;
    WidgetUtil::showMessage(QCoreApplication::translate("CruiseDialogUtil", "Cruise"),
                            QCoreApplication::translate("CruiseDialogUtil",
                                                        "This camera has no cruise steps yet, so the cruise "
                                                        "stays off.\nAdd presets to go to under Cruise "
                                                        "Setting, then enable the cruise."),
                            parent);
    return true;
}

void CruiseDialogUtil::frameDialog(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint);
    WindowTitle::set(dialog, QString());
}

void CruiseDialogUtil::setUpTable(QTableWidget *table, const QList<Column> &columns, WidgetUtil &widgetUtil,
                                  const Util &util)
{
    if (!table)
        return;
    QStringList headers;
    for (const Column &column : columns)
        headers << column.header;
    table->setColumnCount(columns.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    util.setLanguageFont(table, 12 * Util::getAppScale());
    WidgetUtil::setTableHeaderStyle(table->horizontalHeader());
    // The header's own font, as every table header of the program has it: a
    // header polished by its style sheet no longer follows the table's font.
    util.setLanguageFont(table->horizontalHeader(), 12 * Util::getAppScale());
    WidgetUtil::setScrollBarStyle(table);
    widgetUtil.setNoFocusDelegate(table);
    table->verticalHeader()->setDefaultSectionSize(Util::getRowHeight());
    table->resizeColumnsToContents();
    for (int i = 0; i < columns.size(); ++i)
        table->setColumnWidth(i, FormChild::layoutValue(columns.at(i).width1080, columns.at(i).width720));
}

QWidget *CruiseDialogUtil::transparentContainer(QWidget *child)
{
    auto *container = new QWidget;
    container->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    layout->addWidget(child);
    return container;
}
