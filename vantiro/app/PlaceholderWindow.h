#pragma once

#include <Util.h>

#include <QWidget>

// Stands in for the log-in window until that exists: shows the program's name
// and version, with the layout and language of the settings file.
class PlaceholderWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderWindow(QWidget *parent = nullptr);
    ~PlaceholderWindow() override;

private:
    Util util;
};
