/*
 * Warns the operator of an IP conflict, lists the cameras and network MACs that share the address,
 * and offers a link that starts a helper program. The caller first hands over the address and the
 * two lists, then calls showConflictMessage, which builds the text, measures it and grows the
 * window up to a cap before showing it. The widths and heights measured while building the text
 * are kept in members and used for the sizing. The link line remembers its target so that a click
 * can be checked against it. However the dialog is closed, the check box is reported at most once,
 * after which the dialog deletes itself.
 */
#include "DialogShowIPConflictMessage.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <FocusMark.h>
#include <IpUtilityLauncher.h>
#include <KeyboardRules.h>
#include <LinkLabel.h>
#include <TableUtil.h>
#include <VantiroResources.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString ClassName = QStringLiteral("DialogShowIPConflictMessage");
const QString CheckBoxFamily = QStringLiteral("Perpetua");
const QString ButtonSheet = QStringLiteral(
    "QToolButton{border-radius:5px;background-color:#464646;color:#ffffff;}"
    "QToolButton:hover{background-color:#595959;}QToolButton:pressed{background-color:#0599ff;}"
    "QToolButton:disabled{color:#787878;}");

bool is1080()
{
    // Any value other than 1080 selects the smaller layout. The value is read on every call, while
    // the fixed sizes of the widgets are taken just once, at construction.
    return appResolution == 1080;
}

// The sizes of the two layouts.
struct Metrics
{
    QSize window;
    QSize minimumWindow;
    int titleHeight;
    int titleMinimumWidth;
    QString titleSheet;
    int buttonBottomMargin;
    QSize buttonMinimum;
    int pieceMargin; // added to each measured piece of the message
};

Metrics metrics()
{
    if (is1080())
        return {QSize(540, 270),
                QSize(530, 260),
                45,
                522,
                QStringLiteral("QLabel{border-image: url(:/picture/Picture/dialog_bar.png);color:#ffffff;"
                               "padding-left:25px;}"),
                40,
                QSize(135, 34),
                30};
    return {
        QSize(340, 210),
        QSize(340, 185),
        30,
        340,
        QStringLiteral("QLabel{border-image: url(:/picture720p/Picture_720p/dialog_bar.png);color:#ffffff;"
                       "padding-left:15px;background-color:transparent;}"),
        26,
        QSize(87, 22),
        18};
}

QVBoxLayout *bareLayout(QWidget *owner, const QString &name, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// The label wraps at spaces only, so a name or MAC without spaces that is
// wider than the window would widen the label past it and push the centred
// lines out of view. Runs longer than this get invisible break chances.
constexpr int LongRun = 24;
const QChar ZeroWidthSpace(0x200B);

// Counts the characters since the last white space and, from the 25th on, puts a break chance
// before each one. A name of 30 characters without spaces gets six of them and comes out 36 long;
// one of 24 is unchanged. A line feed counts as white space, so each line of the message starts a
// new run.
QString withBreakChances(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongRun)
            out += ZeroWidthSpace;
        out += c;
    }
    return out;
}

// The height a vertical box layout of widgets and nested box layouts asks
// for, counting `without` as empty, from the widgets' current hints.
int boxHeightWithout(QLayout *layout, const QWidget *without)
{
    const QMargins margins = layout->contentsMargins();
    int total = margins.top() + margins.bottom();
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        int height = 0;
        if (QWidget *widget = item->widget()) {
            // isHidden is true just for a widget hidden on its own account, so this also works
            // before the dialog is shown, when isVisible would be false for every child. A hidden
            // check box adds neither height nor spacing.
            if (widget->isHidden())
                continue;
            // The left-out widget adds no height but is still counted below, so the gap next to it
            // stays in the sum.
            if (widget != without)
                height =
                    qBound(widget->minimumHeight(), widget->sizeHint().height(), widget->maximumHeight());
        } else if (QLayout *inner = item->layout()) {
            height = boxHeightWithout(inner, without);
        } else {
            continue;
        }
        total += height;
        ++shown;
    }
    // Spacing lies between neighbours only. With a spacing of 5, the message area, link line and
    // check box give two gaps, 10 pixels; with the box hidden it is one gap, 5 pixels.
    if (shown > 1)
        total += qMax(0, layout->spacing()) * (shown - 1);
    return total;
}

