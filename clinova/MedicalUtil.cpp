/*
 * Turns the resolution and language settings kept in MedicalSettings into sizes, fonts and style
 * sheets, and hands out request link ids. The sheet builders only make text; setScrollBarStyle
 * puts it on the bars of a table, and setScrollBarPadding then edits the text already on the
 * vertical bar. The application font is remembered in file-level state, and the link id counter is
 * guarded by a mutex. Settings are read on each call, so a style already applied does not follow a
 * later change.
 */
#include "MedicalUtil.h"

#include "MedicalSettings.h"

#include <EventWait.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMutex>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <limits>

namespace {
const QString AppFontPath = QStringLiteral(":/fonts/fonts/Roboto-Regular.ttf");
const QString TraditionalChineseFamily = QStringLiteral("Microsoft JhengHei");

// Qt also returns -1 for a font it cannot load, so after a failure setLanguageFont tries again on
// its next call.
int appFontId = -1;
QStringList appFontFamilies;

QBasicMutex linkIdMutex;
qint64 lastLinkId = 0;

QString picture(bool resolution1080, const char *name)
{
    return (resolution1080 ? QStringLiteral(":/picture/Picture/")
                           : QStringLiteral(":/picture720p/Picture_720p/")) +
           QLatin1String(name);
}

// Replaces the text from the first `from` up to and including the next ';'.
QString replaceUpToSemicolon(const QString &sheet, const QString &from, const QString &with)
{
    // Only the first match counts, and the semicolon is searched behind it. A sheet that lacks
    // either comes back unchanged.
    const int start = sheet.indexOf(from);
    if (start < 0)
        return sheet;
    const int end = sheet.indexOf(QLatin1Char(';'), start + from.size());
    if (end < 0)
        return sheet;
    QString result = sheet;
    result.replace(start, end - start + 1, with);
    return result;
}
} // namespace

// Only exactly 720 scales down, while getRowHeight gives the tall row only to exactly 1080. A
// value such as 900, or the 0 before the first read, therefore means scale 1 with row height 37.
double MedicalUtil::getAppScale()
{
    return medicalResolutionSetting() == 720 ? 2.0 / 3.0 : 1.0;
}

int MedicalUtil::getRowHeight()
{
    return isResolution1080() ? 60 : 37;
}

bool MedicalUtil::isResolution1080()
{
    return medicalResolutionSetting() == 1080;
}

void MedicalUtil::setLanguageFont(QWidget *widget, double pointSize)
{
    if (!widget)
        return;
    QFont font;
    if (medicalLanguageSetting() == 1) {
        // The Windows font of the Traditional Chinese texts is not on Linux
        // systems; a Noto CJK font takes its place.
        static const bool substituted = [] {
            // The static's initializer runs once per process, so repeated calls do not append the
            // same substitutes again.
            QFont::insertSubstitutions(TraditionalChineseFamily,
                                       {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"),
                                        QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("WenQuanYi Zen Hei")});
            return true;
        }();
        Q_UNUSED(substituted)
        font = QFont(TraditionalChineseFamily);
    } else {
        if (appFontId == -1) {
            appFontId = QFontDatabase::addApplicationFont(AppFontPath);
            appFontFamilies =
                appFontId == -1 ? QStringList() : QFontDatabase::applicationFontFamilies(appFontId);
        }
        if (appFontId == -1 || appFontFamilies.isEmpty())
            return;
        font = QFont(appFontFamilies.first());
    }
    font.setPointSizeF(pointSize);
    widget->setFont(font);
}

void MedicalUtil::setTableHeaderStyle(QWidget *widget)
{
    if (!widget)
        return;
    QFile file(medicalResolutionSetting() == 720 ? QStringLiteral(":/qss/tableheader_720.qss")
                                                 : QStringLiteral(":/qss/tableheader_1080.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The text counts only up to the first zero byte; without one the whole file is used. It is
    // appended, so rules the widget already has stay.
    const QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    widget->setStyleSheet(widget->styleSheet() + QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero)));
}

