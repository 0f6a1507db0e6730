#include "DialogImportConfiguration.h"

#include <AppGlobals.h>
#include <LayoutUtil.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

static void initImportResources()
{
    Q_INIT_RESOURCE(deviceimport);
}

DialogImportConfiguration::DialogImportConfiguration(QWidget *parent) : QDialog(parent)
{
    initImportResources();
    const bool big = appResolution == 1080;
    setObjectName(QStringLiteral("DialogImportConfiguration"));
    setStyleSheet(QStringLiteral("QDialog{background-color:#1a1a1a;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    labelTitleText = new QLabel(tr("Import Configuration"), this);
    labelTitleText->setObjectName(QStringLiteral("labelTitleText"));
    labelTitleText->setFixedHeight(big ? 45 : 30);
    labelTitleText->setStyleSheet(QStringLiteral(
        "QLabel{color:#FFFFFF;padding-left:25px;border-image:url(:/picture/Picture/dialog_bar.png);}"));
    layout->addWidget(labelTitleText);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(big ? 50 : 35, big ? 20 : 14, big ? 50 : 35, big ? 20 : 14);
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setStyleSheet(QStringLiteral("background-color:#1a1a1a;"));
    auto *inner = new QVBoxLayout(contents);
    labelMsg = new QLabel(contents);
    labelMsg->setObjectName(QStringLiteral("labelMsg"));
    labelMsg->setStyleSheet(QStringLiteral("color:#FFFFFF;"));
    labelMsg->setWordWrap(true);
    inner->addWidget(labelMsg);
    inner->addStretch();
    scrollArea->setWidget(contents);
    LayoutUtil layoutUtil;
    layoutUtil.setScrollAreaStyle(scrollArea);
    body->addWidget(scrollArea);
    layout->addLayout(body, 1);

    auto *choices = new QVBoxLayout;
    choices->setContentsMargins(big ? 50 : 35, 0, big ? 50 : 35, big ? 20 : 14);
    radioButtonReplace = new QRadioButton(tr("Replace existing data with imported data"), this);
    radioButtonReplace->setObjectName(QStringLiteral("radioButtonReplace"));
    radioButtonAppend = new QRadioButton(tr("Append imported data"), this);
    radioButtonAppend->setObjectName(QStringLiteral("radioButtonAppend"));
    checkBoxDoThisAll = new QCheckBox(tr("Do this for all conflicts"), this);
    checkBoxDoThisAll->setObjectName(QStringLiteral("checkBoxDoThisAll"));
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(radioButtonReplace);
    group->addButton(radioButtonAppend);
    const QString radioStyle = QStringLiteral(
        "QRadioButton{color:#FFFFFF;spacing:6px;}QRadioButton:disabled{color:#787878;}"
        "QRadioButton::indicator:unchecked{image:url(:/picture/Picture/check_normal.png);}"
        "QRadioButton::indicator:checked{image:url(:/picture/Picture/check_pressed.png);}"
        "QRadioButton::indicator:unchecked:disabled{image:url(:/picture/Picture/check_disable2.png);}"
        "QRadioButton::indicator:checked:disabled{image:url(:/picture/Picture/check_disable.png);}");
    for (QWidget *row :
         {static_cast<QWidget *>(radioButtonReplace), static_cast<QWidget *>(radioButtonAppend),
          static_cast<QWidget *>(checkBoxDoThisAll)}) {
        row->setMinimumHeight(big ? 32 : 16);
        row->setMaximumHeight(32);
        choices->addWidget(row);
    }
    radioButtonReplace->setStyleSheet(radioStyle);
    radioButtonAppend->setStyleSheet(radioStyle);
    layout->addLayout(choices);

    toolButtonOK = new QToolButton(this);
    toolButtonOK->setObjectName(QStringLiteral("toolButtonOK"));
    toolButtonOK->setText(tr("OK"));
    toolButtonOK->setMinimumSize(big ? 135 : 87, big ? 34 : 22);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, big ? 40 : 28);
    buttonRow->addStretch();
    buttonRow->addWidget(toolButtonOK);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    TableUtil::setTransparentCheckbox(checkBoxDoThisAll);
    WidgetUtil::setCheckboxStyle(checkBoxDoThisAll);
    checkBoxDoThisAll->setStyleSheet(checkBoxDoThisAll->styleSheet() +
                                     QStringLiteral("QCheckBox{color:#FFFFFF}"));
    radioButtonReplace->setChecked(true);

    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    Util util;
    const double scale = Util::getAppScale();
    for (QWidget *widget :
         {static_cast<QWidget *>(labelTitleText), static_cast<QWidget *>(labelMsg),
          static_cast<QWidget *>(radioButtonReplace), static_cast<QWidget *>(radioButtonAppend),
          static_cast<QWidget *>(checkBoxDoThisAll)})
        util.setLanguageFont(widget, 14 * scale);
    util.setLanguageFont(toolButtonOK, 12 * scale);

    connect(toolButtonOK, &QToolButton::clicked, this, &DialogImportConfiguration::pressOK);
    connect(checkBoxDoThisAll, &QCheckBox::clicked, this, &DialogImportConfiguration::handleCheckBoxChange);
    connect(radioButtonReplace, &QRadioButton::clicked, this,
            &DialogImportConfiguration::clickedReplaceRadio);
    connect(radioButtonAppend, &QRadioButton::clicked, this, &DialogImportConfiguration::clickedAppendRadio);
    const QSize size = big ? QSize(490, 640) : QSize(326, 422);
    setMinimumSize(size);
    resize(size);
}

void DialogImportConfiguration::setMessage(const QString &text)
{
    labelMsg->setText(text);
}

bool DialogImportConfiguration::isReplace() const
{
    return radioButtonReplace->isChecked();
}

bool DialogImportConfiguration::isDoThisForAll() const
{
    return checkBoxDoThisAll->isChecked();
}

void DialogImportConfiguration::pressOK()
{
    accept();
}
