#include "DialogShowMessage.h"

#include "AppUiLoader.h"
#include "MessageBoxSetup.h"
#include "MessageWrap.h"
#include "PathToolTip.h"
#include "WidgetUtil.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

DialogShowMessage::DialogShowMessage(QWidget *parent) : QDialog(parent)
{
    AppUiLoader::loadForm(this, QStringLiteral("DialogShowMessage"));
    verticalLayout = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    scrollArea = findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    scrollAreaWidgetContents = findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_2 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    labelTitleText = findChild<QLabel *>(QStringLiteral("labelTitleText"));
    verticalLayout_4 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_4"));
    stackedWidget = findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    page = findChild<QWidget *>(QStringLiteral("page"));
    verticalLayout_5 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_5"));
    labelMessageText = findChild<QLabel *>(QStringLiteral("labelMessageText"));
    page_2 = findChild<QWidget *>(QStringLiteral("page_2"));
    verticalLayout_6 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_6"));
    textEdit = findChild<QTextEdit *>(QStringLiteral("textEdit"));
    verticalLayout_3 = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"));
    toolButtonOK = findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
    scrollArea_2 = findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
    checkBox = findChild<QCheckBox *>(QStringLiteral("checkBox"));

    if (toolButtonOK)
        connect(toolButtonOK, &QToolButton::clicked, this, &DialogShowMessage::pressOK);
    setupWindow();
    layoutUtil.setScrollAreaStyle(scrollArea_2);
    if (scrollArea)
        scrollArea->verticalScrollBar()->setStyleSheet(WidgetUtil::tableVerticalScrollBarSheet());
    if (checkBox)
        checkBox->hide();
    // Narrowed to even lines, the message stays in the middle of the box.
    if (labelMessageText && labelMessageText->parentWidget() && labelMessageText->parentWidget()->layout()) {
        QSizePolicy policy = labelMessageText->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        labelMessageText->setSizePolicy(policy);
        labelMessageText->parentWidget()->layout()->setAlignment(labelMessageText, Qt::AlignHCenter);
    }
    // A shortened path shows whole in the tool tip.
    PathToolTip::attach(labelMessageText);
}

DialogShowMessage::~DialogShowMessage() = default;

void DialogShowMessage::setupWindow()
{
    QWidget *buttons[] = {toolButtonOK};
    MessageBoxSetup::setupWindow(this, util, labelTitleText, labelMessageText, buttons, toolButtonOK ? 1 : 0);
    if (textEdit) {
        textEdit->setAlignment(Qt::AlignCenter);
        textEdit->setReadOnly(true);
        util.setLanguageFont(textEdit, 14 * Util::getAppScale());
    }
}

void DialogShowMessage::setTextMode(bool on)
{
    labelMode = on;
    showPage();
}

void DialogShowMessage::showPage()
{
    if (!textEdit || !stackedWidget || !labelMessageText)
        return;
    if (labelMode) {
        textEdit->setMaximumHeight(0);
        stackedWidget->setCurrentIndex(0);
        labelMessageText->show();
        textEdit->hide();
    } else {
        textEdit->setMaximumHeight(labelMessageText->maximumHeight());
        stackedWidget->setCurrentIndex(1);
        labelMessageText->hide();
        textEdit->show();
    }
}

void DialogShowMessage::setMessage(const QString &title, const QString &text)
{
    // Re-parenting clears the window flags; this makes the box a dialog again.
    setupWindow();
    if (labelTitleText)
        labelTitleText->setText(title);
    showPage();
    message = text;
    if (labelMode) {
        if (labelMessageText) {
            labelMessageText->setText(MessageWrap::unbreakable(text, labelMessageText->font(), 0));
            if (isVisible())
                wrapMessage();
        }
        return;
    }
    if (!textEdit)
        return;
    // Each line a centred paragraph of its own, taken as plain text.
    textEdit->clear();
    QTextCursor cursor(textEdit->document());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        QTextBlockFormat format = cursor.blockFormat();
        format.setAlignment(Qt::AlignCenter);
        cursor.setBlockFormat(format);
        cursor.insertText(MessageWrap::unbreakable(lines.at(i), textEdit->font(), 0));
    }
    textEdit->moveCursor(QTextCursor::Start);
}

