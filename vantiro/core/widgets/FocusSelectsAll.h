#pragma once

#include <QObject>

class QLineEdit;

// Makes a line edit choose its whole text whenever it takes the focus by Tab,
// a click or the program, and, with everyClick, at every click into it even
// when it has the focus already (a field beside a button that never takes the
// focus keeps it), so that what is typed next replaces the number shown
// rather than adding to it. A drag that chooses part of the text keeps that
// choice; a return from another window or a menu leaves the field as it was.
// A child of the edit it serves.
class FocusSelectsAll : public QObject
{
    Q_OBJECT

public:
    explicit FocusSelectsAll(QLineEdit *edit, bool everyClick = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit = nullptr;
    bool everyClick = false;
    // The focus came with a mouse press, whose own handling places the cursor
    // and drops any selection: the release that ends that click selects.
    bool selectOnRelease = false;
};
