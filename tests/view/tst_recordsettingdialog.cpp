// The microphone settings dialog against a private PulseAudio server
// (scripts/audioenv pulse): the monitors of null sinks are the microphones,
// pactl plugs and unplugs them, and a tone played into a sink is what the
// preview hears. Both layouts' forms are loaded.

#include "AppGlobals.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "RecordSettingDialog.h"
#include "RecordingHandler.h"
#include "RenderArea.h"
#include "TestLogCapture.h"

#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A sink's monitor source is named after the sink with ".monitor" added, so braxel_null gives
// braxel_null.monitor. mainSink and micSink must stay above the two names built from them, since
// these constants are initialised in order of definition.
const QString mainSink = QStringLiteral("braxel_null");
const QString micSink = QStringLiteral("braxel_mic");
const QString mainMic = mainSink + QStringLiteral(".monitor");
const QString otherMic = micSink + QStringLiteral(".monitor");

// Reads the device name stored in each row of the combo box, not the text shown. Positions in the
// result equal row numbers, so indexOf() on it gives an index for setCurrentIndex(). Without a
// deviceBox the list is empty.
QStringList entries(const RecordSettingDialog &dialog)
{
    QStringList names;
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"));
    for (int i = 0; box && i < box->count(); ++i)
        names << box->itemData(i).value<QAudioDeviceInfo>().deviceName();
    return names;
}

// Asks for the device list again on each call, which lets the waits below poll it until a plugged
// or unplugged microphone shows up in it.
QStringList inputNames()
{
    QStringList names;
    for (const QAudioDeviceInfo &d : AudioDeviceUtil::devices(QAudio::AudioInput))
        names << d.deviceName();
    return names;
}

// Gives a null QAudioDeviceInfo when no input has that name.
QAudioDeviceInfo inputNamed(const QString &name)
{
    for (const QAudioDeviceInfo &d : AudioDeviceUtil::devices(QAudio::AudioInput)) {
        if (d.deviceName() == name)
            return d;
    }
    return QAudioDeviceInfo();
}

} // namespace

// Each test starts with two microphones: init() adds the second one and cleanup() goes back to the
// main one alone. Tests may therefore unplug devices freely, as cleanup() also rebuilds the main
// sink if it is gone.
class TstRecordSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void forms_data();
    void forms();
    void givenDeviceIsChosen();
    void givenDeviceGone();
    void previewHearsTheChosenDevice();
    void sliderSetsPreviewVolume();
    void chosenDeviceUnplugged();
    void lastDeviceUnplugged();
    void choiceReadAfterClose();

private:
    bool plugMic();
    bool unplugMic();

    // Made anew for each test, so a message logged by an earlier test cannot satisfy a contains()
    // check.
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<PulsePlayer> player;
    // The module index pactl printed when the second sink was loaded. Empty means there is nothing
    // to unload.
    QString micModule;
};

void TstRecordSettingDialog::initTestCase()
{
    // A failure here keeps Qt Test from running any of the test functions.
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
}

void TstRecordSettingDialog::init()
{
    logs = std::make_unique<TestLogCapture>();
    QVERIFY(plugMic());
}

void TstRecordSettingDialog::cleanupTestCase()
{
    QVERIFY(AudioTestKit::settleBeforeExit());
}

void TstRecordSettingDialog::cleanup()
{
    player.reset();
    // forms() changes this global, and the other tests expect the value they started with.
    appResolution = 1080;
    unplugMic();
    QString sinks;
    AudioTestKit::pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks);
    // lastDeviceUnplugged() removes the main sink too. It is loaded again before being made the
    // default, and both defaults are set because plugMic() accepts only mainMic as the default
    // input.
    if (!sinks.contains(mainSink)) {
        AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + mainSink});
        AudioTestKit::pactl({QStringLiteral("set-default-sink"), mainSink});
        AudioTestKit::pactl({QStringLiteral("set-default-source"), mainMic});
    }
    // An exact match: the main microphone must be back and the second one gone before the next
    // init() plugs it in again.
    QTRY_COMPARE_WITH_TIMEOUT(inputNames(), QStringList{mainMic}, 10000);
    logs.reset();
}

