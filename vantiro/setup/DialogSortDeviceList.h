#pragma once

#include <DeviceList.h>

#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVector>

class EventObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;
class ClickableLabel;

// The modal dialog that orders the devices of one group: every device has a
// position 1..N, changed by the row's arrows, the Up and Down keys on the
// selected row, a typed position (applied on Enter or Return only) or a sort
// by name or address. Positions always equal the row numbers. It writes
// nothing: after exec() returned 1 (Save) the caller reads devicePositions()
// and stores the order; 0 means closed without Save.
class DialogSortDeviceList : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultSaved = 1;
    static constexpr int ColumnItem = 0;
    static constexpr int ColumnName = 1;
    static constexpr int ColumnIP = 2;
    static constexpr int ColumnMoving = 3;
    static constexpr int ColumnManual = 4;

    explicit DialogSortDeviceList(DeviceList devices, QWidget *parent = nullptr);
    ~DialogSortDeviceList() override;

    // did -> 1-based position; the result the caller reads after Save.
    QMap<int, int> devicePositions() const { return positions; }

    // For checks.
    QTableWidget *sortTable() const { return tableWidgetSort; }
    QPushButton *saveButton() const { return btnSave; }
    // The dids in row order.
    QList<int> rowDids() const;
    ClickableLabel *upArrow(int row) const;
    ClickableLabel *downArrow(int row) const;
    QLineEdit *positionEdit(int row) const;
    int getLastSortColumn() const { return lastSortColumn; }

public slots:
    void sortByColumn(int column);
    void handleSortTableSelectChange();
    void handleMouseButtonPressEvent();
    void handleMouseButtonReleaseEvent();
    void handleKeyPressUpEvent();
    void handleKeyPressDownEvent();
    void handleKeyReleaseUpEvent();
    void handleKeyReleaseDownEvent();
    void handleRowSwitch(int key);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findWidgets(QWidget *form);
    void fillTable();
    void setupHeader();
    QString sortIndicatorSheet() const;
    void addDeviceRow(int row, const PTZDevice &device, int position);
    void sortAndRenumber(int column, Qt::SortOrder order);
    void swapPositions(int pa, int pb);
    void moveByArrow(ClickableLabel *label, bool up);
    void refreshHover();
    void applyTypedPosition(QLineEdit *edit);
    int rowOfDid(int did) const;
    void sendButtonClicked(const QString &suffix);

    DeviceList devices;
    QMap<int, int> positions;
    Util util;
    TableUtil tableUtil;
    WidgetUtil widgetUtil;
    int lastSortColumn = -1;
    QVector<int> sortOrders = QVector<int>(5, 0);
    int rowAtKeyPress = -1;
    int rowAtKeyRelease = -1;
    int lastMovedRow = -1;
    EventObject *eventObject = nullptr;
    const QString gaPrefix = QStringLiteral("DialogSortDeviceList");

    QVBoxLayout *verticalLayout_3 = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *labelTitle = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QTableWidget *tableWidgetSort = nullptr;
    QPushButton *btnSave = nullptr;
};