QString MedicalUtil::verticalScrollBarSheet(bool resolution1080)
{
    const int width = resolution1080 ? 20 : 14;
    const int radius = resolution1080 ? 9 : 6;
    const int minHeight = resolution1080 ? 60 : 40;
    // setScrollBarPadding searches this text for "padding-top:" and
    // "sub-line:vertical{border-top:", so these spellings must stay in step with it, and the first
    // padding-top must remain the one of the bar itself.
    return QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;padding-top:16px;"
                          "padding-bottom:16px;border-left:1px solid #313131;border-right:1px solid #313131;}"
                          "QScrollBar::handle:vertical{background:gray;border-radius:%2px;min-height:%3px;}"
                          "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#313131;}"
                          "QScrollBar::add-line:vertical{height:16px;border-image:url(%4);}"
                          "QScrollBar::sub-line:vertical{border-top: 0px solid #282828;height:16px;"
                          "border-image:url(%5);}")
        .arg(width)
        .arg(radius)
        .arg(minHeight)
        .arg(picture(resolution1080, "ptz_dw_hover.png"), picture(resolution1080, "ptz_up_hover.png"));
}

QString MedicalUtil::horizontalScrollBarSheet(bool resolution1080)
{
    const int padding = resolution1080 ? 16 : 11;
    const int minWidth = resolution1080 ? 70 : 50;
    return QStringLiteral("QScrollBar:horizontal{background:#313131;padding-left:%1px;padding-right:%1px;}"
                          "QScrollBar::handle:horizontal{background:gray;border-radius:6px;min-width:%2px;}"
                          "QScrollBar::add-line:horizontal{border-image:url(%3);}"
                          "QScrollBar::sub-line:horizontal{border-image:url(%4);}")
        .arg(padding)
        .arg(minWidth)
        .arg(picture(resolution1080, "ptz_right_hover.png"), picture(resolution1080, "ptz_left_hover.png"));
}

void MedicalUtil::setScrollBarStyle(QTableView *view)
{
    if (!view)
        return;
    view->setShowGrid(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setHighlightSections(false);
    // Only 720 selects the small sheets.
    const bool large = medicalResolutionSetting() != 720;
    view->verticalScrollBar()->setStyleSheet(verticalScrollBarSheet(large));
    // Has to follow the vertical sheet, because it rewrites two values inside that text; the other
    // way round its result would be overwritten.
    setScrollBarPadding(view);
    view->horizontalScrollBar()->setStyleSheet(horizontalScrollBarSheet(large));
}

void MedicalUtil::setScrollBarPadding(QTableView *view)
{
    if (!view)
        return;
    // With a header 40 pixels high the bar gets a top padding of 56 (40 + 16 for the arrow) and
    // the up arrow a top border of 40. The new text still begins with the words searched for, so a
    // later call replaces the values instead of adding to them.
    const int headerHeight = view->horizontalHeader()->height();
    QString sheet = view->verticalScrollBar()->styleSheet();
    sheet = replaceUpToSemicolon(sheet, QStringLiteral("padding-top:"),
                                 QStringLiteral("padding-top: %1px;").arg(headerHeight + 16));
    sheet = replaceUpToSemicolon(
        sheet, QStringLiteral("sub-line:vertical{border-top:"),
        QStringLiteral("sub-line:vertical{border-top: %1px solid #282828;").arg(headerHeight));
    view->verticalScrollBar()->setStyleSheet(sheet);
}

bool MedicalUtil::waitMs(int ms)
{
    // Monotonic, so a change of the wall clock (or midnight) neither ends the
    // wait early nor stretches it; the thread blocks between events.
    return EventWait::waitMs(ms);
}

qint64 MedicalUtil::nextLinkId()
{
    QMutexLocker lock(&linkIdMutex);
    // The maximum is tested before adding, since signed overflow is undefined. Counting from the
    // initial 0 gives 1 first.
    lastLinkId = lastLinkId == std::numeric_limits<qint64>::max() ? 1 : lastLinkId + 1;
    return lastLinkId;
}

void MedicalUtil::setLastLinkId(qint64 value)
{
    QMutexLocker lock(&linkIdMutex);
    lastLinkId = value;
}

int MedicalUtil::applicationFontId()
{
    return appFontId;
}

QStringList MedicalUtil::applicationFontFamilies()
{
    return appFontFamilies;
}
