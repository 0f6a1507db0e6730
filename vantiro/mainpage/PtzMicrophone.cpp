// The PTZ panel's microphone: press to send, release to stop, and the input
// settings. Runs on the GUI thread.
#include "PtzMicrophone.h"

#include <AppLog.h>
#include <CameraItem.h>
#include <MicRecordingDialog.h>
#include <RecordSettingDialog.h>
#include <RecordingHandler.h>
#include <WidgetUtil.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

PtzMicrophone::PtzMicrophone(QPushButton *recordButton, QWidget *window,
                             std::function<CameraItem *()> selectedCamera,
                             std::function<RecordingHandler *()> recordingHandler, QObject *parent)
    : QObject(parent), recordButton(recordButton), window(window), selectedCamera(std::move(selectedCamera)),
      recordingHandler(std::move(recordingHandler))
{
}

// Needed because the dialog is created without a parent, so Qt's ownership would not delete it.
PtzMicrophone::~PtzMicrophone()
{
    // A transmission still running: its dialog goes with the panel.
    delete micDialog;
    micDialog = nullptr;
}

void PtzMicrophone::updateRecordButton()
{
    RecordingHandler *handler = recordingHandler();
    // Recording needs a selected camera, a handler and an audio input; if one is missing the
    // button is grey. The button doesn't follow these by itself, so this must be called when one
    // of them changes.
    recordButton->setEnabled(selectedCamera() && handler && handler->audioDeviceInfo);
}

void PtzMicrophone::startStay(const QString &model)
{
    micModelName = model;
    micStayTimer.start();
}

bool PtzMicrophone::stay(qint64 &seconds, QString &model) const
{
    if (!micStayTimer.isValid())
        return false;
    // Whole seconds, rounded down: 2999 ms gives 2. The time runs from the last startStay(), and
    // stopRecording() doesn't end it. Before the first start, the outputs are left untouched.
    seconds = micStayTimer.elapsed() / 1000;
    model = micModelName;
    return true;
}

void PtzMicrophone::openRecordSetting()
{
    RecordingHandler *handler = recordingHandler();
    if (!handler)
        return;
    recordSettingDialog = new RecordSettingDialog(handler->audioDeviceInfo.get(), handler->volume, window);
    // The input is let go before the dialog opens and taken up again by changeInputDevice() after
    // it closes. The dialog's result isn't tested, so its volume and device are applied however it
    // was closed, and must be read before it is deleted.
    handler->releaseAudioInput();
    recordSettingDialog->exec();
    handler->setVolume(recordSettingDialog->volume);
    handler->changeInputDevice(recordSettingDialog->device);
    delete recordSettingDialog;
    recordSettingDialog = nullptr;
    recordButton->setEnabled(selectedCamera() && handler->audioDeviceInfo);
}

void PtzMicrophone::startRecording()
{
    appLog(7, QStringLiteral("DialogMainPage::startRecording"));
    CameraItem *camera = selectedCamera();
    RecordingHandler *handler = recordingHandler();
    if (!camera || !handler)
        return;
    // Pressed again while sending (a repeated press): the sending goes on as it is.
    if (micDialog && handler->isSending())
        return;
    if (handler->startSending(camera)) {
        // The same handler may be connected on each press. Without the unique connection, one lost
        // input would call the slot once per earlier press.
        connect(handler, &RecordingHandler::inputLost, this, &PtzMicrophone::handleInputLost,
                Qt::UniqueConnection);
        if (!micDialog)
            micDialog = new MicRecordingDialog(nullptr);
        startStay(camera->device.cameraModel);
        holdTimer.start();
        micDialog->show();
        return;
    }
    // Sending didn't start, so a dialog left from an earlier press must not stay open. The refusal
    // then decides which message is shown.
    closeMicDialog();
    if (handler->lastRefusal() == RecordingHandler::Refusal::Microphone) {
        warn(QCoreApplication::translate(
            "DialogMainPage", "The microphone could not be opened; nothing was sent to the camera."));
        return;
    }
    warn(QCoreApplication::translate("DialogMainPage", "Sorry, this model doesn't support\naudioing and sending."));
}

void PtzMicrophone::stopRecording()
{
    appLog(7, QStringLiteral("DialogMainPage::stopRecording"));
    if (!micDialog)
        return;
    bool silent = false;
    if (RecordingHandler *handler = recordingHandler()) {
        // Read before stopSending() ends the sending. The warning needs a sending that was
        // running, captured nothing and was held for at least SilentHoldMs, so a short tap stays
        // quiet.
        const bool sending = handler->isSending();
        handler->stopSending();
        silent = sending && handler->capturedInSending() == 0 && holdTimer.isValid() &&
                 holdTimer.elapsed() >= SilentHoldMs;
    }
    closeMicDialog();
    if (silent) {
        warn(QCoreApplication::translate("DialogMainPage",
                                         "No sound came from the microphone; nothing was sent to the camera."));
    }
}

void PtzMicrophone::handleInputLost()
{
    // Once the dialog is gone there is nothing to stop. Closing it here also makes the later
    // button release return early in stopRecording(), so the user gets one message, not two.
    if (!micDialog)
        return;
    if (RecordingHandler *handler = recordingHandler())
        handler->stopSending();
    closeMicDialog();
    // Not inside the input's notice or the device change that lost it.
    warnLater(QCoreApplication::translate("DialogMainPage",
                                          "The microphone stopped; nothing more is sent to the camera."));
}

void PtzMicrophone::closeMicDialog()
{
    if (!micDialog)
        return;
    micDialog->hide();
    delete micDialog;
    micDialog = nullptr;
}

void PtzMicrophone::warnLater(const QString &text)
{
    // Runs on the next pass of the event loop. With this object as context, the message is dropped
    // if the object is destroyed first.
    QTimer::singleShot(0, this, [this, text] { warn(text); });
}

void PtzMicrophone::warn(const QString &text)
{
    // Lifts the button before the message opens, so it isn't drawn as pressed behind it.
    recordButton->setDown(false);
    WidgetUtil::showMessage(QCoreApplication::translate("DialogMainPage", "Warning"), text, nullptr);
}
