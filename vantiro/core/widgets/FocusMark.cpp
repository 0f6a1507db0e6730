#include "FocusMark.h"

#include "FocusMarkFrame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>

namespace {
// Whether one selector of a style sheet picks the widget with ":focus": its
// last part names the widget's class (or one it inherits), its object name,
// or no class at all. Ancestors in the selector are not checked, nor ":!focus".
bool selectsFocused(const QString &selector, const QWidget *widget)
{
    static const QRegularExpression combinators(QStringLiteral("[\\s>+~]+"));
    const QStringList parts = selector.split(combinators, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    const QString last = parts.last();
    static const QRegularExpression focus(QStringLiteral(":focus(?![\\w-])"));
    if (!last.contains(focus) || last.contains(QLatin1String("::")))
        return false;
    static const QRegularExpression typePart(QStringLiteral("^[\\w*]*"));
    const QString type = typePart.match(last).captured(0);
    if (!type.isEmpty() && type != QLatin1String("*") && !widget->inherits(type.toLatin1().constData()))
        return false;
    static const QRegularExpression namePart(QStringLiteral("#([\\w-]+)"));
    const QRegularExpressionMatch name = namePart.match(last);
    return !name.hasMatch() || name.captured(1) == widget->objectName();
}

bool sheetShowsFocus(QString sheet, const QWidget *widget)
{
    if (!sheet.contains(QLatin1String("focus")))
        return false;
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comments);
    // Selectors are what stands before each "{"; blocks do not nest.
    static const QRegularExpression rule(QStringLiteral("([^{}]*)\\{[^{}]*\\}"));
    QRegularExpressionMatchIterator rules = rule.globalMatch(sheet);
    while (rules.hasNext()) {
        const QStringList selectors = rules.next().captured(1).split(QLatin1Char(','));
        for (const QString &selector : selectors)
            if (selectsFocused(selector.trimmed(), widget))
                return true;
    }
    return false;
}
} // namespace

FocusMark::FocusMark(QWidget *form) : QObject(form), form(form)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusMark::install(QWidget *form)
{
    if (!form || !qApp || form->findChild<FocusMark *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *mark = new FocusMark(form);
    mark->follow(QApplication::focusWidget());
}

bool FocusMark::showsOwnFocus(const QWidget *widget)
{
    for (const QWidget *around = widget; around; around = around->parentWidget())
        if (sheetShowsFocus(around->styleSheet(), widget))
            return true;
    return qApp && sheetShowsFocus(qApp->styleSheet(), widget);
}

bool FocusMark::wantsMark(const QWidget *widget)
{
    if (!widget || widget->isWindow())
        return false;
    // A field that takes typing shows its caret.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget))
        return box->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return !combo->isEditable();
    // A scroll bar moves with its view, which is the stop.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    // A label takes the focus for its links.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QAbstractSlider *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget);
}

bool FocusMark::serves(const QWidget *widget) const
{
    // Not a pop-up's (a drop-list's open list): that window shows its own choice.
    if (widget->window() != form->window())
        return false;
    for (const QWidget *around = widget->parentWidget(); around; around = around->parentWidget())
        if (around->findChild<FocusMark *>(QString(), Qt::FindDirectChildrenOnly))
            return around == form;
    return false;
}

void FocusMark::follow(QWidget *now)
{
    const bool marked = now && wantsMark(now) && serves(now) && !showsOwnFocus(now);
    if (frame && (!marked || frame->parentWidget() != now)) {
        // The focus change may come from inside another's work over the
        // window's widgets (a loop disabling controls, the focused one among
        // them) that has the frame in its list: hidden now, it goes only once
        // that work is over.
        frame->hide();
        frame->deleteLater();
        frame.clear();
    }
    if (marked && !frame)
        frame = new FocusMarkFrame(now);
}
