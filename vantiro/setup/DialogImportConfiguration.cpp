/*
 * Puts one import conflict to the user and holds the answer. For each conflict the opener calls
 * setMessage, runs the dialog and reads isReplace and isDoThisForAll. Nothing resets the radio
 * buttons or the box between two runs, so the last choice is offered again. The answer lives in
 * the widgets themselves; there is no separate state to keep in step.
 */
#include "DialogImportConfiguration.h"

#include "ImportForms.h"

#include <LayoutUtil.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DialogImportConfiguration::DialogImportConfiguration(QWidget *parent) : QDialog(parent)
{
    FormChild formChildren = ImportForms::loadForm(this, QStringLiteral("DialogImportConfiguration"));
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    labelMsg = formChildren.get<QLabel>("labelMsg");
    // The question names both cameras as the file and the database have them.
    labelMsg->setTextFormat(Qt::PlainText);
    radioButtonReplace = formChildren.get<QRadioButton>("radioButtonReplace");
    radioButtonAppend = formChildren.get<QRadioButton>("radioButtonAppend");
    checkBoxDoThisAll = formChildren.get<QCheckBox>("checkBoxDoThisAll");
    toolButtonOK = formChildren.get<QToolButton>("toolButtonOK");
    labelTitleText->setText(tr("Import Configuration"));
    radioButtonReplace->setText(tr("Replace existing data with imported data"));
    radioButtonAppend->setText(tr("Append imported data"));
    checkBoxDoThisAll->setText(tr("Do this for all conflicts"));
    toolButtonOK->setText(tr("OK"));
    LayoutUtil layoutUtil;
    layoutUtil.setScrollAreaStyle(formChildren.get<QScrollArea>("scrollArea"));
    // The explicit group makes the two buttons exclude each other even if the form places them
    // under different parents, where Qt's automatic exclusion does not reach. The dialog owns the
    // group.
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(radioButtonReplace);
    group->addButton(radioButtonAppend);
    // The indicator rules that also name :disabled are more specific than the plain ones, so they
    // win for a disabled button and give it its own picture.
    const QString radioStyle = QStringLiteral(
        "QRadioButton{color:#FFFFFF;spacing:6px;}QRadioButton:disabled{color:#787878;}"
        "QRadioButton::indicator:unchecked{image:url(:/picture/Picture/check_normal.png);}"
        "QRadioButton::indicator:checked{image:url(:/picture/Picture/check_pressed.png);}"
        "QRadioButton::indicator:unchecked:disabled{image:url(:/picture/Picture/check_disable2.png);}"
        "QRadioButton::indicator:checked:disabled{image:url(:/picture/Picture/check_disable.png);}");
    radioButtonReplace->setStyleSheet(radioStyle);
    radioButtonAppend->setStyleSheet(radioStyle);

    TableUtil::setTransparentCheckbox(checkBoxDoThisAll);
    WidgetUtil::setCheckboxStyle(checkBoxDoThisAll);
    // Appended to the existing sheet, because setStyleSheet would otherwise drop the style set
    // just before.
    checkBoxDoThisAll->setStyleSheet(checkBoxDoThisAll->styleSheet() +
                                     QStringLiteral("QCheckBox{color:#FFFFFF}"));
    // Done once here and not in setMessage: Replace is the default for the first question only.
    radioButtonReplace->setChecked(true);

    WindowTitle::set(this, labelTitleText);
    // No close button is asked for, but Esc still rejects a QDialog. The result of exec()
    // therefore tells a confirmed choice from a dismissed one; the radio buttons alone do not.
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
}

void DialogImportConfiguration::setMessage(const QString &text)
{
    labelMsg->setText(text);
}

// One of the two radio buttons is always checked, as the group is exclusive and starts with
// Replace. False therefore means Append.
bool DialogImportConfiguration::isReplace() const
{
    return radioButtonReplace->isChecked();
}

bool DialogImportConfiguration::isDoThisForAll() const
{
    return checkBoxDoThisAll->isChecked();
}

// Ends exec() with QDialog::Accepted and leaves the choice in place for the getters.
void DialogImportConfiguration::pressOK()
{
    accept();
}
