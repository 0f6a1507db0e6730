/*
 * Shows the logged-in account with three buttons and signals a log-out, a layout change or a close
 * to whoever listens. Each of these runs logoutProcess first, which clears mainPageActive and
 * waits for the CGI front end, and only then emits its signal. The front end is acquired in the
 * constructor and released in the destructor. Separately, correctDeviceDataAtLogin goes through
 * the stored devices, stores the ones it had to change and posts them as edits.
 */
#include "MainPagePlaceholder.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiUtil.h>
#include <DataHandler.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <TemplateUtil.h>

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {
// Counts the calls of correctDeviceDataAtLogin in the whole process, not the devices corrected.
std::atomic<int> corrections{0};
}

MainPagePlaceholder::MainPagePlaceholder(DBManager *db, QWidget *parent) : QWidget(parent), dbManager(db)
{
    setObjectName(QStringLiteral("MainPagePlaceholder"));
    setWindowTitle(QStringLiteral("Vantiro"));
    DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
    // Held as a value, so it stays usable after the model is released on the next line.
    const PTZAccount account = model->getCurrentAccount();
    TemplateUtil<DataHandler>::release(model);
    // The first log-in of the run creates the CGI front end.
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();

    auto *layout = new QVBoxLayout(this);
    labelAccount = new QLabel(tr("Logged in as %1 (%2)").arg(account.userName, account.typeText()), this);
    labelAccount->setObjectName(QStringLiteral("labelAccount"));
    // The label text is translated and also holds the account type, so the bare name is kept apart
    // for shownAccountName.
    labelAccount->setProperty("accountName", account.userName);
    auto *note = new QLabel(tr("The main page is not part of this build yet."), this);
    buttonLogout = new QPushButton(tr("Logout"), this);
    buttonLogout->setObjectName(QStringLiteral("buttonLogout"));
    // Fixed when the window is built: at 720 the button offers 1080, at any other value 720. The
    // click handler captures this same number, so text and action agree.
    const int other = appResolution == 720 ? 1080 : 720;
    buttonLayout = new QPushButton(tr("Layout %1").arg(other), this);
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonClose = new QPushButton(tr("Close"), this);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));
    const double s = Util::getAppScale();
    util.setLanguageFont(labelAccount, 14 * s);
    util.setLanguageFont(note, 11 * s);
    for (QWidget *w : {static_cast<QWidget *>(buttonLogout), static_cast<QWidget *>(buttonLayout),
                       static_cast<QWidget *>(buttonClose)})
        util.setLanguageFont(w, 12 * s);
    layout->addWidget(labelAccount);
    layout->addWidget(note);
    layout->addWidget(buttonLogout);
    layout->addWidget(buttonLayout);
    layout->addWidget(buttonClose);
    connect(buttonLogout, &QPushButton::clicked, this, &MainPagePlaceholder::requestLogout);
    connect(buttonLayout, &QPushButton::clicked, this, [this, other] { requestLayoutChange(other); });
    connect(buttonClose, &QPushButton::clicked, this, &QWidget::close);
    resize(int(640 * s), int(360 * s));
    appLog(4,
           QStringLiteral("MainPagePlaceholder::MainPagePlaceholder ; account [%1]").arg(account.userName));
}

MainPagePlaceholder::~MainPagePlaceholder()
{
    if (cgiUtil)
        TemplateUtil<CgiUtil>::release(cgiUtil);
    appLog(4, QStringLiteral("MainPagePlaceholder::~MainPagePlaceholder"));
}

void MainPagePlaceholder::correctDeviceDataAtLogin()
{
    ++corrections;
    DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
    MsgUtil msgUtil;
    const DeviceList devices = model->getPTZDeviceList();
    // A copy per device, because removeLineBreaks works on the object itself; an empty report
    // means there is nothing to store.
    for (PTZDevice device : devices) {
        appLog(4, QStringLiteral("MainPagePlaceholder::correctDeviceDataAtLogin ; did=[%1] name=[%2] ip=[%3] "
                                 "model=[%4]")
                      .arg(device.did)
                      .arg(device.cameraName, device.cameraIP, device.cameraModel));
        const QString report = device.removeLineBreaks();
        if (report.isEmpty())
            continue;
        appLog(3, QStringLiteral("MainPagePlaceholder::correctDeviceDataAtLogin ; did=[%1]%2")
                      .arg(device.did)
                      .arg(report));
        if (model->updatePTZDeviceData(device))
            msgUtil.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, EditModify, device);
        else
            appLog(2, QStringLiteral("MainPagePlaceholder::correctDeviceDataAtLogin ; did=[%1] not stored")
                          .arg(device.did));
    }
    TemplateUtil<DataHandler>::release(model);
}

int MainPagePlaceholder::correctionCount()
{
    return corrections;
}

bool MainPagePlaceholder::logoutProcess()
{
    mainPageActive = false;
    if (!cgiUtil)
        cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    bool waited = false;
    // With the lock held throughout, the four rounds wait 4 x 100 = 400 ms and the result is that
    // of the last waitMs. A lock found free at the second check returns false after about 100 ms.
    for (int i = 0; i < 4; ++i) {
        if (!cgiUtil->isExistMutexLocked())
            return false;
        waited = Util::waitMs(100);
    }
    return waited;
}

QString MainPagePlaceholder::shownAccountName() const
{
    return labelAccount->property("accountName").toString();
}

void MainPagePlaceholder::requestLogout()
{
    logoutProcess();
    emit announceLogout();
}

void MainPagePlaceholder::requestLayoutChange(int resolution)
{
    // Any number other than 720 becomes 1080. The setting and appResolution are both updated
    // before the signal, so its receivers see the new layout.
    const int value = resolution == 720 ? 720 : 1080;
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), value);
    appResolution = value;
    logoutProcess();
    emit emitAppResolutionChange();
}

void MainPagePlaceholder::closeEvent(QCloseEvent *event)
{
    // The flag is set before the signal goes out, so a receiver that closes the window again
    // causes neither a second wait nor a second announcement.
    if (!closing) {
        closing = true;
        logoutProcess();
        emit announceClose();
    }
    event->accept();
}

void MainPagePlaceholder::changeEvent(QEvent *event)
{
    // This event also comes when the window loses activation; only gaining it records the screen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        appCurrentScreen = screen();
    QWidget::changeEvent(event);
}
