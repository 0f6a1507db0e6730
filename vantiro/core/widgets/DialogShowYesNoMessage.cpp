/*
 * Asks a question in a form loaded at run time and reports the answer as the dialog's result. The
 * constructor looks the widgets up by name; findChild gives null for a name the form lacks, so the
 * text setters skip such widgets. The default button is to be chosen before the box is shown,
 * because the show event places the focus from that pointer. Key handling reads the same pointer,
 * and both buttons end the dialog through done.
 */
#include "DialogShowYesNoMessage.h"

#include "AppUiLoader.h"
#include "MessageBoxSetup.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DialogShowYesNoMessage::DialogShowYesNoMessage(QWidget *parent) : QDialog(parent)
{
    AppUiLoader::loadForm(this, QStringLiteral("DialogShowYesNoMessage"));
    verticalLayout = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    scrollArea = findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    scrollAreaWidgetContents = findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_2 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    labelTitleText = findChild<QLabel *>(QStringLiteral("labelTitleText"));
    labelMessageText = findChild<QLabel *>(QStringLiteral("labelMessageText"));
    horizontalLayout = findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
    toolButtonCancel = findChild<QToolButton *>(QStringLiteral("toolButtonCancel"));
    toolButtonOK = findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
    scrollArea_2 = findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
    // Set only after the lookup above; without toolButtonOK in the form there is no default.
    defaultButton = toolButtonOK;

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (toolButtonOK)
        connect(toolButtonOK, &QToolButton::clicked, this, &DialogShowYesNoMessage::pressOK);
    if (toolButtonCancel)
        connect(toolButtonCancel, &QToolButton::clicked, this, &DialogShowYesNoMessage::pressCancel);
    setupWindow();
    layoutUtil.setScrollAreaStyle(scrollArea_2);
}

DialogShowYesNoMessage::~DialogShowYesNoMessage() = default;

void DialogShowYesNoMessage::setupWindow()
{
    // Found buttons are packed from the front: with Cancel alone, buttons[0] is Cancel, count is 1
    // and buttons[1] stays uninitialised, so count bounds what may be read.
    QWidget *buttons[2];
    int count = 0;
    if (toolButtonOK)
        buttons[count++] = toolButtonOK;
    if (toolButtonCancel)
        buttons[count++] = toolButtonCancel;
    MessageBoxSetup::setupWindow(this, util, labelTitleText, labelMessageText, buttons, count);
}

void DialogShowYesNoMessage::setMessage(const QString &title, const QString &text)
{
    // Re-parenting clears the window flags; this makes the box a dialog again.
    setupWindow();
    if (labelTitleText)
        labelTitleText->setText(title);
    if (labelMessageText)
        labelMessageText->setText(text);
}

void DialogShowYesNoMessage::setMessageAlignment(Qt::Alignment alignment)
{
    if (labelMessageText)
        labelMessageText->setAlignment(alignment);
}

void DialogShowYesNoMessage::setOkText(const QString &text)
{
    if (toolButtonOK)
        toolButtonOK->setText(text);
}

void DialogShowYesNoMessage::setCancelText(const QString &text)
{
    if (toolButtonCancel)
        toolButtonCancel->setText(text);
}

void DialogShowYesNoMessage::setWithoutDefaultButton()
{
    defaultButton = nullptr;
}

void DialogShowYesNoMessage::setCancelAsDefault()
{
    // A form without toolButtonCancel ends up with no default, as after setWithoutDefaultButton.
    defaultButton = toolButtonCancel;
}

void DialogShowYesNoMessage::pressOK()
{
    // The result is 90, not QDialog::Accepted (1), so callers compare exec() with ResultOk;
    // QDialog emits finished here but not accepted.
    done(ResultOk);
}

void DialogShowYesNoMessage::pressCancel()
{
    done(ResultCancel);
}

void DialogShowYesNoMessage::keyPressEvent(QKeyEvent *event)
{
    if (!MessageBoxSetup::pressOnEnter(this, event, defaultButton))
        QDialog::keyPressEvent(event);
}

// Runs at each show, so a box shown again starts from its default once more, wherever Tab had left
// the focus.
void DialogShowYesNoMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The box opens with the focus on its default button, marked, so Return
    // presses what the operator sees chosen. Without a default the box opens
    // with no button chosen: the window's first focus would otherwise land on
    // one, and Return would press it.
    if (defaultButton)
        defaultButton->setFocus(Qt::OtherFocusReason);
    else if (scrollArea_2)
        scrollArea_2->setFocus(Qt::OtherFocusReason);
}