// Succeeds only once the new monitor is listed as an input and the default input is still mainMic.
// Tests that pass no device to the dialog rely on that default.
bool TstRecordSettingDialog::plugMic()
{
    // A second microphone: the monitor of a second null sink.
    if (!AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=") + micSink},
                             &micModule))
        return false;
    // pactl ends its output with a newline, which must go before the index is used as an argument
    // for unload-module.
    micModule = micModule.trimmed();
    if (!QTest::qWaitFor([] { return inputNames().contains(otherMic); }, 10000))
        return false;
    return AudioDeviceUtil::defaultDevice(QAudio::AudioInput).deviceName() == mainMic;
}

// Can be called again without harm: with no module recorded it returns true. The index is
// forgotten even if unloading fails. The input list may lag behind the return, so callers wait on
// inputNames() afterwards.
bool TstRecordSettingDialog::unplugMic()
{
    if (micModule.isEmpty())
        return true;
    const bool ok = AudioTestKit::pactl({QStringLiteral("unload-module"), micModule});
    micModule.clear();
    return ok;
}

void TstRecordSettingDialog::forms_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1080") << 1080 << QSize(409, 299);
    QTest::newRow("720") << 720 << QSize(390, 202);
}

void TstRecordSettingDialog::forms()
{
    QFETCH(int, resolution);
    QFETCH(QSize, size);
    // Must be set before the dialog is built, as its size is checked straight after construction.
    appResolution = resolution;
    RecordSettingDialog dialog(nullptr, 40);
    QCOMPARE(dialog.size(), size);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Mic Setting"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // windowFlags() mixes the window type with the hint bits, so the type is masked out before
    // comparing.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint));

    auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitleText"));
    auto *mic = dialog.findChild<QLabel *>(QStringLiteral("labelMic"));
    QVERIFY(title && mic);
    QCOMPARE(title->text(), QStringLiteral("Mic Setting"));
    QCOMPARE(mic->text(), QStringLiteral("MIC"));
    for (const char *name : {"label", "label_2"}) {
        auto *icon = dialog.findChild<QLabel *>(QLatin1String(name));
        QVERIFY(icon);
        QVERIFY2(!icon->pixmap(Qt::ReturnByValue).isNull(), name);
    }
    QVERIFY(dialog.findChild<RenderArea *>(QStringLiteral("canvas")));
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"));
    QVERIFY(slider);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 40);
    QVERIFY(slider->isEnabled());
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"));
    QVERIFY(box);
    QVERIFY(qobject_cast<QStyledItemDelegate *>(box->itemDelegate()));
    QCOMPARE(box->itemDelegate()->parent(), &dialog);

    // The default input first, then every input of its realm (the default one again).
    QCOMPARE(entries(dialog), (QStringList{mainMic} + inputNames()));
    // Counts inputs, not rows: with two microphones the list has three rows, because the default
    // appears twice.
    QCOMPARE(dialog.deviceCount, 2);
    QCOMPARE(dialog.device.deviceName(), mainMic);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(
        logs->contains(QStringLiteral("RecordSettingDialog::RecordSettingDialog ; use default initial!")));
    QVERIFY(logs->contains(
        QStringLiteral("RecordSettingDialog::loadAudioDeviceComobList ; add in defaultDeviceInfo ") +
        mainMic + QStringLiteral(" default")));
    QCOMPARE(dialog.volume, 40.0);
    QVERIFY(qAbs(dialog.previewInputVolume() - convertMicVolume(40)) < 0.01);
    // The two slots, in this order, in the class's meta-object.
    const QMetaObject *meta = dialog.metaObject();
    const int deviceSlot = meta->indexOfSlot("deviceChanged(int)");
    const int sliderSlot = meta->indexOfSlot("sliderChanged(int)");
    // indexOfSlot() counts inherited methods too and gives -1 for an unknown signature. An index
    // at or above methodOffset() therefore shows that the slot exists and is declared by the
    // dialog's own class.
    QVERIFY(deviceSlot >= meta->methodOffset());
    QVERIFY(sliderSlot > deviceSlot);
}

