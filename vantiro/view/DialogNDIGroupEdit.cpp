/*
 * Loads the edit form, fills it with the name and remark given, and keeps what was typed for the
 * caller to read after exec(). OK copies the fields first and checks them after; a refusal shows a
 * warning and leaves the dialog open, and only done(1) tells the caller to save. The dialog itself
 * stores nothing in the group list.
 */
#include "DialogNDIGroupEdit.h"

#include "NDIHandler.h"
#include "NdiGroupResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <CruiseDialogUtil.h>
#include <Util.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DialogNDIGroupEdit::DialogNDIGroupEdit(QString groupName, QString groupRemark, QWidget *parent, int uid)
    : QDialog(parent), name(std::move(groupName)), remark(std::move(groupRemark)), editedUid(uid)
{
    NdiGroupResources::ensure();
    CruiseDialogUtil::frameDialog(this);
    form = AppUiLoader::loadForm(this, QStringLiteral("DialogNDIGroupEdit"));
    // The form's own minimum (below its size hint in the 720 editor).
    if (form)
        setMinimumSize(form->minimumSize());
    const char *owner = "DialogNDIGroupEdit::DialogNDIGroupEdit";
    labelTitle = CruiseDialogUtil::findFormChild<QLabel>(form, "labelTitle", owner);
    WindowTitle::set(this, labelTitle);
    editName = CruiseDialogUtil::findFormChild<QLineEdit>(form, "editName", owner);
    editRemark = CruiseDialogUtil::findFormChild<QLineEdit>(form, "editRemark", owner);
    pushButtonOK = CruiseDialogUtil::findFormChild<QPushButton>(form, "pushButtonOK", owner);
    pushButtonCancel = CruiseDialogUtil::findFormChild<QPushButton>(form, "pushButtonCancel", owner);
    setupFonts();
    // Return in the name or the remark is Save.
    if (pushButtonOK)
        pushButtonOK->setDefault(true);
    if (editName)
        editName->setText(name);
    if (editRemark)
        editRemark->setText(remark);
}

DialogNDIGroupEdit::~DialogNDIGroupEdit() = default;

void DialogNDIGroupEdit::setupFonts()
{
    Util util;
    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    WidgetUtil::forEachChild(form, [&util, scale](QWidget *child) { util.setLanguageFont(child, 12 * scale); });
    // Set after the loop so that the title keeps this larger size rather than the common 12 *
    // scale.
    if (labelTitle)
        util.setLanguageFont(labelTitle, 13.5 * scale);
}

void DialogNDIGroupEdit::on_pushButtonOK_clicked()
{
    name = editName ? editName->text() : QString();
    remark = editRemark ? editRemark->text() : QString();
    if (name.isEmpty()) {
        WidgetUtil::showMessage(tr("Warning"), tr("Please enter group's name."), this);
        return;
    }
    // editedUid lets a group keep its own name; without a handler there is no list to check
    // against and the name is accepted as typed.
    if (ndiHandler && !ndiHandler->isGroupNameUnused(name, editedUid)) {
        WidgetUtil::showMessage(
            tr("Warning"), QStringLiteral("%1 %2").arg(name, tr("already exits in the group list.")), this);
        return;
    }
    // 1 and 0 are QDialog's Accepted and Rejected; the callers compare exec() with 1.
    done(1);
}

void DialogNDIGroupEdit::on_pushButtonCancel_clicked()
{
    done(0);
}