void DialogShowMessage::fitToMessage()
{
    fitMessage = true;
    if (isVisible())
        growToMessage();
}

void DialogShowMessage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The page's sizes are known from here on; a resize now comes before the
    // window is first drawn. QDialog has placed the box in the middle of its
    // parent (or the screen) at the size of its form.
    const QRect placed = frameGeometry();
    wrapMessage();
    if (fitMessage)
        growToMessage();
    MessageBoxSetup::keepCentre(this, placed);
}

void DialogShowMessage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible() && event->size().width() != event->oldSize().width())
        wrapMessage();
}

int DialogShowMessage::lineRoom() const
{
    // The label's whole width beside a scroll bar (shown or not), less its padding.
    const int padding = labelMessageText->width() - labelMessageText->contentsRect().width();
    int room = scrollArea_2->viewport()->width() - padding;
    if (const QScrollBar *bar = scrollArea_2->verticalScrollBar(); bar && !bar->isVisible())
        room -= bar->sizeHint().width();
    return room;
}

void DialogShowMessage::wrapMessage()
{
    if (!labelMode || !labelMessageText || !scrollArea_2 || wrapping)
        return;
    wrapping = true;
    if (layout())
        layout()->activate();
    const QFont font = labelMessageText->font();
    int room = lineRoom();
    // A path wider than a line widens the box, within the screen; what is
    // still too wide is shortened in the middle.
    const int path = MessageWrap::widestPath(message, font);
    if (path > room && room > 0) {
        int wanted = width() + path - room + 2;
        if (const QScreen *shown = screen())
            wanted = qMin(wanted, shown->availableGeometry().width() * 9 / 10);
        if (wanted > width()) {
            const QRect before = frameGeometry();
            resize(wanted, height());
            if (isVisible())
                MessageBoxSetup::keepCentre(this, before);
            if (layout())
                layout()->activate();
            room = lineRoom();
        }
    }
    if (room <= 0) {
        wrapping = false;
        return;
    }
    QString shortened;
    const QString shown = MessageWrap::unbreakable(message, font, room, &shortened);
    labelMessageText->setText(shown);
    labelMessageText->setToolTip(shortened);
    // Lines of about equal width: the label narrowed to them, in the middle;
    // no word alone on a last line.
    const int lineWidth = MessageWrap::balancedWidth(shown, font, room);
    labelMessageText->setText(MessageWrap::noLoneLastWord(shown, font, lineWidth));
    const int padding = labelMessageText->width() - labelMessageText->contentsRect().width();
    // A pixel or two spare: the label rounds its measures its own way.
    labelMessageText->setFixedWidth(qMin(lineWidth + 2, room) + padding);
    wrapping = false;
}

void DialogShowMessage::growToMessage()
{
    if (!labelMode || !labelMessageText || !scrollArea_2)
        return;
    const QWidget *viewport = scrollArea_2->viewport();
    // Measured at the width the label has beside the scroll bar: a bar shown
    // while the box was small can stay after it grew, and the whole message
    // must fit either way.
    int labelWidth = viewport->width();
    if (const QScrollBar *bar = scrollArea_2->verticalScrollBar(); bar && !bar->isVisible())
        labelWidth -= bar->sizeHint().width();
    const int missing = labelMessageText->heightForWidth(labelWidth) - viewport->height();
    if (missing <= 0)
        return;
    int height = this->height() + missing;
    if (const QScreen *shown = screen())
        height = qMin(height, shown->availableGeometry().height() * 9 / 10);
    const QRect before = frameGeometry();
    resize(width(), qMax(height, this->height()));
    if (isVisible())
        MessageBoxSetup::keepCentre(this, before);
}

void DialogShowMessage::pressOK()
{
    done(ResultOk);
}

void DialogShowMessage::keyPressEvent(QKeyEvent *event)
{
    if (!MessageBoxSetup::pressOnEnter(this, event, toolButtonOK))
        QDialog::keyPressEvent(event);
}
