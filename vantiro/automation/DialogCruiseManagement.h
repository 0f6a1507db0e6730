#pragma once

#include <PTZDevice.h>
#include <PresetCruiseInfo.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class CustComboBox;
class DataHandler;
class PresetCruiseHandler;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

// Lists every device with a cruise record: switches each cruise on or off and
// edits its steps in DialogCruiseSetting. Works on a copy of the records and
// writes nothing: exec() returns 1 after Save, 0 when closed, and the caller
// then commits cruiseList (PresetCruiseHandler::updateCruiseData per record).
class DialogCruiseManagement : public QDialog
{
    Q_OBJECT

public:
    // Positions of the two entries of every row's combo box.
    static constexpr int EnableIndex = 0;
    static constexpr int DisableIndex = 1;

    explicit DialogCruiseManagement(QWidget *parent = nullptr);
    ~DialogCruiseManagement() override;

    // The data model's cruise records as this dialog has edited them.
    QList<PresetCruiseInfo> cruiseList;

private:
    void addDeviceRow(const PTZDevice &device);
    void handleEnableActivated(CustComboBox *combo, int index);
    void handleMoreClicked(QToolButton *button);
    // The first record of cruiseList with that did; null when none.
    PresetCruiseInfo *findRecord(int did);

    // The device of each row, by did.
    QHash<int, PTZDevice> shownDevices;

    const QString dialogName = QStringLiteral("DialogCruiseManagement");
    DataHandler *dataHandler = nullptr;
    PresetCruiseHandler *cruiseHandler = nullptr;
    QLabel *labelTitle = nullptr;
    QTableWidget *tableWidget = nullptr;
    QPushButton *btnSave = nullptr;
    Util util;
    WidgetUtil widgetUtil;
};
