#pragma once

#include <QLineEdit>

// A frameless line edit for a number 0..255; grey text until it is first focused.
class CustomLineEditText : public QLineEdit
{
    Q_OBJECT

public:
    explicit CustomLineEditText(QWidget *parent = nullptr);

    // The white-text look it takes at the first focus.
    void setNormalStyle();

    static QString greyStyle();
    static QString normalStyle();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
