#pragma once

// Shared fixture of the schedule dialog tests: an answerer for the program's
// message boxes, yes/no questions and Qt warnings (they run modally, so they
// are answered from a timer and what they said is kept), the usage events as
// "ButtonName|Status", and small lists of groups and cameras.
#include "CruiseTestKit.h"

#include <DeviceList.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace ScheduleDialogKit {

// Answers every message box that opens while it lives.
class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString kind; // "message", "question" or "warning"
        QString title;
        QString text;
    };

    explicit ModalAnswerer(bool answerYes = true);
    ~ModalAnswerer() override;

    void setAnswerYes(bool yes) { answerYes = yes; }
    // "title|text" of every box answered so far, in order.
    QStringList texts() const;
    QList<Seen> seen;
    // Runs when a box shows, before it is answered.
    std::function<void(const Seen &)> onShown;

private:
    void poll();

    QTimer timer;
    bool answerYes = true;
};

// Button-click events built since the capture was cleared: "ButtonName" or
// "ButtonName|Status".
QStringList buttonEvents(const TestLogCapture &capture);

// A camera record (not stored anywhere).
PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac,
                 const QString &model = QStringLiteral("VX-20"));
PTZGroup group(int gid, const QString &name);

} // namespace ScheduleDialogKit
