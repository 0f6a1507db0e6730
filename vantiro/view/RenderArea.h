#pragma once

#include <QPixmap>
#include <QWidget>

// The level bar of the microphone settings dialog: a grey frame, a blue bar as
// long as the level, and the meter picture over both. The form loader creates
// it for the class name "RenderArea".
class RenderArea : public QWidget
{
    Q_OBJECT

public:
    explicit RenderArea(QWidget *parent = nullptr);

    void setLevel(double value);
    double level() const { return m_level; }

    // Registers the class with the program's form loader (once is enough).
    static void registerWithFormLoader();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_level = 0;
    QPixmap m_pixmap;
    QString m_pixmapPath; // the layout's picture m_pixmap was loaded from
};
