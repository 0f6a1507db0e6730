/*
 * Builds a message box from a Designer form, sets how its texts are shown and lets the caller fill
 * in title and message before running it. The constructor loads the form first, because the
 * connection to OK and the set-up in initUi work on the widget pointers found there. Each pointer
 * is tested before use, so a missing form or widget costs that part of the box and not the host
 * process. OK and the title bar's close both end in closeEvent.
 */
#include "DialogShowMessage.h"

#include "MedicalFormLoader.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

DialogShowMessage::DialogShowMessage(QWidget *parent) : QDialog(parent)
{
    loadForm();
    // SIGNAL and SLOT are matched by name at run time: renaming pressOK without changing this text
    // still compiles, but leaves OK without effect.
    if (toolButtonOK)
        connect(toolButtonOK, SIGNAL(clicked()), this, SLOT(pressOK()));
    initUi();
    if (checkBox)
        checkBox->hide();
}

DialogShowMessage::~DialogShowMessage() = default;

void DialogShowMessage::loadForm()
{
    // Without a form every pointer keeps the null it has from the class.
    QWidget *loaded = MedicalFormLoader::loadForm(this, QStringLiteral("DialogShowMessage"));
    if (!loaded)
        return;
    // findChild searches all levels and needs both the object name and the type to match. A widget
    // renamed or replaced in the form comes back null here, and the code using it is then skipped
    // silently.
    verticalLayout = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    scrollArea = loaded->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    scrollAreaWidgetContents = loaded->findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_2 = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    labelTitleText = loaded->findChild<QLabel *>(QStringLiteral("labelTitleText"));
    verticalLayout_4 = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_4"));
    stackedWidget = loaded->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    page = loaded->findChild<QWidget *>(QStringLiteral("page"));
    verticalLayout_5 = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_5"));
    labelMessageText = loaded->findChild<QLabel *>(QStringLiteral("labelMessageText"));
    page_2 = loaded->findChild<QWidget *>(QStringLiteral("page_2"));
    verticalLayout_6 = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_6"));
    textEdit = loaded->findChild<QTextEdit *>(QStringLiteral("textEdit"));
    verticalLayout_3 = loaded->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"));
    toolButtonOK = loaded->findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
    scrollArea_2 = loaded->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
    checkBox = loaded->findChild<QCheckBox *>(QStringLiteral("checkBox"));
}

void DialogShowMessage::initUi()
{
    setWindowTitle(QStringLiteral(" "));
    // This replaces the whole flag set. CustomizeWindowHint drops the default title bar buttons,
    // so just the hints listed here remain, among them the close button. Changing flags hides a
    // visible window, so it belongs before exec.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    const double scale = utility.getAppScale();
    // The texts carry names from the outside system: shown as they are, never
    // read as rich text.
    if (labelTitleText)
        labelTitleText->setTextFormat(Qt::PlainText);
    if (labelMessageText) {
        labelMessageText->setTextFormat(Qt::PlainText);
        labelMessageText->setWordWrap(true);
        labelMessageText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // Font sizes follow the application's scale: at a scale of 1.5 the 14 becomes 21.
        utility.setLanguageFont(labelMessageText, 14 * scale);
    }
    if (textEdit) {
        textEdit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        textEdit->setReadOnly(true);
        utility.setLanguageFont(textEdit, 14 * scale);
    }
    if (labelTitleText)
        utility.setLanguageFont(labelTitleText, 14 * scale);
    if (toolButtonOK)
        utility.setLanguageFont(toolButtonOK, 12 * scale);
}

void DialogShowMessage::setTitleText(const QString &text)
{
    if (labelTitleText)
        labelTitleText->setText(text);
}

// Each call returns to the first page and to the label; the text edit is hidden and its height
// capped at 0, so the message has one place.
void DialogShowMessage::setMessageText(const QString &text)
{
    if (stackedWidget)
        stackedWidget->setCurrentIndex(0);
    if (labelMessageText)
        labelMessageText->show();
    if (textEdit) {
        textEdit->hide();
        textEdit->setMaximumHeight(0);
    }
    if (labelMessageText)
        labelMessageText->setText(text);
}

// close() takes the same way out as the title bar; accept() would make exec return 1.
void DialogShowMessage::pressOK()
{
    close();
}

// The base handler is left out on purpose of the result: it would turn the close into reject().
void DialogShowMessage::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void DialogShowMessage::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
}
