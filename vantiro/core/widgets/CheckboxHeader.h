#pragma once

#include <QHeaderView>

#include <Util.h>

// A table header with a check box drawn in one section (select all / none).
// While the box can be ticked the header is a Tab stop (the focus mark frames
// it) and Space ticks or clears the box, as a click on it does.
class CheckboxHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit CheckboxHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setCheckable(bool on);
    bool isCheckable() const { return checkable; }
    // Sets the state without emitting checkStausChange.
    void setChecked(bool on);
    bool isChecked() const { return checked; }
    int checkboxSection() const { return checkSection; }
    // Where the box sits, in header coordinates.
    QRect checkboxRect() const;
    static int boxSize();

signals:
    void checkStausChange(bool checked);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Ticks or clears the box and says so.
    void toggle();

    Util util;
    bool checked = false;
    int checkSection = 0;
    bool checkable = true;
};
