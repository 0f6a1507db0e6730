#include "SnapshotDialog.h"

#include "AppLog.h"
#include "MessageBoxSetup.h"
#include "MessageWrap.h"
#include "PathToolTip.h"

#include <AppGlobals.h>

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QToolButton>
#include <QUrl>

namespace {

// Where the parts lie in each layout. The 1080 figures are the message boxes'
// (DialogShowMessage's form: 522 x 263, a 45-line bar, OK 135 x 34 40 lines
// above the bottom); the 720 figures are those of its 720 form.
struct Geometry
{
    QSize size;
    QRect ok;
    QRect content;
    int barHeight;
    int titlePadding;
    const char *bar;
    // Room kept between the message's last line and OK: the link that ends
    // the saved message must not seem to touch the button.
    int textGap;
    // Room kept between the message and the box's sides (the message boxes' padding).
    int textMargin;
};

const Geometry &layoutGeometry()
{
    static const Geometry full{{SnapshotDialog::DialogWidth, SnapshotDialog::DialogHeight},
                               {193, 189, 135, 34},
                               {0, 85, 522, 100},
                               45,
                               25,
                               ":/picture/Picture/1_bar.png",
                               SnapshotDialog::TextGap1080,
                               15};
    static const Geometry small{{337, 170},
                                {125, 122, 87, 22},
                                {0, 56, 337, 64},
                                30,
                                15,
                                ":/picture720p/Picture_720p/dialog_bar.png",
                                SnapshotDialog::TextGap720,
                                9};
    return appResolution == 1080 ? full : small;
}

constexpr double ContentPoints = 14;

} // namespace

SnapshotDialog::SnapshotDialog(QWidget *parent) : QDialog(parent)
{
    const Geometry &geometry = layoutGeometry();
    const QString bar = QLatin1String(geometry.bar);
    const int width = geometry.size.width();
    setObjectName(QStringLiteral("SnapshotDialog"));
    resize(geometry.size);

    frameContent = new QFrame(this);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setGeometry(QRect(QPoint(0, 0), geometry.size));
    frameContent->setFrameShape(QFrame::StyledPanel);
    frameContent->setFrameShadow(QFrame::Raised);
    frameContent->setStyleSheet(QStringLiteral("QFrame#frameContent{\nbackground-color:#1a1a1a;\n}\n"));

    // Created bottom to top: the button, the message, the bar, the title.
    btnOk = new QToolButton(frameContent);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(geometry.ok);
    btnOk->setMinimumSize(80, 22);
    btnOk->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnOk->setStyleSheet(
        QStringLiteral("QToolButton{\nbackground-color: #464646;\nborder-radius:5px;\nborder: "
                       "none;\ncolor: #ffffff;\n}\nQToolButton:hover{background-color: "
                       "#595959;}\nQToolButton:pressed{background-color: #0599ff;}"));
    btnOk->setText(tr("OK"));

    labelContent = new QLabel(frameContent);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setGeometry(geometry.content);
    labelContent->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    labelContent->setStyleSheet(QStringLiteral("QLabel{color: #ffffff;}"));
    message = tr("Location:");
    // Rich text always (CgiCmdSession::showSnapshotMessage): a message that
    // merely looks like markup, or does not, is never taken the other way.
    labelContent->setTextFormat(Qt::RichText);
    labelContent->setText(message);
    labelContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelContent->setWordWrap(true);
    labelContent->setContentsMargins(geometry.textMargin, 0, geometry.textMargin, 0);
    // A shortened path shows whole in the tool tip.
    PathToolTip::attach(labelContent);

    widget = new QWidget(frameContent);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setGeometry(0, 0, width, geometry.barHeight);
    widget->setStyleSheet(QStringLiteral("QWidget{background-image:url(%1);}").arg(bar));

    labelTitle = new QLabel(frameContent);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setGeometry(0, 0, width, geometry.barHeight);
    labelTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    labelTitle->setStyleSheet(
        QStringLiteral("color: #ffffff;\npadding-left:%1px;\nbackground-image: url(%2);")
            .arg(geometry.titlePadding)
            .arg(bar));
    labelTitle->setText(tr("Snapshot"));
    // The bar picture stands in the title until a title is set.
    labelTitle->setPixmap(QPixmap(bar));
    labelTitle->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    labelTitle->setWordWrap(true);

    // Title bar, window settings and fonts as every message box has them; the
    // message keeps its own alignment, under the title.
    QWidget *buttons[] = {btnOk};
    MessageBoxSetup::setupWindow(this, util, labelTitle, nullptr, buttons, 1);
    util.setLanguageFont(labelContent, ContentPoints * Util::getAppScale());
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(geometry.size);
    setModal(true);

    connect(labelContent, &QLabel::linkActivated, this, &SnapshotDialog::onLabelLinkClicked);
    connect(btnOk, &QToolButton::clicked, this, &SnapshotDialog::okButtonClicked);
}

