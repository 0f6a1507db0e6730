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

namespace {
// Chinese and Japanese characters and their punctuation: text that breaks
// between any two characters.
bool breaksAnywhere(QChar c)
{
    const ushort u = c.unicode();
    return c.script() == QChar::Script_Han || c.script() == QChar::Script_Hiragana ||
           c.script() == QChar::Script_Katakana || (u >= 0x3000 && u <= 0x303F) ||
           (u >= 0xFF00 && u <= 0xFFEF);
}
} // namespace

QString CruiseDialogUtil::keepLastWordsTogether(const QString &text)
{
    // A line that wraps never leaves one word alone below it: a no-break
    // space before each line's last word, and in Chinese text word joiners
    // between its last characters.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        int end = line.size() - 1;
        while (end >= 0 && line.at(end).isSpace())
            --end;
        const int last = end > 0 ? line.lastIndexOf(QLatin1Char(' '), end) : -1;
        if (last > 0 && !line.left(last).trimmed().isEmpty())
            line[last] = QChar(QChar::Nbsp);
        int joined = 0;
        for (int i = end; i > 0 && joined < 4 && breaksAnywhere(line.at(i)) && breaksAnywhere(line.at(i - 1));
             --i, ++joined)
            line.insert(i, QChar(0x2060));
    }
    return lines.join(QLatin1Char('\n'));
}

bool CruiseDialogUtil::refuseCruiseWithoutSteps(const QStringList &steps, const QString &cameraName,
                                                const QString &cameraAddress, const QString &stepsControl,
                                                QWidget *parent)
{
    if (PresetCruiseObj::hasUsableSteps(steps))
        return false;
    // Named, since the dialog may list many cameras, and sent to the control
    // as the operator sees it.
    const QString camera = QStringLiteral("%1 (%2)").arg(cameraName, cameraAddress);
    const QString text = QCoreApplication::translate("CruiseDialogUtil",
                                                     "%1 has no cruise steps yet, so its cruise stays off.")
                             .arg(camera) +
                         QLatin1Char('\n') +
                         QCoreApplication::translate("CruiseDialogUtil",
                                                     "Add presets to go to with %1, then enable the cruise.")
                             .arg(stepsControl);
    WidgetUtil::showMessage(QCoreApplication::translate("CruiseDialogUtil", "Cruise"),
                            keepLastWordsTogether(text), parent);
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
    // Stretched once its width is set: the header keeps the last section at
    // least as wide as it was when the stretch began, and a width taken from
    // its contents before would leave the columns wider than a view with a
    // scroll bar, to be scrolled sideways.
    table->horizontalHeader()->setStretchLastSection(true);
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
