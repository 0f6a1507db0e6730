#include "DialogImport.h"

#include <AppGlobals.h>
#include <DialogShowMessage.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
bool is1080()
{
    return appResolution == 1080;
}
} // namespace

DialogImport::DialogImport(QWidget *parent) : QDialog(parent)
{
    const bool big = is1080();
    setObjectName(QStringLiteral("DialogImport"));
    setStyleSheet(QStringLiteral("QDialog{background-color:#1a1a1a;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    labelTitleText = new QLabel(this);
    labelTitleText->setObjectName(QStringLiteral("labelTitleText"));
    labelTitleText->setFixedHeight(big ? 45 : 30);
    labelTitleText->setStyleSheet(
        QStringLiteral("QLabel{color:#FFFFFF;padding-left:25px;border-image:url(%1);}")
            .arg(big ? QStringLiteral(":/picture/Picture/dialog_bar.png")
                     : QStringLiteral(":/picture720p/Picture_720p/dialog_bar.png")));
    layout->addWidget(labelTitleText);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(big ? 50 : 35, big ? 20 : 14, big ? 50 : 35, big ? 20 : 14);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setStyleSheet(QStringLiteral("background-color:#1a1a1a;"));
    auto *inner = new QVBoxLayout(contents);
    labelImportData = new QLabel(contents);
    labelImportData->setObjectName(QStringLiteral("labelImportData"));
    labelImportData->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    labelImportData->setWordWrap(true);
    labelWarning = new QLabel(contents);
    labelWarning->setObjectName(QStringLiteral("labelWarning"));
    labelWarning->setStyleSheet(QStringLiteral("color:#FF0000;"));
    labelWarning->setWordWrap(true);
    inner->addWidget(labelImportData);
    inner->addWidget(labelWarning);
    inner->addStretch();
    scrollArea->setWidget(contents);
    body->addWidget(scrollArea);
    checkBoxDeleteAllAndImport = new QCheckBox(tr("Delete All and Import"), this);
    checkBoxDeleteAllAndImport->setObjectName(QStringLiteral("checkBoxDeleteAllAndImport"));
    auto *boxRow = new QHBoxLayout;
    boxRow->addStretch();
    boxRow->addWidget(checkBoxDeleteAllAndImport);
    boxRow->addStretch();
    body->addLayout(boxRow);
    layout->addLayout(body, 1);

    toolButtonImport = new QToolButton(this);
    toolButtonImport->setObjectName(QStringLiteral("toolButtonImport"));
    toolButtonImport->setText(tr("OK"));
    toolButtonImport->setMinimumSize(big ? 135 : 87, big ? 34 : 22);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, big ? 40 : 28);
    buttonRow->addStretch();
    buttonRow->addWidget(toolButtonImport);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    TableUtil::setTransparentCheckbox(checkBoxDeleteAllAndImport);
    WidgetUtil::setCheckboxStyle(checkBoxDeleteAllAndImport);
    checkBoxDeleteAllAndImport->setStyleSheet(checkBoxDeleteAllAndImport->styleSheet() +
                                              QStringLiteral("QCheckBox{color:#FFFFFF}"));

    connect(toolButtonImport, &QToolButton::clicked, this, &DialogImport::pressImport);
    connect(checkBoxDeleteAllAndImport, &QCheckBox::clicked, this, &DialogImport::handleCheckBoxChange);
    labelWarning->clear();
    labelWarning->hide();
    setupWindow();
    const QSize size = big ? QSize(480, 640) : QSize(316, 422);
    setMinimumSize(size);
    resize(size);
}

void DialogImport::setupWindow()
{
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    Util util;
    const double scale = Util::getAppScale();
    for (QWidget *widget :
         {static_cast<QWidget *>(labelTitleText), static_cast<QWidget *>(labelImportData),
          static_cast<QWidget *>(labelWarning), static_cast<QWidget *>(checkBoxDeleteAllAndImport)})
        util.setLanguageFont(widget, 14 * scale);
    util.setLanguageFont(toolButtonImport, 12 * scale);
}

void DialogImport::setTexts(const QString &title, const QString &text)
{
    setupWindow();
    labelTitleText->setText(title);
    labelImportData->setText(text);
}

void DialogImport::setWarning(const QString &text)
{
    labelWarning->setText(text);
    labelWarning->show();
    updateImportButton();
}

void DialogImport::clearWarning()
{
    labelWarning->clear();
    labelWarning->hide();
    updateImportButton();
}

void DialogImport::setBlocked(bool blocked)
{
    importBlocked = blocked;
    updateImportButton();
}

void DialogImport::disableDeleteAll()
{
    checkBoxDeleteAllAndImport->setChecked(false);
    checkBoxDeleteAllAndImport->setEnabled(false);
}

bool DialogImport::isDeleteAllChecked() const
{
    return checkBoxDeleteAllAndImport->isChecked();
}

void DialogImport::updateImportButton()
{
    if (importBlocked)
        toolButtonImport->setEnabled(false);
    else
        toolButtonImport->setEnabled(labelWarning->text().isEmpty() ||
                                     checkBoxDeleteAllAndImport->isChecked());
}

void DialogImport::pressImport()
{
    if (!toolButtonImport->isEnabled())
        return;
    if (checkBoxDeleteAllAndImport->isChecked()) {
        // Deleting everything cannot be undone: ask once more.
        DialogShowMessage question(this);
        question.setTextMode(true);
        question.setMessage(tr("Warning"), tr("Are you sure you want to delete all? The original data cannot "
                                              "be recovered after Delete All. Continue?"));
        if (question.exec() != DialogShowMessage::ResultOk)
            return;
    }
    done(1);
}

void DialogImport::handleCheckBoxChange()
{
    updateImportButton();
}
