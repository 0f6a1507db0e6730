#pragma once

#include "MedicalDeviceInfo.h"
#include "MedicalUtil.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class OrvenaDLLObject;
class OrvenaDbHandler;
class QComboBox;
class QLabel;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

// The host's bed-binding table: one row per camera with its name, address and
// firmware, its offline-warning switch and its binding cell (binding switch,
// settings button opening DialogBindSetting, the bound area and bed). Every
// switch is written at once into the binding table; nothing goes back to the
// host. Holds a reference to the shared adapter for its lifetime and asks it
// once for fresh ward data. GUI thread only.
class DialogBindMedicalInfo : public QDialog
{
    Q_OBJECT

public:
    DialogBindMedicalInfo(const QList<MedicalDeviceInfo> &deviceList, QWidget *parent = nullptr);
    ~DialogBindMedicalInfo() override;

    void init();
    void initTableContent();
    // "<areaName> \n<bedNo>" of the camera's row; empty without a row.
    QString getBindStateTextByDid(int did);
    // Shows the camera's row as stored: label, its colour and the binding combo.
    void updateBindSettingStateByDid(int did);

    // For checks.
    qint64 getLastReqCGILinkId() const { return lastReqCGILinkId; }
    const QList<MedicalDeviceInfo> &getDeviceList() const { return deviceList; }
    int getFitLabelInterval() const { return fitLabelInterval; }
    bool isFitLabelTimerActive() const { return fitLabelTimer.isActive(); }

private slots:
    void handleEnableWarningChanged(int index);
    void handleEnableBindChanged(int index);
    void handleSettingDialogOpen();
    void handleTableHeaderChange();
    void handleFitAllBindLabel();
    void initMedicalData();
    void handleRequestAllAreaBedResult(qlonglong linkId, bool result);

private:
    void setupUi();
    // Looks the form's widgets up (a stand-in table when it is missing) and
    // sets the title's font.
    void findWidgets(QWidget *form);
    void initTableHeader();
    bool isVerticalScrollBarNeeded();
    void initEnableComboBox(QComboBox *comboBox);
    void addTableRow(int row, MedicalDeviceInfo device);
    // The write of one enable combo (column 0 warning, 1 binding); a failed
    // write puts the combo back to the stored value.
    void writeEnable(QComboBox *comboBox, int index, int column);
    // The bind-state label's text, colour and tool tip.
    void showBindState(QLabel *label, const QString &text, bool updateError);

    QVBoxLayout *verticalLayout_3 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitle = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *tableWidgetBind = nullptr;
    QList<MedicalDeviceInfo> deviceList;
    QList<QComboBox *> warningComboList;
    QList<QComboBox *> bindComboList;
    QList<QToolButton *> settingButtonList;
    OrvenaDLLObject *orvenaDLLObject = nullptr;
    MedicalUtil utility;
    QTimer fitLabelTimer;
    int fitLabelInterval = 100;
    int columnCount = 4;
    QList<QLabel *> bindStateLabelList;
    OrvenaDbHandler *orvenaDbHandler = nullptr;
    int cellSpacing = 7;
    qint64 lastReqCGILinkId = -1;
};
