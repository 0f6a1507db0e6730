#include "DarkTheme.h"

#include "FocusMark.h"
#include "VantiroResources.h"
#include "WidgetUtil.h"

#include <AppGlobals.h>
#include <Util.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace {
// Keeps placeholder texts dim, header texts in their header's font and the
// application font in step with the language. A style sheet that sets a text
// colour also sets the placeholder colour, on every polish; the tint is put
// back just after each polish.
class ThemeWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::ReadOnlyChange:
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
                DarkTheme::edgeFieldFocus(edit);
                if (event->type() == QEvent::ReadOnlyChange)
                    break;
                // Queued: the style sheet sets the palette once more after the
                // polish event of a window that is being shown.
                QMetaObject::invokeMethod(
                    edit, [edit] { DarkTheme::tintPlaceholder(edit); }, Qt::QueuedConnection);
            }
            break;
        case QEvent::FontChange:
            // A header draws its section texts on its viewport, whose font a
            // style sheet fixes at its first polish: keep it the header's.
            if (auto *header = qobject_cast<QHeaderView *>(watched)) {
                if (header->viewport()->font() != header->font())
                    header->viewport()->setFont(header->font());
            }
            break;
        case QEvent::LanguageChange:
            if (watched == QCoreApplication::instance())
                applyApplicationFont();
            break;
        default:
            break;
        }
        return false;
    }

    static void applyApplicationFont()
    {
        const QString family = Util::languageFontFamily();
        if (family.isEmpty())
            return;
        QFont font = QApplication::font();
        if (font.family() == family)
            return;
        font.setFamily(family);
        QApplication::setFont(font);
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            refreshStyleSheetFonts(window, family);
    }

    // Qt hands a new application font on only to children of a widget with
    // a sheet of its own: a widget a style sheet polished otherwise keeps the
    // family it was polished with, and so does everything under it (a rule's
    // size over the old language's family). Parents first, each such widget
    // takes the new family and keeps its size, as a page shown first in the
    // new language has them.
    static void refreshStyleSheetFonts(QWidget *widget, const QString &family)
    {
        if (widget->testAttribute(Qt::WA_StyleSheet) && widget->testAttribute(Qt::WA_WState_Polished) &&
            !widget->testAttribute(Qt::WA_SetFont) && !widget->isWindow() && widget->font().family() != family) {
            if (!widget->styleSheet().isEmpty()) {
                // Its own rules resolve against its parent's font, which has
                // the new family already: polished again, as a repolish does
                // (the watcher then tints placeholders again after the sheet
                // set their palette).
                widget->style()->polish(widget);
                QEvent change(QEvent::StyleChange);
                QCoreApplication::sendEvent(widget, &change);
            } else {
                // Only the family: a repolish would take the parent's size,
                // which a font set in code after the first polish may have
                // changed. The resolve mask stays, so the widget still counts
                // as one whose font no code set.
                Util::setInheritedFamily(widget, family);
            }
        }
        for (QObject *child : widget->children()) {
            auto *childWidget = qobject_cast<QWidget *>(child);
            if (childWidget && !childWidget->isWindow())
                refreshStyleSheetFonts(childWidget, family);
        }
    }
};

ThemeWatcher *watcher = nullptr;

QString layoutFile(const QString &name)
{
    return name + (appResolution == 720 ? QStringLiteral("_728.qss") : QStringLiteral("_1080.qss"));
}
} // namespace

QStringList DarkTheme::controlSheetFiles()
{
    return {layoutFile(QStringLiteral("checkbox")), layoutFile(QStringLiteral("radiobutton")),
            layoutFile(QStringLiteral("spinbox"))};
}

QString DarkTheme::controlSheet()
{
    QString sheet;
    for (const QString &file : controlSheetFiles())
        sheet += WidgetUtil::readStyleSheet(file);
    return sheet;
}

bool DarkTheme::isInstalled()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && watcher &&
           qApp->styleSheet() == controlSheet();
}

void DarkTheme::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    ensureVantiroResources();
    if (!watcher) {
        watcher = new ThemeWatcher(app);
        QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
        app->installEventFilter(watcher);
    }
    ThemeWatcher::applyApplicationFont();
    const QString sheet = controlSheet();
    if (app->styleSheet() == sheet)
        return;
    // Replacing one application sheet by another makes Qt repolish every
    // object in its style-rule cache, which may still name objects that are
    // gone; dropping the sheet first repolishes only the widgets that exist.
    if (!app->styleSheet().isEmpty())
        app->setStyleSheet(QString());
    app->setStyleSheet(sheet);
}

const char *DarkTheme::fieldFocusRule()
{
    return "QLineEdit:focus{border-color:#0599ff;}";
}

void DarkTheme::edgeFieldFocus(QLineEdit *edit)
{
    // The field of a spin box or an editable drop-list: the box around it
    // shows the focus.
    QWidget *box = edit->parentWidget();
    if (qobject_cast<QAbstractSpinBox *>(box) || qobject_cast<QComboBox *>(box))
        return;
    const QString rule = QLatin1String(fieldFocusRule());
    QString sheet = edit->styleSheet();
    const bool has = sheet.contains(rule);
    // Read-only text gets the focus mark of the other controls instead.
    if (edit->isReadOnly()) {
        if (has)
            edit->setStyleSheet(sheet.remove(rule));
        return;
    }
    // A field whose sheets give it a focus look of their own keeps it.
    if (has || FocusMark::showsOwnFocus(edit))
        return;
    edit->setStyleSheet(sheet + rule);
}

QColor DarkTheme::placeholderColor()
{
    return QColor(0x8a, 0x8a, 0x8a);
}

void DarkTheme::tintPlaceholder(QLineEdit *edit)
{
    if (!edit)
        return;
    const QColor colour = placeholderColor();
    QPalette palette = edit->palette();
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (palette.color(group, QPalette::PlaceholderText) != colour) {
            palette.setColor(group, QPalette::PlaceholderText, colour);
            changed = true;
        }
    }
    if (changed)
        edit->setPalette(palette);
}