QScrollArea *frameless(QWidget *parent, const QString &name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what lets a word-wrapped label
    // inside break its lines instead of scrolling sideways.
    area->setWidgetResizable(true);
    return area;
}
} // namespace

// The window is grown to fit its message no further than this; a longer message scrolls inside
// scrollArea_2.
QSize DialogShowIPConflictMessage::maximumWindowSize()
{
    return is1080() ? QSize(960, 540) : QSize(640, 360);
}

DialogShowIPConflictMessage::DialogShowIPConflictMessage(QWidget *parent) : QDialog(parent)
{
    // Comes before the widgets are built, because the title's style sheet refers to pictures in
    // the Qt resources.
    ensureVantiroResources();
    setObjectName(ClassName);
    buildWidgetTree();
    connect(toolButtonOK, &QToolButton::clicked, this, &DialogShowIPConflictMessage::pressOK);
    // Only the fixed link line carries a link; the message is plain text.
    connect(labelFixMsg, &QLabel::linkActivated, this, &DialogShowIPConflictMessage::onLabelLinkClicked);
    connect(labelFixMsg, &QLabel::linkHovered, this, &DialogShowIPConflictMessage::onLabelLinkHovered);
    layoutUtil.setScrollAreaStyle(scrollArea_2);
    initWindow();
    // The dialog has to be created with new, and a pointer to it must not be used once it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // The keyboard as in the windows loaded from forms: the framing scroll
    // areas take no focus, and the control with the focus shows it.
    KeyboardRules::serveForm(this);
    FocusMark::install(this);
}

DialogShowIPConflictMessage::~DialogShowIPConflictMessage() = default;

// Nests two scroll areas. The outer one fills the window and holds the title, the middle part and
// the button; the inner one, scrollArea_2, holds the message alone, so that a long list scrolls
// while the link, check box and button stay in place.
void DialogShowIPConflictMessage::buildWidgetTree()
{
    const Metrics m = metrics();
    resize(m.window);
    setMinimumSize(m.minimumWindow);
    setStyleSheet(QStringLiteral("background-color:#1a1a1a"));

    verticalLayout = bareLayout(this, QStringLiteral("verticalLayout"), 0);
    scrollArea = frameless(this, QStringLiteral("scrollArea"));
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    verticalLayout_4 = bareLayout(scrollAreaWidgetContents, QStringLiteral("verticalLayout_4"), 0);

    labelTitleText = new QLabel(scrollAreaWidgetContents);
    labelTitleText->setObjectName(QStringLiteral("labelTitleText"));
    labelTitleText->setMinimumSize(m.titleMinimumWidth, m.titleHeight);
    labelTitleText->setMaximumHeight(m.titleHeight);
    labelTitleText->setStyleSheet(m.titleSheet);
    labelTitleText->setTextFormat(Qt::PlainText);

    verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(5);
    verticalLayout_3->setContentsMargins(0, 5, 0, 5);
    scrollArea_2 = frameless(scrollAreaWidgetContents, QStringLiteral("scrollArea_2"));
    scrollAreaWidgetContents_2 = new QWidget;
    scrollAreaWidgetContents_2->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    verticalLayout_5 = bareLayout(scrollAreaWidgetContents_2, QStringLiteral("verticalLayout_5"), 0);
    labelMessageText = new QLabel(scrollAreaWidgetContents_2);
    labelMessageText->setObjectName(QStringLiteral("labelMessageText"));
    labelMessageText->setStyleSheet(QStringLiteral("color:#FFFFFF"));
    labelMessageText->setAlignment(Qt::AlignCenter);
    // Camera names and MACs are shown as typed, never as markup or links.
    labelMessageText->setTextFormat(Qt::PlainText);
    labelMessageText->setTextInteractionFlags(Qt::NoTextInteraction);
    verticalLayout_5->addWidget(labelMessageText);
    scrollArea_2->setWidget(scrollAreaWidgetContents_2);
    verticalLayout_3->addWidget(scrollArea_2);

    labelFixMsg = new LinkLabel(scrollAreaWidgetContents);
    labelFixMsg->setObjectName(QStringLiteral("labelFixMsg"));
    labelFixMsg->setStyleSheet(QStringLiteral("color:#FFFFFF"));
    // With external links on, Qt would open the target itself and not emit linkActivated, so
    // onLabelLinkClicked would never run.
    labelFixMsg->setOpenExternalLinks(false);
    verticalLayout_3->addWidget(labelFixMsg, 0, Qt::AlignHCenter);

    checkBox = new QCheckBox(scrollAreaWidgetContents);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setStyleSheet(QStringLiteral("color:#FFFFFF"));
    verticalLayout_3->addWidget(checkBox, 0, Qt::AlignHCenter);

    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, m.buttonBottomMargin);
    toolButtonOK = new QToolButton(scrollAreaWidgetContents);
    toolButtonOK->setObjectName(QStringLiteral("toolButtonOK"));
    toolButtonOK->setMinimumSize(m.buttonMinimum);
    toolButtonOK->setStyleSheet(ButtonSheet);
    verticalLayout_2->addWidget(toolButtonOK, 0, Qt::AlignHCenter);

    verticalLayout_4->addWidget(labelTitleText);
    verticalLayout_4->addLayout(verticalLayout_3);
    verticalLayout_4->addLayout(verticalLayout_2);
    // Only the middle part takes up spare height; the title and the button row keep theirs when
    // the window grows.
    verticalLayout_4->setStretch(0, 0);
    verticalLayout_4->setStretch(1, 1);
    verticalLayout_4->setStretch(2, 0);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout->addWidget(scrollArea);
}

