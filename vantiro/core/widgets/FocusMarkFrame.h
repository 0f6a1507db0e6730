#pragma once

#include <QColor>
#include <QWidget>

// The frame FocusMark draws over the control that has the keyboard focus: a
// child of the control covering it, transparent to the mouse, painted over the
// control's own look (pictures included) without changing that look.
class FocusMarkFrame : public QWidget
{
    Q_OBJECT

public:
    explicit FocusMarkFrame(QWidget *control);

    // Where the frame runs in the control's own coordinates: its whole
    // rectangle, or for a check box or radio button the box and its text
    // (a margin or a stretched layout leaves empty room beside them), or
    // the text alone where the control leaves no room round the box.
    static QRect area(const QWidget *control);

    // The frame's colour and its width in pixels, in both layouts (the log-in
    // windows' own mark is a white edge of the same width).
    static QColor colour();
    static int lineWidth();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
