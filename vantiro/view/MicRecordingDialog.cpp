/*
 * Builds the recording notice from a form and animates its text with a timer. The constructor
 * looks up the labels once, and updateText() then runs on each tick; either label may be missing
 * from the form, so each use is guarded.
 */
#include "MicRecordingDialog.h"

#include "AppGlobals.h"
#include "AppUiLoader.h"
#include "MicrophoneResources.h"
#include "WindowTitle.h"

#include <QLabel>
#include <QPixmap>

MicRecordingDialog::MicRecordingDialog(QWidget *parent, int tickMs) : QDialog(parent)
{
    // Must precede loadForm(), which needs the registered resources.
    MicrophoneResources::ensure();
    AppUiLoader::loadForm(this, QStringLiteral("MicRecordingDialog"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(appResolution == 1080 ? QSize(400, 100) : QSize(290, 70));
    labelIcon = findChild<QLabel *>(QStringLiteral("labelIcon"));
    labelText = findChild<QLabel *>(QStringLiteral("labelText"));
    baseText = tr("Audio recording and sending");
    // Frameless, but task bars and window lists still name it.
    WindowTitle::set(this, baseText);
    if (labelIcon) {
        labelIcon->setPixmap(QPixmap(appResolution == 1080
                                         ? QStringLiteral(":/picture/Picture/audio_recording.png")
                                         : QStringLiteral(":/picture720p/Picture_720p/audio_recording.png")));
    }
    if (labelText) {
        util.setLanguageFont(labelText, 12 * Util::getAppScale());
        labelText->setText(baseText);
    }
    connect(&timer, &QTimer::timeout, this, &MicRecordingDialog::updateText);
    timer.start(tickMs);
}

MicRecordingDialog::~MicRecordingDialog() = default;

QString MicRecordingDialog::text() const
{
    return labelText ? labelText->text() : QString();
}

void MicRecordingDialog::updateText()
{
    if (!labelText)
        return;
    ++dotCounter;
    // The dots accumulate in the label itself, and the counter only says when to start over. Ticks
    // 1 to 6 add one dot each; tick 7 raises the counter to 7, restores the bare text and resets
    // it to 0.
    if (dotCounter > 6) {
        labelText->setText(baseText);
        dotCounter = 0;
    } else {
        labelText->setText(labelText->text() + QLatin1Char('.'));
    }
}
