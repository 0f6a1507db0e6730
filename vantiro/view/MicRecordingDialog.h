#pragma once

#include <QDialog>
#include <QTimer>

#include "Util.h"

class QLabel;

// The small frameless window shown while the microphone is sent to a camera:
// an icon and "Audio recording and sending" followed by dots that grow from
// none to six and start over, one step a second.
class MicRecordingDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultTickMs = 1000;

    explicit MicRecordingDialog(QWidget *parent = nullptr, int tickMs = DefaultTickMs);
    ~MicRecordingDialog() override;

    QString text() const;
    int dotCount() const { return dotCounter; }
    bool isTicking() const { return timer.isActive(); }

public slots:
    void updateText();

private:
    QTimer timer;
    int dotCounter = 0;
    QString baseText;
    QLabel *labelIcon = nullptr;
    QLabel *labelText = nullptr;
    Util util;
};
