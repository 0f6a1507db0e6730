#pragma once

#include "PTZDevice.h"
#include "RecordingFileInfo.h"
#include "TableUtil.h"
#include "Util.h"
#include "WidgetUtil.h"

#include <QDialog>
#include <QList>
#include <QString>

class CustComboBox;
class DataHandler;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyledItemDelegate;
class QTableWidget;
class QToolButton;
class RecordingFileHandler;

// The recording settings: the recording root folder, the figures of the disk
// that holds it, and for every camera whether it is recorded and how many GB
// its recordings may fill. Save checks the input, stores the rows and the
// folder and closes with 1; closing the window stores nothing.
// RecordingFileHandler::showRecordingFileDialog runs it and applies the result.
class DialogRecordingFile : public QDialog
{
    Q_OBJECT

public:
    // Positions of the two entries of every row's combo box.
    static constexpr int EnableIndex = 0;
    static constexpr int DisableIndex = 1;

    explicit DialogRecordingFile(QWidget *parent = nullptr);
    ~DialogRecordingFile() override;

    // Set by a save that changed the recording root folder.
    bool folderChanged = false;
    // Set when the operator picked a folder in the chooser, the one shown
    // before included (read after a save).
    bool folderChosen = false;

    // For checks.
    int shownTotalGB() const { return totalGB; }
    int shownFreeGB() const { return freeGB; }
    int allocatedSpace() const { return allocatedSum; }

public slots:
    void updateStorageInfo(int totalGB, int freeGB, int usedGB);
    void handleBrowseFolder();
    void handleSave();

private:
    void initTable();
    void addTableRow(const PTZDevice &device, const RecordingFileInfo &info);
    void updateAllocatedSpace();
    void showAllocatedSpace();
    void showDiskFigures(int total, int used, int free);
    // An entry chosen in a row's combo box: Enable without a folder asks for
    // the folder first and stays Disable when none is chosen.
    void handleEnableActivated(CustComboBox *combo, int index);
    // The folder's disk figures through the recording handler; false when the
    // folder is missing or its disk is not usable.
    bool readFolderStorage(const QString &folder, int *total, int *free) const;
    static int sizeValue(const QLineEdit *edit);
    static QString normalizedSize(const QString &text);
    void warn(const QString &text);

    int totalGB = 0;
    int freeGB = 0;
    int allocatedSum = 0;
    const int enableIndex = EnableIndex;
    const int disableIndex = DisableIndex;
    QList<QLineEdit *> sizeEdits;
    QList<CustComboBox *> enableBoxes;
    // Shared by every row's combo box; a child of the dialog.
    QStyledItemDelegate *comboDelegate = nullptr;
    DataHandler *dataHandler = nullptr;
    RecordingFileHandler *recordingHandler = nullptr;
    const QString gaName = QStringLiteral("DialogRecordingFile");

    QLabel *labelTitle = nullptr;
    QLineEdit *lineEditFolder = nullptr;
    QToolButton *toolButtonFolder = nullptr;
    QLabel *label_HardDiskInfo = nullptr;
    QLabel *label_Capacity = nullptr;
    QLabel *label_Capacity_Num = nullptr;
    QLabel *label_Used = nullptr;
    QLabel *label_Used_Num = nullptr;
    QLabel *label_Free = nullptr;
    QLabel *label_Free_Num = nullptr;
    QLabel *label_Allocated = nullptr;
    QLabel *label_Allocated_Num = nullptr;
    QTableWidget *tableWidget = nullptr;
    QPushButton *btnSave = nullptr;

    Util util;
    WidgetUtil widgetUtil;
    TableUtil tableUtil;
};
