#pragma once

#include <Util.h>

#include <QObject>

class QAbstractScrollArea;
class QWidget;

// Gives scroll areas and single scroll bars the program's scroll-bar sheets in
// the size of the current layout.
class LayoutUtil : public QObject
{
    Q_OBJECT

public:
    explicit LayoutUtil(QObject *parent = nullptr);
    ~LayoutUtil() override;

    // Vertical then horizontal bar of the area; a null area does nothing.
    void setScrollAreaStyle(QAbstractScrollArea *area);
    void setVerticalScrollBarStyle(QWidget *bar);

    static QString verticalSheetFile();
    static QString horizontalSheetFile();

private:
    void applySheet(QWidget *bar, const QString &fileName);

    Util util;
};
