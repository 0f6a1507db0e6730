#pragma once

#include <QLabel>

class QTimer;

// A label that reports presses, clicks, enter and leave, and can show its full
// (uncut) text as a tooltip once the pointer rests on it. Given a focus policy
// (a link Tab reaches), Return, Enter and Space press it as a click does.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);
    ~ClickableLabel() override;

    // Tooltip mode; the first call creates the delay timer.
    void setShowTip(bool on);
    bool isShowTip() const { return tipMode; }
    // The whole text; the label itself may show a shortened one.
    void setTipText(const QString &text);
    QString tipText() const { return fullText; }
    void restoreFullText();
    // How long the pointer must rest before the tooltip shows (500 ms).
    void setTipDelay(int ms);
    int tipDelay() const { return tipDelayMs; }
    static void setTipFont(const QFont &font);

signals:
    void pressed();
    void clicked();
    void mouseEnterWidget();
    void mouseLeaveWidget();

public slots:
    void showTipMessageWithLastPoint();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;

private:
    void handleLeave();
    void showTipAt(const QPoint &globalPos);

    bool isPressed = false;
    bool tipMode = false;
    QString fullText;
    int lastX = -1;
    int lastY = -1;
    QTimer *tipTimer = nullptr;
    int tipDelayMs = 500;
};
