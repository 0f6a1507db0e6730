#include "DialogSortDeviceList.h"

#include "EventObject.h"

#include <ClickableLabel.h>

#include <QEvent>
#include <QLineEdit>
#include <QTableWidget>

DialogSortDeviceList::DialogSortDeviceList(DeviceList deviceList, QWidget *parent)
    : QDialog(parent), devices(std::move(deviceList))
{
    int position = 1;
    for (const PTZDevice &device : qAsConst(devices))
        positions[device.did] = position++;
}

DialogSortDeviceList::~DialogSortDeviceList() = default;

QList<int> DialogSortDeviceList::rowDids() const
{
    return {};
}
ClickableLabel *DialogSortDeviceList::upArrow(int) const
{
    return nullptr;
}
ClickableLabel *DialogSortDeviceList::downArrow(int) const
{
    return nullptr;
}
QLineEdit *DialogSortDeviceList::positionEdit(int) const
{
    return nullptr;
}
void DialogSortDeviceList::sortByColumn(int) {}
void DialogSortDeviceList::handleSortTableSelectChange() {}
void DialogSortDeviceList::handleMouseButtonPressEvent() {}
void DialogSortDeviceList::handleMouseButtonReleaseEvent() {}
void DialogSortDeviceList::handleKeyPressUpEvent() {}
void DialogSortDeviceList::handleKeyPressDownEvent() {}
void DialogSortDeviceList::handleKeyReleaseUpEvent() {}
void DialogSortDeviceList::handleKeyReleaseDownEvent() {}
void DialogSortDeviceList::handleRowSwitch(int) {}
bool DialogSortDeviceList::event(QEvent *e)
{
    return QDialog::event(e);
}
bool DialogSortDeviceList::eventFilter(QObject *w, QEvent *e)
{
    return QDialog::eventFilter(w, e);
}
