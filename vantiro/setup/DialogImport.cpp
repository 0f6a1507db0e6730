/*
 * Asks the user to confirm an import and decides when OK may be pressed. The opener fills in the
 * texts, an optional warning and the blocked state, runs the dialog and then reads
 * isDeleteAllChecked. The button's state is derived in updateImportButton from three inputs: the
 * blocked flag, the warning text and the delete-all box. OK ends the dialog with 1, after a second
 * question if everything is to be deleted.
 */
#include "DialogImport.h"

#include "ImportForms.h"

#include <DialogShowMessage.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DialogImport::DialogImport(QWidget *parent) : QDialog(parent)
{
    FormChild formChildren = ImportForms::loadForm(this, QStringLiteral("DialogImport"));
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    scrollArea = formChildren.get<QScrollArea>("scrollArea_2");
    labelImportData = formChildren.get<QLabel>("labelImportData");
    labelWarning = formChildren.get<QLabel>("labelWarning");
    checkBoxDeleteAllAndImport = formChildren.get<QCheckBox>("checkBoxDeleteAllAndImport");
    toolButtonImport = formChildren.get<QToolButton>("toolButtonImport");
    checkBoxDeleteAllAndImport->setText(tr("Delete All and Import"));
    toolButtonImport->setText(tr("OK"));

    TableUtil::setTransparentCheckbox(checkBoxDeleteAllAndImport);
    WidgetUtil::setCheckboxStyle(checkBoxDeleteAllAndImport);
    // setStyleSheet replaces the whole sheet, so the white text colour is appended to what
    // setCheckboxStyle has put there. Setting it alone would lose the box's own look.
    checkBoxDeleteAllAndImport->setStyleSheet(checkBoxDeleteAllAndImport->styleSheet() +
                                              QStringLiteral("QCheckBox{color:#FFFFFF}"));

    connect(toolButtonImport, &QToolButton::clicked, this, &DialogImport::pressImport);
    connect(checkBoxDeleteAllAndImport, &QCheckBox::clicked, this, &DialogImport::handleCheckBoxChange);
    // An empty warning text is what updateImportButton reads as "no warning", so the text is
    // cleared here and not just hidden.
    labelWarning->clear();
    labelWarning->hide();
    setupWindow();
}

// Runs in the constructor and again from setTexts, so the fonts follow the scale in force when the
// dialog is filled. At a scale of 1.5 the labels get size 21 and the button 18. Changing window
// flags hides a visible window, so setTexts belongs before the dialog is shown.
void DialogImport::setupWindow()
{
    WindowTitle::set(this, labelTitleText);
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
    WindowTitle::set(this, title);
    labelImportData->setText(text);
}

// The button follows the text, not the label's visibility: with an empty text the label is shown,
// yet OK is treated as if there were no warning.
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

// A block wins over everything. Otherwise OK needs either no warning or a ticked delete-all box:
// with a limit warning and the box clear it is disabled, and ticking the box enables it, as the
// stored data then makes room.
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
    // This is a public slot and can be called without a click, so the button's state is checked
    // here as well.
    if (!toolButtonImport->isEnabled())
        return;
    if (checkBoxDeleteAllAndImport->isChecked()) {
        // Deleting everything cannot be undone: ask once more.
        DialogShowMessage question(this);
        question.setTextMode(true);
        // The accounts of type User lose what was granted to them with it.
        question.setMessage(tr("Warning"),
                            tr("The accounts of type User also lose the cameras and groups given to them: "
                               "they see no camera until they are given the imported ones under Setup → "
                               "User.") +
                                QStringLiteral("\n\n") +
                                tr("Are you sure you want to delete all? The original data cannot "
                                   "be recovered after Delete All. Continue?"));
        // Any answer but OK goes back to this dialog, which is still open with its box ticked.
        if (question.exec() != DialogShowMessage::ResultOk)
            return;
    }
    // The value 1 equals QDialog::Accepted; closing the window gives 0.
    done(1);
}

void DialogImport::handleCheckBoxChange()
{
    updateImportButton();
}
