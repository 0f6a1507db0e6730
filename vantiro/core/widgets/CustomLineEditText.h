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
    // Takes sheet as its look from now on, before and after a focus (a panel
    // that shows it beside another field gives it that field's look).
    void useFieldStyle(const QString &sheet);

    static QString greyStyle();
    static QString normalStyle();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString fieldStyle; // empty: the grey and white looks above
};
