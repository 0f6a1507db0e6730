#pragma once

// Shared fixture of the setup frame's tests: the real data model over a fresh
// SQLite file, usage events read from the statistics manager's log lines, the
// program's message boxes answered as they show, and a small request dialog
// that asks through the frame's cycle the way the setup dialogs do.
#include <ModelFileRig.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <TestLogCapture.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DBManager;
class DataHandler;
class MsgHandler;

namespace SetupFrameKit {

// Application names, shared GL contexts, quick password hashes. Call before
// the application object exists.
void initApplication();

// The data model over a fresh database file, held as the log-in window holds it.
class ModelRig : public ModelFileRig
{
public:
    ModelRig() : ModelFileRig(true) {}

    // A device stored through the model; its did, or -1.
    int addDevice(const QString &name, const QString &ip);
    // A group holding dids; its gid, or -1.
    int addGroup(const QString &name, const QList<int> &dids);
};

// The statistics manager with the user's consent (events are only queued).
class StatsRig
{
public:
    StatsRig();
    ~StatsRig();
};

// Button names of the usage events logged since the capture was cleared.
QStringList buttonEvents(const TestLogCapture &capture);
// Texts of the lines logged at this level.
QStringList linesAt(const TestLogCapture &capture, int level);

// A message box as it showed: "title|text".
struct Boxes
{
    QStringList seen;
};
// Answers (with OK) every program message box that shows while it lives and
// notes it.
class BoxAnswerer
{
public:
    BoxAnswerer();
    ~BoxAnswerer();
    QStringList seen() const;

private:
    std::shared_ptr<Boxes> boxes;
    std::shared_ptr<bool> alive;
};

// What a RequestDialog saw, kept outside the dialog so it can be read after
// the dialog was deleted.
struct RequestLog
{
    struct Reply
    {
        int wndUid = 0;
        int msgType = 0;
        bool result = false;
        QString text;
        bool duringEmit = false; // arrived before the dialog's emit returned
    };
    QList<Reply> replies;
    int requestsSent = 0;
};

// A modal dialog that, once shown, sends one request (a device record on its
// own stack, poster 13, msgType 1, add) and closes with 40.
class RequestDialog : public QDialog
{
    Q_OBJECT

public:
    RequestDialog(std::shared_ptr<RequestLog> log, int msgType, QWidget *parent);

    PTZDevice deviceSent;
    // false: the dialog only shows and waits to be closed.
    bool sendOnShow = true;

signals:
    void requestDeviceChange(MsgStruct requestMsg);

public slots:
    void receiveDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sendRequest();

    std::shared_ptr<RequestLog> log;
    int msgType = 1;
    bool emitting = false;
};

} // namespace SetupFrameKit
