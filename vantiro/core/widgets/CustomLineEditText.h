#pragma once

#include <QLineEdit>

// A frameless line edit for a number 0..255; grey text until it is first focused.
// A number above 255 stays as typed but is not acceptable input: its owner
// refuses it with a message rather than a digit vanishing. Taking the focus
// (Tab, a click, a program) selects the whole text, so that what is typed next
// replaces the number shown.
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
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString fieldStyle; // empty: the grey and white looks above
    // The focus came with a mouse press, whose own handling placed the cursor
    // and dropped any selection: the release that ends that click selects.
    bool selectOnRelease = false;
};
