#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// An animated on/off switch: a rounded track with a round thumb that slides
// across when the state changes. The owner sets the state; the switch reports
// clicks only.
class SwitchControl : public QWidget
{
    Q_OBJECT

public:
    SwitchControl(short trackWidth, short trackHeight, short cornerRadius, short margin, short thumbDiameter,
                  QWidget *parent = nullptr);

    void setToggle(bool checked);
    bool isToggled() const { return checked; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Geometry as adjusted by the constructor, and the thumb's place now.
    int trackHeight() const { return H; }
    int margin() const { return M; }
    int thumbDiameter() const { return D; }
    double thumbOffsetX() const { return xOffset; }
    QRect thumbRect() const;
    // The offset where a checked thumb comes to rest.
    int checkedOffset() const;
    bool isAnimating() const;

signals:
    void toggled(bool checked);
    void clicked();

public slots:
    void onTimeout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int StepMs = 10;

    short W;
    short H;
    short r;
    short M;
    short D;
    bool checked = false;
    QColor offColor{106, 106, 106};
    QColor onColor{0, 155, 239};
    QColor disabledThumbColor{Qt::gray};
    QColor thumbColor{Qt::white};
    double radius = 0;
    double xOffset = 0;
    double yOffset = 0;
    QTimer *timer = nullptr;
};
