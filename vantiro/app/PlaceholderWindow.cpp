/*
 * Shows a small window with a centred title and a note, after loading the resolution setting, the
 * font and the language; the destructor takes the font out again.
 */
#include "PlaceholderWindow.h"

#include <AppGlobals.h>
#include <AppLog.h>

#include <QLabel>
#include <QVBoxLayout>

PlaceholderWindow::PlaceholderWindow(QWidget *parent) : QWidget(parent)
{
    appResolution = Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), 1080);
    Util::loadAppFont();
    util.loadLanguage();
    appLog(4, QStringLiteral("PlaceholderWindow::PlaceholderWindow ; resolution = %1, language = %2")
                  .arg(appResolution)
                  .arg(util.getCachedLanguage()));

    setWindowTitle(QStringLiteral("Vantiro"));
    // The layout and labels get this window as parent, so it deletes them and the destructor need
    // not.
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Vantiro %1").arg(Util::versionText()), this);
    auto *note = new QLabel(tr("The log-in window is not part of this build yet."), this);
    util.setLanguageFont(title, 16 * Util::getAppScale());
    util.setLanguageFont(note, 12 * Util::getAppScale());
    title->setAlignment(Qt::AlignCenter);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(note);
    resize(int(640 * Util::getAppScale()), int(360 * Util::getAppScale()));
}

PlaceholderWindow::~PlaceholderWindow()
{
    // Counterpart of loadAppFont() in the constructor; keep the two paired.
    Util::removeAppFont();
}
