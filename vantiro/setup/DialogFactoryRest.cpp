#include "DialogFactoryRest.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CgiUtil.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <MessageBoxSetup.h>
#include <PlainText.h>
#include <TemplateUtil.h>
#include <VantiroResources.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <atomic>

static void initFactoryResetQrc()
{
    Q_INIT_RESOURCE(factoryreset);
}

namespace {
void ensureResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initFactoryResetQrc();
    ensureVantiroResources();
}

} // namespace

DialogFactoryRest::DialogFactoryRest(QWidget *parent) : QDialog(parent)
{
    ensureResources();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogFactoryRest"));
    findWidgets(form);
    addCameraLine();
    connectStatisticsHooks();
    connect(toolButtonCancel, &QToolButton::clicked, this, &DialogFactoryRest::pressCancel);
    connect(toolButtonOK, &QToolButton::clicked, this, &DialogFactoryRest::pressOk);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    applyTexts();
}

DialogFactoryRest::~DialogFactoryRest()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    if (cgiUtil)
        TemplateUtil<CgiUtil>::release(cgiUtil);
}

void DialogFactoryRest::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this, QStringLiteral("DialogFactoryRest::DialogFactoryRest ; no widget %1"),
                           FormChild::Missing::StandIn);
    if (form) {
        verticalLayout = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
        verticalLayout_2 = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
        gridLayout = form->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
        horizontalLayout = form->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    }
    scrollArea = formChildren.get<QScrollArea>("scrollArea");
    scrollAreaWidgetContents = formChildren.get<QWidget>("scrollAreaWidgetContents");
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    lineEditDevicePassword = formChildren.get<QLineEdit>("lineEditDevicePassword");
    labelDevicePasswordPic = formChildren.get<QLabel>("labelDevicePasswordPic");
    lineEditDeviceLoginAccount = formChildren.get<QLineEdit>("lineEditDeviceLoginAccount");
    labelDeviceAccountPic = formChildren.get<QLabel>("labelDeviceAccountPic");
    toolButtonCancel = formChildren.get<QToolButton>("toolButtonCancel");
    toolButtonOK = formChildren.get<QToolButton>("toolButtonOK");
    // The password never leaves the field as shown text, whatever the form says.
    lineEditDevicePassword->setEchoMode(QLineEdit::Password);
    // The scroll area would take the first focus; typing goes to the account.
    scrollArea->setFocusPolicy(Qt::NoFocus);
    lineEditDeviceLoginAccount->setFocus();
    // The field that takes the typing is framed as the buttons' Tab stops are.
    for (QLineEdit *field : {lineEditDeviceLoginAccount, lineEditDevicePassword})
        field->setStyleSheet(field->styleSheet() + QLatin1String("QLineEdit:focus{border-color:#0599ff;}"));
}

void DialogFactoryRest::addCameraLine()
{
    // The line takes its place from the fields' top margin, so the dialog keeps
    // the form's size: most of the margin above the text, a little below it,
    // the text in line with the fields.
    auto *row = new QWidget(scrollAreaWidgetContents);
    labelCameraName = newPlainLabel(row);
    labelCameraName->setObjectName(QStringLiteral("labelCameraName"));
    labelCameraName->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;}"));
    labelCameraName->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Never wider than the form: a long name is shortened instead.
    labelCameraName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    if (!gridLayout || !verticalLayout_2) {
        row->hide();
        return;
    }
    const QMargins fields = gridLayout->contentsMargins();
    const int below = fields.top() / 5;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(fields.left(), 0, fields.right(), 0);
    rowLayout->addWidget(labelCameraName);
    row->setFixedHeight(fields.top() - below);
    cameraLineMargins = fields.left() + fields.right();
    gridLayout->setContentsMargins(fields.left(), below, fields.right(), fields.bottom());
    const int titleIndex = verticalLayout_2->indexOf(labelTitleText);
    verticalLayout_2->insertWidget(titleIndex + 1, row);
    // Tab stops show where Return goes.
    for (QToolButton *button : {toolButtonCancel, toolButtonOK})
        button->setStyleSheet(button->styleSheet() + QLatin1String(MessageBoxSetup::focusMarkRule()));
}

void DialogFactoryRest::showCameraLine()
{
    if (!labelCameraName)
        return;
    // As the maintenance page's other questions name it; a long name is
    // shortened so that the address stays in sight.
    const QString label = tr("Camera name");
    const QString full = QStringLiteral("%1: %2 (%3)").arg(label, device.cameraName, device.cameraIP);
    const QFontMetrics metrics(labelCameraName->font());
    const int room = qMax(width(), minimumWidth()) - cameraLineMargins;
    QString shown = full;
    if (metrics.horizontalAdvance(full) > room) {
        const int around = metrics.horizontalAdvance(QStringLiteral("%1:  (%2)").arg(label, device.cameraIP));
        const QString name = metrics.elidedText(device.cameraName, Qt::ElideRight, qMax(0, room - around));
        shown = QStringLiteral("%1: %2 (%3)").arg(label, name, device.cameraIP);
    }
    labelCameraName->setText(shown);
    // The whole line carries the camera's name: shown as its characters.
    labelCameraName->setToolTip(shown == full ? QString() : plainToolTip(full));
}