void TstRecordSettingDialog::givenDeviceIsChosen()
{
    QAudioDeviceInfo current = inputNamed(otherMic);
    QVERIFY(!current.isNull());
    RecordSettingDialog dialog(&current, 70);
    QCOMPARE(dialog.device.deviceName(), otherMic);
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"));
    QCOMPARE(entries(dialog).at(box->currentIndex()), otherMic);
    QVERIFY(!logs->contains(QStringLiteral("use default initial!")));
}

void TstRecordSettingDialog::givenDeviceGone()
{
    // Taken while the microphone is still plugged in, so the dialog receives a valid description
    // of a device that is no longer listed.
    QAudioDeviceInfo current = inputNamed(otherMic);
    QVERIFY(!current.isNull());
    QVERIFY(unplugMic());
    QTRY_VERIFY_WITH_TIMEOUT(!inputNames().contains(otherMic), 10000);

    RecordSettingDialog dialog(&current, 70);
    QCOMPARE(dialog.device.deviceName(), mainMic);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"))->currentIndex(), 0);
    QVERIFY(
        logs->contains(QStringLiteral("RecordSettingDialog::RecordSettingDialog ; use default initial!")));
}

void TstRecordSettingDialog::previewHearsTheChosenDevice()
{
    // A tone into the main sink: its monitor is loud, the other one silent.
    player = std::make_unique<PulsePlayer>();
    // 48000 * 30 samples at 48000 per second last 30 seconds, longer than the 15 second wait for
    // the level. With an amplitude of 0.5 and volume 100, the bar should settle between 0.4 and
    // 0.6.
    QVERIFY(player->start(mainSink, AudioTestKit::tone(440, 48000, 1, 48000 * 30, 0.5)));
    RecordSettingDialog dialog(nullptr, 100);
    auto *canvas = dialog.findChild<RenderArea *>(QStringLiteral("canvas"));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->level() > 0.4, 15000);
    QVERIFY(canvas->level() < 0.6);

    // The other microphone hears nothing: the bar empties.
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"));
    const int other = entries(dialog).indexOf(otherMic);
    // Rules out both -1, not found, and row 0, the default input.
    QVERIFY(other > 0);
    box->setCurrentIndex(other);
    // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the
    // signal is sent by hand.
    emit box->activated(other);
    QCOMPARE(dialog.device.deviceName(), otherMic);
    QVERIFY(logs->contains(QStringLiteral("RecordSettingDialog::deviceChanged ; deviceInfo ") + otherMic +
                           QStringLiteral(" realm default")));
    // Waiting for more than five further updates lets sound still held from the previous
    // microphone drain before the level is compared with exactly zero.
    const int updates = dialog.previewUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(dialog.previewUpdates() > updates + 5, 15000);
    QCOMPARE(dialog.previewLevel(), 0.0);
    QCOMPARE(canvas->level(), 0.0);
}

void TstRecordSettingDialog::sliderSetsPreviewVolume()
{
    player = std::make_unique<PulsePlayer>();
    QVERIFY(player->start(mainSink, AudioTestKit::tone(440, 48000, 1, 48000 * 30, 0.5)));
    RecordSettingDialog dialog(nullptr, 100);
    auto *canvas = dialog.findChild<RenderArea *>(QStringLiteral("canvas"));
    // The tone must be heard at full volume first. Otherwise a low level later could just mean
    // that the preview had not started.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->level() > 0.4, 15000);

    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"));
    slider->setValue(30);
    QCOMPARE(dialog.volume, 30.0);
    QVERIFY(qAbs(dialog.previewInputVolume() - convertMicVolume(30)) < 0.01);
    // The preview hears the lower volume at once.
    const double expected = 0.5 * convertMicVolume(30);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(canvas->level() - expected) < 0.05, 15000);
}

