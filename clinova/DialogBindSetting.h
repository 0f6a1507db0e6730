#pragma once

#include "BedInfo.h"
#include "MedicalUtil.h"
#include "OrvenaInfo.h"

#include <QDialog>

class OrvenaDLLObject;
class OrvenaDbHandler;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Edits the bed binding of one camera: the operator picks a hospital area and
// a bed from the ward lists of the outside system and switches the binding on
// or off; Save writes the camera's row of the binding table. exec returns 1
// after Save (also when the write failed, after a message box) and 0 when the
// window is closed. Holds a reference to the shared adapter for its lifetime;
// acts only on the answers to its own requests. GUI thread only.
class DialogBindSetting : public QDialog
{
    Q_OBJECT

public:
    explicit DialogBindSetting(int did, QWidget *parent = nullptr);
    ~DialogBindSetting() override;

    // Reads (or adds) the camera's row and fills the combos from it, asking
    // for the area list where the row cannot be shown from the adapter's data.
    void initCombox();
    // Shows a complete row with the areas and beds the adapter holds.
    void setOrvenaDataToCombox(OrvenaInfo orvenaInfo);

    // For checks.
    qint64 getLinkId() const { return linkId; }
    qint64 getBedLinkId() const { return bedLinkId; }
    OrvenaInfo getOrvenaInfo() const { return orvenaInfo; }

private slots:
    void handleSaveBindSetting();
    void handleAllAreaDate(qlonglong inputLinkId, bool result, AreaCodeAreaNameMap areaCodeAreaNameMap);
    void handleAllBedDateByAreaCode(qlonglong inputLinkId, bool result, BedInfoList bedInfoList);
    void handleAreaIndexChanged(int index);
    void handleBedIndexChanged(int index);
    void handleSettingIndexChanged(int index);

private:
    void setupUi();
    // Looks the form's widgets up (stand-ins where one is missing) and sets
    // their fonts.
    void findWidgets(QWidget *form);
    void setAreaDataToCombox(AreaCodeAreaNameMap areaCodeAreaNameMap);
    void setBedDataToCombox(BedInfoList bedInfoList);
    void setEnableDataToCombox(bool bindingEnable);
    // Waits for the area list: area combo disabled, bed combo holding only
    // "Select", Save disabled.
    void requestAreaList();
    void showSaveFailed();

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitle = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelArea = nullptr;
    QComboBox *comboBoxArea = nullptr;
    QLabel *labelBed = nullptr;
    QComboBox *comboBoxBed = nullptr;
    QLabel *labelEnable = nullptr;
    QComboBox *comboBoxEnable = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *toolButtonSave = nullptr;
    MedicalUtil utility;
    int currentDid = -1;
    OrvenaDLLObject *orvenaDLLObject = nullptr;
    OrvenaDbHandler *orvenaDbHandler = nullptr;
    qint64 linkId = -1;
    qint64 bedLinkId = -1;
    AreaCodeAreaNameMap areaCodeAreaNameMap;
    BedInfoList bedInfoList;
    OrvenaInfo orvenaInfo;
};