SnapshotDialog::~SnapshotDialog() = default;

void SnapshotDialog::setTitleText(const QString &text)
{
    // The heading is in the box; the title bar names the program, as on every box.
    labelTitle->setText(text);
}

void SnapshotDialog::setContentText(const QString &text)
{
    message = text;
    fitToContent();
}

void SnapshotDialog::fitToContent()
{
    // As a message box fits its message: a path the message links to stays
    // on one line, the box widening for it up to nine tenths of the screen
    // and the path shortened in the middle beyond that (whole in the tool
    // tip); then the box grows taller until the whole message shows above the
    // button, with its room kept, never beyond nine tenths of the screen. It
    // is never narrower or shorter than its layout's size.
    const Geometry &geometry = layoutGeometry();
    const QFont font = labelContent->font();
    const QScreen *shown = screen();
    int width = geometry.size.width();
    if (const int path = MessageWrap::widestLink(message, font); path > 0) {
        int wanted = path + 2 * geometry.textMargin + 2;
        if (shown)
            wanted = qMin(wanted, shown->availableGeometry().width() * 9 / 10);
        width = qMax(width, wanted);
    }
    const int lineWidth = width - 2 * geometry.textMargin;
    QString shortened;
    QString text = MessageWrap::unbreakableLinks(message, font, lineWidth, &shortened);
    // The words before the first markup are a paragraph of their own: no
    // word alone on its last line.
    const int markup = text.indexOf(QLatin1Char('<'));
    const int lead = markup < 0 ? text.size() : markup;
    text.replace(0, lead, MessageWrap::noLoneLastWord(text.left(lead), font, lineWidth));
    labelContent->setText(text);
    labelContent->setToolTip(shortened);

    const int room = geometry.ok.top() - geometry.content.top() - geometry.textGap;
    int extra = qMax(0, labelContent->heightForWidth(width) - room);
    if (shown)
        extra = qMin(extra, qMax(0, shown->availableGeometry().height() * 9 / 10 - geometry.size.height()));
    const QSize size(width, geometry.size.height() + extra);
    const QRect before = frameGeometry();
    widget->resize(width, geometry.barHeight);
    labelTitle->resize(width, geometry.barHeight);
    labelContent->resize(width, geometry.content.height() + extra);
    btnOk->move((width - geometry.ok.width()) / 2, geometry.ok.top() + extra);
    frameContent->resize(size);
    setFixedSize(size);
    if (isVisible())
        MessageBoxSetup::keepCentre(this, before);
}

void SnapshotDialog::okButtonClicked()
{
    close();
    emit confirmed();
}

void SnapshotDialog::onLabelLinkClicked(const QString &link)
{
    const QUrl url = QUrl::fromUserInput(link);
    // Opening a file or another scheme would hand it to whatever program the
    // desktop has for it; a message only ever needs a folder shown. The saved
    // message links to the picture itself: that opens the folder holding it.
    const QFileInfo target(url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString());
    const QString folder = target.isFile() ? target.absolutePath() : target.filePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        appLog(3, QStringLiteral("%1 ; not an existing folder or file, ignored")
                      .arg(QStringLiteral("SnapshotDialog::onLabelLinkClicked")));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void SnapshotDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        btnOk->setText(tr("OK"));
        // The heading and message keep their sizes in the new language's
        // font (the Chinese one has taller lines: the box fits again).
        Util::refreshLanguageFonts(this);
        fitToContent();
    }
    QDialog::changeEvent(event);
}

void SnapshotDialog::keyPressEvent(QKeyEvent *event)
{
    if (!MessageBoxSetup::pressOnEnter(this, event, btnOk))
        QDialog::keyPressEvent(event);
}