void DialogFactoryRest::keyPressEvent(QKeyEvent *event)
{
    // Return presses a button only when the operator moved the focus to it
    // (Tab); in a field it ends the typing and nothing else, never a reset.
    if (!MessageBoxSetup::pressOnEnter(this, event, nullptr))
        QDialog::keyPressEvent(event);
}

void DialogFactoryRest::connectStatisticsHooks()
{
    connect(toolButtonOK, &QToolButton::clicked, this, [this] { sendButtonClicked(QStringLiteral("OK")); });
    connect(toolButtonCancel, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Cancel")); });
    connect(lineEditDeviceLoginAccount, &QLineEdit::editingFinished, this,
            [this] { sendButtonClicked(QStringLiteral("EditAccount")); });
    connect(lineEditDevicePassword, &QLineEdit::editingFinished, this,
            [this] { sendButtonClicked(QStringLiteral("EditPassword")); });
}

void DialogFactoryRest::sendButtonClicked(const QString &suffix)
{
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, QString());
}

void DialogFactoryRest::applyTexts()
{
    WindowTitle::set(this, labelTitleText);
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    for (QWidget *widget :
         {static_cast<QWidget *>(lineEditDeviceLoginAccount), static_cast<QWidget *>(lineEditDevicePassword),
          static_cast<QWidget *>(toolButtonCancel), static_cast<QWidget *>(toolButtonOK)})
        util.setLanguageFont(widget, 12 * scale);
    if (labelCameraName) {
        util.setLanguageFont(labelCameraName, 12 * scale);
        showCameraLine();
    }
    lineEditDeviceLoginAccount->clear();
    lineEditDevicePassword->clear();
    applyPlaceholders();
}

void DialogFactoryRest::applyPlaceholders()
{
    lineEditDeviceLoginAccount->setPlaceholderText(tr("Username"));
    lineEditDevicePassword->setPlaceholderText(tr("Password"));
}

void DialogFactoryRest::changeEvent(QEvent *event)
{
    // The form's own texts follow the language by themselves; what is typed stays.
    if (event->type() == QEvent::LanguageChange && lineEditDevicePassword) {
        applyPlaceholders();
        showCameraLine();
    }
    QDialog::changeEvent(event);
}

void DialogFactoryRest::setDeviceData(const PTZDevice &newDevice)
{
    device = newDevice;
    showCameraLine();
}

QString DialogFactoryRest::getLoginAccount() const
{
    return lineEditDeviceLoginAccount->text();
}

QString DialogFactoryRest::getPassword() const
{
    return lineEditDevicePassword->text();
}

QString DialogFactoryRest::deviceLogText() const
{
    return QStringLiteral("(did=[%1],cameraName[%2] IP[%3] )")
        .arg(device.did)
        .arg(HeldFolder::printableName(device.cameraName), device.cameraIP);
}

void DialogFactoryRest::pressOk()
{
    // Exact, case-sensitive comparisons; the typed texts are never logged.
    if (lineEditDeviceLoginAccount->text() != device.loginAccount ||
        lineEditDevicePassword->text() != device.password) {
        appLog(4, QStringLiteral("FactoryRest Account or password is not correct") + deviceLogText());
        WidgetUtil::showMessage(tr("Warning"), tr("Account or password is not correct"), this);
        return;
    }
    // What the CGI front end would refuse without a word is refused here, so
    // that the maintenance page never shows a reset that was not sent.
    if (CgiUtil::isIPConflictBanFunction(CGI_FACTORY_RESET, device)) {
        appLog(3, QStringLiteral("FactoryRest Prohibit to reset the camera with IP conflict") +
                      deviceLogText() + QStringLiteral(" result=[%1]").arg(ResultCancelled));
        WidgetUtil::showMessage(tr("Warning"), tr("Prohibit to reset the camera with IP conflict."), this);
        done(ResultCancelled);
        return;
    }
    if (!mainPageActive.load()) {
        appLog(3, QStringLiteral("FactoryRest no main page active, factory reset not sent") +
                      deviceLogText() + QStringLiteral(" result=[%1]").arg(ResultCancelled));
        done(ResultCancelled);
        return;
    }
    if (!cgiUtil)
        cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    cgiUtil->sendCgiRequest(CGI_FACTORY_RESET, device, false);
    appLog(4, QStringLiteral("FactoryRest factory reset sent") + deviceLogText() +
                  QStringLiteral(" result=[%1]").arg(ResultSent));
    done(ResultSent);
}

void DialogFactoryRest::pressCancel()
{
    done(ResultCancelled);
}

void DialogFactoryRest::systemResolutionChange(QRect rect)
{
    Q_UNUSED(rect)
    util.resetScale();
    applyTexts();
}
