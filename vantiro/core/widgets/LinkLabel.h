#pragma once

#include <QLabel>

// A label holding links that the keyboard reaches: Tab onto it chooses its
// first link at once (Shift+Tab its last), shown highlighted, and Return,
// Enter or Space follows it, as a click does; with none chosen (the focus
// came otherwise than by Tab) they follow the first. A plain label took the
// focus with no link chosen first, a stop that showed nothing and that
// Return did nothing on.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The target of the label's first link, empty without one.
    QString firstLink() const;
};
