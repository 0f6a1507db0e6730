#include "CustomLineEditText.h"

#include <QIntValidator>

namespace {
// QIntValidator lets a number above the range stand as "intermediate" while it
// has no more digits than the top; here such a number is refused as typed.
class ByteValidator : public QIntValidator
{
public:
    explicit ByteValidator(QObject *parent) : QIntValidator(0, 255, parent) {}

    State validate(QString &input, int &pos) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : qAsConst(input)) {
            if (!c.isDigit() || c.unicode() > 127)
                return Invalid;
        }
        return QIntValidator::validate(input, pos) == Acceptable ? Acceptable : Invalid;
    }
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
}

void CustomLineEditText::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
}
