#pragma once

#include <DeviceList.h>
#include <GroupDeviceInfo.h>
#include <MsgStruct.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class StackedWidgetSetup;

// Answers the setup pages' change requests in place of the main page, as the
// test scripts it. Connected directly to StackedWidgetSetup::requestDataChange,
// it copies the request's record during the call (the record lives on the
// asker's stack), notes whether it runs on the GUI thread, and answers through
// StackedWidgetSetup::receiveDataChangeResult before the asker's emit returns,
// with the result and text the test set for that request, or not at all.
class SetupRequestResponder : public QObject
{
    Q_OBJECT

public:
    // One request as it arrived, with a copy of its record by msgType.
    struct Request
    {
        MsgStruct msg; // data cleared: it was valid only during the call
        PTZDevice device;
        PTZGroup group;
        PTZAccount account;
        DeviceList deviceList;
        QList<GroupDeviceInfo> members;
        bool hadData = false;
        bool onGuiThread = false;
    };
    // The answer to one request.
    struct Answer
    {
        bool result = true;
        QString text;
        bool silent = false; // no answer at all
    };
    // Picks the answer of a request (the default answer when unset).
    using Script = std::function<Answer(const Request &)>;
    // Runs before the answer with the live request: may apply the change (for
    // instance through DataHandler), write ids back into msg.data and call the
    // frame's modify operations, as the main page does.
    using Apply = std::function<void(Request &, MsgStruct &)>;

    explicit SetupRequestResponder(StackedWidgetSetup *frame);
    ~SetupRequestResponder() override;

    void setDefaultAnswer(bool result, const QString &text = QString())
    {
        defaultAnswer = {result, text, false};
    }
    void setSilent(bool silent) { defaultAnswer.silent = silent; }
    void setScript(Script script) { this->script = std::move(script); }
    void setApply(Apply apply) { this->apply = std::move(apply); }

    QList<Request> requests() const { return seen; }
    int requestCount() const { return seen.size(); }
    // Requests that arrived on a thread other than the GUI thread.
    int offThreadCount() const { return offThread; }
    void clear()
    {
        seen.clear();
        offThread = 0;
    }

signals:
    // Connected directly to the frame's receiveDataChangeResult.
    void replySetupDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

private:
    void handleSetupDataChange(MsgStruct requestMsg);

    QPointer<StackedWidgetSetup> frame;
    Answer defaultAnswer;
    Script script;
    Apply apply;
    QList<Request> seen;
    int offThread = 0;
};
