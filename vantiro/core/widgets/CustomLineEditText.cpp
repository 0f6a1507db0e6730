#include "CustomLineEditText.h"

#include <QIntValidator>

CustomLineEditText::CustomLineEditText(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setValidator(new QIntValidator(0, 255, this));
    setStyleSheet(greyStyle());
}

QString CustomLineEditText::greyStyle()
{
    return QStringLiteral("QLineEdit{border: 1px solid #565656;border-radius:5px;background-color: "
                          "#0e0e0e;color:#565656;}                         QLineEdit:disabled{color:#565656;}");
}

QString CustomLineEditText::normalStyle()
{
    return QStringLiteral("QLineEdit{border: 1px solid #565656;border-radius:5px;background-color: "
                          "#0e0e0e;color:#ffffff;}                        QLineEdit:disabled{color:#565656;}");
}

void CustomLineEditText::setNormalStyle()
{
    setStyleSheet(normalStyle());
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