void TstRecordSettingDialog::chosenDeviceUnplugged()
{
    QAudioDeviceInfo current = inputNamed(otherMic);
    RecordSettingDialog dialog(&current, 50);
    QCOMPARE(dialog.device.deviceName(), otherMic);

    QVERIFY(unplugMic());
    QTRY_VERIFY_WITH_TIMEOUT(!inputNames().contains(otherMic), 10000);
    dialog.reloadAudioDevices();
    QCOMPARE(dialog.deviceCount, 1);
    // One input still fills two rows: the default entry and the same device in its realm's list.
    QCOMPARE(entries(dialog), (QStringList{mainMic, mainMic}));
    QCOMPARE(dialog.device.deviceName(), mainMic);
    QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"))->currentIndex(), 0);
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"));
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->value(), 50);
    QVERIFY(qAbs(dialog.previewInputVolume() - convertMicVolume(50)) < 0.01);
    // The list still answers the operator afterwards.
    emit dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"))->activated(1);
    QCOMPARE(dialog.device.deviceName(), mainMic);
    QVERIFY(logs->contains(QStringLiteral("RecordSettingDialog::deviceChanged")));

    // Plugged in again, it is listed again but not chosen by itself.
    QVERIFY(plugMic());
    dialog.reloadAudioDevices();
    QVERIFY(entries(dialog).contains(otherMic));
    QCOMPARE(dialog.device.deviceName(), mainMic);
}

void TstRecordSettingDialog::lastDeviceUnplugged()
{
    player = std::make_unique<PulsePlayer>();
    QVERIFY(player->start(mainSink, AudioTestKit::tone(440, 48000, 1, 48000 * 30, 0.5)));
    RecordSettingDialog dialog(nullptr, 100);
    auto *canvas = dialog.findChild<RenderArea *>(QStringLiteral("canvas"));
    QTRY_VERIFY_WITH_TIMEOUT(canvas->level() > 0.4, 15000);

    player.reset();
    // Given a name instead of an index, pactl unloads every instance of the module, so both sinks
    // and their monitors disappear.
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    // That index is no longer valid, and clearing it keeps cleanup() from trying to unload it.
    micModule.clear();
    QTRY_VERIFY_WITH_TIMEOUT(inputNames().isEmpty(), 10000);
    dialog.reloadAudioDevices();
    QCOMPARE(dialog.deviceCount, 0);
    // With no inputs there is no default row either.
    QCOMPARE(entries(dialog), QStringList());
    QVERIFY(!dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"))->isEnabled());
    QCOMPARE(canvas->level(), 0.0);
    // Also once the events queued meanwhile have run.
    QTest::qWait(100);
    QCOMPARE(canvas->level(), 0.0);
    // The chosen device stays what it was.
    QCOMPARE(dialog.device.deviceName(), mainMic);
    QCOMPARE(dialog.volume, 100.0);
}

void TstRecordSettingDialog::choiceReadAfterClose()
{
    RecordSettingDialog dialog(nullptr, 20);
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("deviceBox"));
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("volumeSlider"));
    const int other = entries(dialog).indexOf(otherMic);
    // exec() blocks, so the choice is queued beforehand and runs once the dialog's event loop
    // starts. The captured references stay valid because exec() returns before the locals go out
    // of scope.
    QTimer::singleShot(0, &dialog, [&] {
        box->setCurrentIndex(other);
        emit box->activated(other);
        slider->setValue(65);
        dialog.reject(); // closed, not confirmed: the choice is read all the same
    });
    dialog.exec();
    // The dialog object outlives its closing, so the choice can still be read from its members.
    QCOMPARE(dialog.device.deviceName(), otherMic);
    QCOMPARE(dialog.volume, 65.0);
}

QTEST_MAIN(TstRecordSettingDialog)
#include "tst_recordsettingdialog.moc"
