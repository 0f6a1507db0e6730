#pragma once

#include <QColor>
#include <QWidget>

// The frame FocusMark draws over the button that has the keyboard focus: a
// child of the button covering it, transparent to the mouse, painted over the
// button's own look (pictures included) without changing that look.
class FocusMarkFrame : public QWidget
{
    Q_OBJECT

public:
    explicit FocusMarkFrame(QWidget *button);

    // The frame's colour and its width in pixels, in both layouts (the log-in
    // windows' own mark is a white edge of the same width).
    static QColor colour();
    static int lineWidth();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
