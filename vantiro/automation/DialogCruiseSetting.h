#pragma once

#include <PTZDevice.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QString>
#include <QStringList>

class DataHandler;
class PresetCruiseHandler;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Edits one device's ordered cruise steps, each a preset to go to and the
// seconds to stay there. Writes nothing: exec() returns 1 after Save, 0 when
// closed, and the caller then reads cruiseSteps ("<preset>@<seconds>" each).
class DialogCruiseSetting : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxPreset = 255;
    static constexpr int MinStaySeconds = 1;
    static constexpr int MaxStaySeconds = 999999;

    DialogCruiseSetting(int did, QStringList steps, QWidget *parent = nullptr);
    ~DialogCruiseSetting() override;

    // The steps given, rebuilt by Save.
    QStringList cruiseSteps;

    // The texts an edit holds after leaving it, and that Save stores: preset
    // 0..255 (empty 0), stay 1..999999 s (empty 1).
    static QString clampPresetText(const QString &text);
    static QString clampStayText(const QString &text);

private:
    void addStepRow(const QString &step);
    QLineEdit *makeNumberEdit(const QString &text);
    void handleRemoveClicked(QPushButton *button);
    void handleSaveClicked();

    int did = -1;
    PTZDevice device;
    // Serial of the last added row; a removed row's serial is never reused.
    int rowSerial = 0;
    DataHandler *dataHandler = nullptr;
    PresetCruiseHandler *cruiseHandler = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *label_DeviceName = nullptr;
    QLabel *label_Name = nullptr;
    QLabel *label_DeviceIp = nullptr;
    QLabel *label_Ip = nullptr;
    QPushButton *btnAdd = nullptr;
    QTableWidget *tableWidget = nullptr;
    QPushButton *btnSave = nullptr;
    Util util;
    WidgetUtil widgetUtil;
};
