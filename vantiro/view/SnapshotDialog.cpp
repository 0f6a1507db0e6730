#include "SnapshotDialog.h"

#include "AppLog.h"
#include "Util.h"
#include "WindowTitle.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QUrl>

SnapshotDialog::SnapshotDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SnapshotDialog"));
    resize(DialogWidth, DialogHeight);

    frameContent = new QFrame(this);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setGeometry(0, 0, DialogWidth, DialogHeight);
    frameContent->setFrameShape(QFrame::StyledPanel);
    frameContent->setFrameShadow(QFrame::Raised);
    frameContent->setStyleSheet(QStringLiteral("QFrame#frameContent{\nbackground-color:#1a1a1a;\n}\n"));

    // Created bottom to top: the button, the message, the bar, the title.
    btnOk = new QToolButton(frameContent);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(193, 189, 135, 34);
    btnOk->setMinimumSize(80, 22);
    btnOk->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnOk->setStyleSheet(
        QStringLiteral("QToolButton{\nbackground-color: #464646;\nborder-radius:5px;\nborder: "
                       "none;\ncolor: #ffffff;\n}\nQToolButton:hover{background-color: "
                       "#595959;}\nQToolButton:pressed{background-color: #0599ff;}"));
    btnOk->setText(tr("OK"));

    labelContent = new QLabel(frameContent);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setGeometry(0, 85, 522, 100);
    labelContent->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    labelContent->setStyleSheet(QStringLiteral("color: #ffffff;"));
    labelContent->setText(tr("Location:"));
    labelContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelContent->setWordWrap(true);

    widget = new QWidget(frameContent);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setGeometry(0, 0, 522, 45);
    widget->setStyleSheet(QStringLiteral("QWidget{background-image:url(:/picture/Picture/1_bar.png);}"));

    labelTitle = new QLabel(frameContent);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setGeometry(0, 0, 522, 45);
    labelTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    labelTitle->setStyleSheet(QStringLiteral(
        "color: #ffffff;\npadding-left:25px;\nbackground-image: url(:/picture/Picture/1_bar.png);"));
    labelTitle->setText(tr("Snapshot"));
    // The bar picture stands in the title until a title is set.
    labelTitle->setPixmap(QPixmap(QStringLiteral(":/picture/Picture/1_bar.png")));
    labelTitle->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    labelTitle->setWordWrap(true);

    Util util;
    util.setLanguageFont(labelTitle, 14);
    util.setLanguageFont(labelContent, 14);
    util.setLanguageFont(btnOk, 12);

    WindowTitle::set(this, tr("Snapshot"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setFixedSize(DialogWidth, DialogHeight);
    setModal(true);

    connect(labelContent, &QLabel::linkActivated, this, &SnapshotDialog::onLabelLinkClicked);
    connect(btnOk, &QToolButton::clicked, this, &SnapshotDialog::okButtonClicked);
}

SnapshotDialog::~SnapshotDialog() = default;

void SnapshotDialog::setTitleText(const QString &text)
{
    labelTitle->setText(text);
    WindowTitle::set(this, text.isEmpty() ? tr("Snapshot") : text);
}

void SnapshotDialog::setContentText(const QString &text)
{
    labelContent->setText(text);
}

void SnapshotDialog::okButtonClicked()
{
    close();
    emit confirmed();
}

void SnapshotDialog::onLabelLinkClicked(const QString &link)
{
    const QUrl url = QUrl::fromUserInput(link);
    // Opening a file or another scheme would hand it to whatever program the
    // desktop has for it; a message only ever needs its folder shown.
    if (!url.isValid() || !url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        appLog(3, QStringLiteral("%1 ; not an existing folder, ignored")
                      .arg(QStringLiteral("SnapshotDialog::onLabelLinkClicked")));
        return;
    }
    QDesktopServices::openUrl(url);
}

void SnapshotDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        btnOk->setText(tr("OK"));
    QDialog::changeEvent(event);
}
