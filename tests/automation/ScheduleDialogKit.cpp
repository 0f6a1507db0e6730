#include "ScheduleDialogKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace ScheduleDialogKit {

ModalAnswerer::ModalAnswerer(bool yes) : answerYes(yes)
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
    timer.stop();
}

QStringList ModalAnswerer::texts() const
{
    QStringList result;
    for (const Seen &box : seen)
        result << box.title + QLatin1Char('|') + box.text;
    return result;
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    auto labelText = [modal](const char *name) {
        auto *label = modal->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    };
    Seen box;
    if (modal->inherits("DialogShowMessage")) {
        box = {QStringLiteral("message"), labelText("labelTitleText"), labelText("labelMessageText")};
    } else if (modal->inherits("DialogShowYesNoMessage")) {
        box = {QStringLiteral("question"), labelText("labelTitleText"), labelText("labelMessageText")};
    } else if (auto *warning = qobject_cast<QMessageBox *>(modal)) {
        box = {QStringLiteral("warning"), warning->windowTitle(), warning->text()};
    } else {
        return;
    }
    seen.append(box);
    if (onShown)
        onShown(box);
    if (box.kind == QLatin1String("message"))
        QMetaObject::invokeMethod(modal, "pressOK");
    else if (box.kind == QLatin1String("question"))
        QMetaObject::invokeMethod(modal, answerYes ? "pressOK" : "pressCancel");
    else
        static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
}

QStringList buttonEvents(const TestLogCapture &capture)
{
    QStringList result;
    for (const CruiseTestKit::UsageEvent &event : CruiseTestKit::usageEvents(capture)) {
        if (event.name != QLatin1String("Button_Clicked"))
            continue;
        QString text = event.params.value(QStringLiteral("ButtonName")).toString();
        if (event.params.contains(QStringLiteral("Status")))
            text += QLatin1Char('|') + event.params.value(QStringLiteral("Status")).toString();
        result << text;
    }
    return result;
}

PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac, const QString &model)
{
    PTZDevice device;
    device.did = did;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.cameraModel = model;
    return device;
}

PTZGroup group(int gid, const QString &name)
{
    PTZGroup g;
    g.gid = gid;
    g.groupName = name;
    return g;
}

} // namespace ScheduleDialogKit
