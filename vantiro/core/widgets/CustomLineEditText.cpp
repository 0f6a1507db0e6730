#include "CustomLineEditText.h"

#include <QFocusEvent>
#include <QIntValidator>
#include <QMouseEvent>

namespace {
// Digits only. A number above 255 is kept as typed, as "intermediate" (not
// acceptable), whatever its length: dropping the keystroke would leave another
// number in the field than the one the operator typed, without a sign.
class ByteValidator : public QIntValidator
{
public:
    explicit ByteValidator(QObject *parent) : QIntValidator(0, 255, parent) {}

    State validate(QString &input, int &pos) const override
    {
        Q_UNUSED(pos)
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : qAsConst(input)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        bool ok = false;
        const uint value = input.toUInt(&ok);
        return ok && value <= uint(top()) ? Acceptable : Intermediate;
    }
    // Never rewritten: the field shows what was typed.
    void fixup(QString &input) const override { Q_UNUSED(input) }
};
} // namespace

CustomLineEditText::CustomLineEditText(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setValidator(new ByteValidator(this));
    setStyleSheet(greyStyle());
}

QString CustomLineEditText::greyStyle()
{
    return QStringLiteral(
        "QLineEdit{border: 1px solid #565656;border-radius:5px;background-color: "
        "#0e0e0e;color:#565656;}                         QLineEdit:disabled{color:#565656;}");
}

QString CustomLineEditText::normalStyle()
{
    return QStringLiteral(
        "QLineEdit{border: 1px solid #565656;border-radius:5px;background-color: "
        "#0e0e0e;color:#ffffff;}                        QLineEdit:disabled{color:#565656;}");
}

void CustomLineEditText::setNormalStyle()
{
    setStyleSheet(fieldStyle.isEmpty() ? normalStyle() : fieldStyle);
}

void CustomLineEditText::useFieldStyle(const QString &sheet)
{
    fieldStyle = sheet;
    setStyleSheet(fieldStyle.isEmpty() ? greyStyle() : fieldStyle);
}

void CustomLineEditText::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    setNormalStyle();
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        selectOnRelease = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Back from another window or a menu: the field is as it was left.
        break;
    default:
        selectAll();
        break;
    }
}

void CustomLineEditText::focusOutEvent(QFocusEvent *event)
{
    selectOnRelease = false;
    QLineEdit::focusOutEvent(event);
}

void CustomLineEditText::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (!selectOnRelease || event->button() != Qt::LeftButton)
        return;
    selectOnRelease = false;
    // A drag that chose part of the text keeps that choice.
    if (!hasSelectedText())
        selectAll();
}
