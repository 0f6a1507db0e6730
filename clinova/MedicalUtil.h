#pragma once

// The program's combo box, compiled from its own source into this library. The
// library's copy is hidden like everything else here, so a host that has a
// class of the same name keeps its own and the library keeps this one.
#include "../vantiro/core/widgets/CustComboBox.h"

#include <QString>
#include <QtGlobal>

class QAbstractScrollArea;
class QTableView;
class QWidget;

// Clinova's stateless utility: layout scale and row height of the resolution
// setting, the language font, the table styles, an event-processing wait and
// the request link ids. It holds no data; what it reads is the library-wide
// state of MedicalSettings. GUI thread, except nextLinkId.
class MedicalUtil
{
public:
    // The combo box of the library's dialogs. Nothing in the library changes
    // its pop-up direction or show-text flags after construction.
    using CustComboBox = ::CustComboBox;

    MedicalUtil() = default;

    // 2/3 when the resolution setting is 720, else 1.
    static double getAppScale();
    // 60 when the resolution setting is 1080, else 37.
    static int getRowHeight();
    static bool isResolution1080();
    // Roboto from the resources (added once), or "Microsoft JhengHei" for
    // language 1, whose place a Noto CJK font takes on Linux; pointSize is
    // already scaled by the caller. A font that cannot be added leaves the
    // widget untouched.
    static void setLanguageFont(QWidget *widget, double pointSize);
    // Appends ":/qss/tableheader_1080.qss" (":/qss/tableheader_720.qss" at 720)
    // to the widget's style sheet.
    static void setTableHeaderStyle(QWidget *widget);
    // Grid and header highlighting off; the scroll-bar style sheets of the
    // resolution.
    static void setScrollBarStyle(QTableView *view);
    // Fits the vertical scroll bar's top padding and top arrow to the height of
    // the horizontal header.
    static void setScrollBarPadding(QTableView *view);
    // false at once for ms <= 0; otherwise processes the thread's events until
    // ms milliseconds have passed on the monotonic clock, then true.
    static bool waitMs(int ms);
    // The next request link id: 1, 2, ...; INT64_MAX is followed by 1.
    // Thread-safe.
    static qint64 nextLinkId();

    // The two scroll-bar style sheets of a resolution (for checks).
    static QString verticalScrollBarSheet(bool resolution1080);
    static QString horizontalScrollBarSheet(bool resolution1080);
    // The application font's id (-1 while not added) and families (for checks).
    static int applicationFontId();
    static QStringList applicationFontFamilies();
    // Sets the link id counter (for checks of the wrap-around).
    static void setLastLinkId(qint64 value);
};
