#include "DialogImportProcessing.h"

#include <AppGlobals.h>
#include <Util.h>

#include <QLabel>
#include <QVBoxLayout>

DialogImportProcessing::DialogImportProcessing(QWidget *parent) : QDialog(parent)
{
    const bool big = appResolution == 1080;
    setObjectName(QStringLiteral("DialogImportProcessing"));
    setStyleSheet(QStringLiteral("QDialog{background-color:#1a1a1a;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    labelTitleText = new QLabel(tr("Import"), this);
    labelTitleText->setObjectName(QStringLiteral("labelTitleText"));
    labelTitleText->setFixedHeight(big ? 45 : 30);
    labelTitleText->setStyleSheet(QStringLiteral(
        "QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture/Picture/dialog_bar.png);}"));
    layout->addWidget(labelTitleText);
    labelMessageText = new QLabel(tr("Importing..."), this);
    labelMessageText->setObjectName(QStringLiteral("labelMessageText"));
    labelMessageText->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    labelMessageText->setAlignment(Qt::AlignCenter);
    labelMessageText->setWordWrap(true);
    layout->addWidget(labelMessageText, 1);

    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    Util util;
    util.setLanguageFont(labelTitleText, 14 * Util::getAppScale());
    util.setLanguageFont(labelMessageText, 14 * Util::getAppScale());
    const QSize size = big ? QSize(522, 263) : QSize(337, 170);
    setMinimumSize(size);
    resize(size);
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &DialogImportProcessing::handleProcessTimeOut);
}

DialogImportProcessing::~DialogImportProcessing()
{
    timer.disconnect(this);
    timer.stop();
}

void DialogImportProcessing::startProcessing(const QString &title, const QString &message)
{
    labelTitleText->setText(title);
    this->message = message;
    updateMessage();
    if (!timer.isActive())
        timer.start();
}

void DialogImportProcessing::setMessageText(const QString &text)
{
    stepText = text;
    updateMessage();
}

QString DialogImportProcessing::shownText() const
{
    return labelMessageText->text();
}

void DialogImportProcessing::handleProcessTimeOut()
{
    dotCount = (dotCount + 1) % 4;
    updateMessage();
}

void DialogImportProcessing::updateMessage()
{
    QString text = message + QString(dotCount, QLatin1Char('.'));
    if (!stepText.isEmpty())
        text += QStringLiteral("\n(%1)").arg(stepText);
    labelMessageText->setText(text);
}
