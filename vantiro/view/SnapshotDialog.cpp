#include "SnapshotDialog.h"

#include "AppLog.h"
#include "MessageBoxSetup.h"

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
};

const Geometry &layoutGeometry()
{
    static const Geometry full{{SnapshotDialog::DialogWidth, SnapshotDialog::DialogHeight},
                               {193, 189, 135, 34},
                               {0, 85, 522, 100},
                               45,
                               25,
                               ":/picture/Picture/1_bar.png",
                               SnapshotDialog::TextGap1080};
    static const Geometry small{{337, 170},
                                {125, 122, 87, 22},
                                {0, 56, 337, 64},
                                30,
                                15,
                                ":/picture720p/Picture_720p/dialog_bar.png",
                                SnapshotDialog::TextGap720};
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
    labelContent->setStyleSheet(QStringLiteral("color: #ffffff;"));
    labelContent->setText(tr("Location:"));
    labelContent->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    labelContent->setWordWrap(true);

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
    labelContent->setText(text);
    fitToContent();
}

void SnapshotDialog::fitToContent()
{
    // As a message box fits its message: the box grows taller (never
    // narrower or shorter than its layout's size) until the whole message
    // shows above the button, with its room kept, never beyond nine tenths of
    // the screen.
    const Geometry &geometry = layoutGeometry();
    const int room = geometry.ok.top() - geometry.content.top() - geometry.textGap;
    int extra = qMax(0, labelContent->heightForWidth(geometry.content.width()) - room);
    if (const QScreen *shown = screen())
        extra = qMin(extra, qMax(0, shown->availableGeometry().height() * 9 / 10 - geometry.size.height()));
    const QSize size(geometry.size.width(), geometry.size.height() + extra);
    labelContent->resize(geometry.content.width(), geometry.content.height() + extra);
    btnOk->move(geometry.ok.topLeft() + QPoint(0, extra));
    frameContent->resize(size);
    setFixedSize(size);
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