void DialogShowIPConflictMessage::initWindow()
{
    // Setting the flags hides a window that is already visible. showConflictMessage runs this
    // again each time and therefore ends with show().
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    labelMessageText->setWordWrap(true);
    labelMessageText->setAlignment(Qt::AlignCenter);
    applyFonts();
    retranslateTexts();
}

// Must run before the texts are set and measured: setFixMsg takes its line height from the link
// label's font, and buildMessage measures with the message label's font.
void DialogShowIPConflictMessage::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    util.setLanguageFont(labelMessageText, 14 * scale);
    util.setLanguageFont(toolButtonOK, 12 * scale);
    util.setLanguageFont(labelFixMsg, 12 * scale);
    // The box's own family where the system has it, else the language font.
    if (QFontDatabase().families().contains(CheckBoxFamily)) {
        QFont font(CheckBoxFamily);
        // The cast drops the fraction, so 14 at a scale of 0.75 and a fontScale of 1 gives 10, not
        // 10.5. The lower bound of 1 is there because Qt refuses a point size of zero or less.
        font.setPointSize(qMax(1, int(util.fontScale * 14 * scale)));
        checkBox->setFont(font);
    } else {
        util.setLanguageFont(checkBox, 14 * scale);
    }
}

void DialogShowIPConflictMessage::retranslateTexts()
{
    labelTitleText->setText(tr("Warning"));
    // Only a placeholder: it wipes the full message, so whoever calls this for a dialog with data
    // has to call buildMessage afterwards.
    labelMessageText->setText(tr("IP conflict"));
    WindowTitle::set(this, tr("IP conflict"));
    checkBox->setText(tr("Don't show again"));
    toolButtonOK->setText(tr("OK"));
    setFixMsg();
}

void DialogShowIPConflictMessage::setFixMsg()
{
    QString lastTried;
    utilityFullName = IpUtilityLauncher::find(
        Util::readSettingString(QStringLiteral("Tools"), QStringLiteral("OstrelixPath"), QString()),
        &lastTried);
    // The helper is not shipped with the program: its absence is expected,
    // told once for each place looked at, not at each box and language change.
    static QString toldMissing;
    if (utilityFullName.isEmpty() && lastTried != toldMissing) {
        toldMissing = lastTried;
        appLog(3, QStringLiteral("[%1] utilityFullName NOT existed. path=[%2]")
                      .arg(QStringLiteral("DialogShowIPConflictMessage::setFixMsg"), lastTried));
    }
    // Without the helper the link still gets a target, the last path looked at. It stays
    // clickable, and the click then ends in the "There is no" message.
    linkTarget = utilityFullName.isEmpty() ? lastTried : utilityFullName;

    const QString program = IpUtilityLauncher::programName();
    QString text = QStringLiteral("<style>a {color: #1ea5ff;}</style>");
    text += QStringLiteral("<p style='line-height:%1px'>").arg(labelFixMsg->font().pointSize());
    text += tr("Use").toHtmlEscaped() + QLatin1Char(' ');
    // The path is escaped for the HTML attribute; the label decodes it again, so the clicked link
    // compares equal to the raw linkTarget.
    text += QStringLiteral("<a href=\"%1\">%2</a>").arg(linkTarget.toHtmlEscaped(), program);
    text += QLatin1Char(' ') + tr("to fix this problem.").toHtmlEscaped();
    labelFixMsg->setText(text);
}

