#pragma once

#include <QPushButton>

class QTimer;

// A push button that repeats while held: onBtnLongPressed comes a while after
// the press and then at a short interval until the release.
class CustPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CustPushButton(QWidget *parent = nullptr);

    // First repeat after firstMs (500), then every repeatMs (50).
    void setLongPressIntervals(int firstMs, int repeatMs);
    bool isHeld() const { return held; }

signals:
    void onBtnLongPressed();
    void releaseButton();

public slots:
    void onTimeOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QTimer *repeatTimer = nullptr;
    bool held = false;
    int firstIntervalMs = 500;
    int repeatIntervalMs = 50;
    int interval = 500;
};