void DialogShowIPConflictMessage::setCheckBoxVisible(bool visible)
{
    // The enabled state doubles as the memory of whether the box is wanted: buildMessage reads it
    // back to show or hide the box. A new box is enabled, so it appears unless this is called with
    // false.
    checkBox->setEnabled(visible);
    checkBox->setVisible(visible);
    if (visible)
        applyCheckBoxLook();
}

void DialogShowIPConflictMessage::applyCheckBoxLook()
{
    checkBox->setText(tr("Don't show again"));
    // Set afresh each time, so that repeated calls do not pile up sheets.
    TableUtil::setTransparentCheckbox(checkBox);
    WidgetUtil::setCheckboxStyle(checkBox);
    checkBox->setStyleSheet(checkBox->styleSheet() + QStringLiteral("QCheckBox{color:#FFFFFF}"));
}

// Like the two setters below, this only stores the value; the text on screen changes at the next
// buildMessage.
void DialogShowIPConflictMessage::setConflictIP(QString ip)
{
    conflictIP = std::move(ip);
}

void DialogShowIPConflictMessage::setDeviceList(QList<ConflictDeviceItem> devices)
{
    conflictDevices = std::move(devices);
}

void DialogShowIPConflictMessage::setNetworkList(QStringList macs)
{
    networkMacs = std::move(macs);
}

// Puts the message together and measures it on the way. Each piece passed to append is one printed
// line, so its line feeds are removed before its width is taken; the widest, plus the margin, ends
// up in maxLineWidth. Needs the final font on the label.
void DialogShowIPConflictMessage::buildMessage()
{
    const QFontMetrics metricsOfText(labelMessageText->font());
    const int margin = metrics().pieceMargin;
    maxLineWidth = 0;
    QString message;
    auto append = [&](const QString &piece) {
        message += piece;
        QString line = piece;
        line.remove(QLatin1Char('\n'));
        maxLineWidth = qMax(maxLineWidth, metricsOfText.horizontalAdvance(line) + margin);
    };

    labelTitleText->setText(tr("Warning"));
    message = tr("IP conflict") + QStringLiteral(":[%1]\n").arg(conflictIP);
    if (!conflictDevices.isEmpty()) {
        append(QStringLiteral("\n[") + tr("All Devices") + QStringLiteral("]:\n"));
        // Each value is filled into a pattern of its own, so a camera name that contains "%1" is
        // printed as it is and not replaced by the next value.
        for (const ConflictDeviceItem &device : qAsConst(conflictDevices))
            append(tr("Item") + QStringLiteral(":[%1] ").arg(device.item) + tr("Camera Name") +
                   QStringLiteral(":[%1] ").arg(device.cameraName) + tr("MAC") +
                   QStringLiteral(":[%1] ").arg(device.mac) + QLatin1Char('\n'));
    }
    if (!networkMacs.isEmpty()) {
        // Traditional Chinese sets the heading without the space.
        const QString space = util.readLanguageSetting() == 1 ? QString() : QStringLiteral(" ");
        append(QStringLiteral("\n") + space + QLatin1Char('[') + tr("Network") + QStringLiteral("]\n"));
        for (const QString &mac : qAsConst(networkMacs))
            append(tr("MAC") + QStringLiteral(":[%1] ").arg(mac) + QLatin1Char('\n'));
    }
    // Every line ends in a line feed, so counting them counts the lines. One camera and one MAC
    // give 1 for the address, 2 and 1 for the camera section, 2 and 1 for the network section: 7
    // line heights.
    messageHeight = metricsOfText.height() * message.count(QLatin1Char('\n'));
    // The break chances go in after measuring, so maxLineWidth is the width of the unbroken text.
    labelMessageText->setText(withBreakChances(message));

    const bool boxShown = checkBox->isEnabled();
    checkBox->setVisible(boxShown);
    if (boxShown)
        applyCheckBoxLook();
}

void DialogShowIPConflictMessage::showConflictMessage()
{
    // Has to precede buildMessage, since it sets the fonts to measure with and resets the message
    // to its placeholder.
    initWindow();
    buildMessage();
    // Without cameras in the list the window keeps its present size, even if there are network
    // MACs to show.
    if (!conflictDevices.isEmpty()) {
        const QSize largest = maximumWindowSize();
        // Grows but never shrinks below the present width, and stops at the cap. In the large
        // layout, a line of 1200 pixels in a window of 540 gives 960, and one of 400 leaves 540.
        const int width = qMin(qMax(maxLineWidth, this->width()), largest.width());
        // What the window holds besides the message (a hidden window's
        // children have no geometry yet, and layouts cache their hints).
        const int around = boxHeightWithout(verticalLayout_4, scrollArea_2);
        // The counted lines, or what the label needs at that width when it
        // needs more (its last, empty line; a long name wrapped).
        const int needed = qMax(messageHeight, labelMessageText->heightForWidth(width));
        const int height = qMin(qMax(needed + around, this->height()), largest.height());
        // The fitted size also becomes the minimum, so the operator cannot drag the window smaller
        // than this.
        setMinimumSize(width, height);
        resize(width, height);
    }
    show();
}

void DialogShowIPConflictMessage::pressOK()
{
    // close() on a visible QDialog goes through reject() to done(), so the OK button, the title
    // bar's close button and Escape all share the notice sent there.
    close();
}

void DialogShowIPConflictMessage::done(int result)
{
    // isVisibleTo asks whether the box would show within the dialog, whatever the state of the
    // dialog itself. When the box is not offered no signal is sent, so a receiver cannot count on
    // one for each dialog. The flag keeps a repeated done() from sending it twice.
    if (!closeNoticeSent && checkBox->isVisibleTo(this)) {
        closeNoticeSent = true;
        // Sent before the base class closes the dialog, while the check box can still be read.
        emit noticeConflictIPDialogClose(checkBox->isChecked());
    }
    QDialog::done(result);
}

void DialogShowIPConflictMessage::onLabelLinkClicked(QString link)
{
    // Only the link this dialog built is followed.
    if (link.isEmpty() || link != linkTarget) {
        appLog(3, QStringLiteral("[%1] unknown link=[%2]")
                      .arg(QStringLiteral("DialogShowIPConflictMessage::onLabelLinkClicked"), link));
        return;
    }
    qint64 pid = 0;
    // Checked again at the click, because the file may have gone or appeared since the link was
    // built. If either step fails, the code falls through to the log entry and the error message.
    if (IpUtilityLauncher::isRunnable(link) && IpUtilityLauncher::start(link, &pid)) {
        appLog(4, QStringLiteral("[%1] started path=[%2] pid=[%3]")
                      .arg(QStringLiteral("DialogShowIPConflictMessage::onLabelLinkClicked"), link)
                      .arg(pid));
        return;
    }
    appLog(2, QStringLiteral("[%1] cannot start path=[%2]")
                  .arg(QStringLiteral("DialogShowIPConflictMessage::onLabelLinkClicked"), link));
    WidgetUtil::showMessage(tr("Error"),
                            tr("There is no") + QStringLiteral(" ") + IpUtilityLauncher::programName() +
                                QStringLiteral("."),
                            nullptr);
}

void DialogShowIPConflictMessage::onLabelLinkHovered(QString link)
{
    Q_UNUSED(link)
}

void DialogShowIPConflictMessage::changeEvent(QEvent *event)
{
    // Fonts, texts and message are redone in that order, as each depends on the one before. The
    // window is not resized here; text that no longer fits scrolls until showConflictMessage
    // measures again.
    if (event->type() == QEvent::LanguageChange && labelMessageText) {
        applyFonts();
        retranslateTexts();
        buildMessage();
    }
    QDialog::changeEvent(event);
}
