#include "MessageBoxSetup.h"

#include <Util.h>

#include <QDialog>
#include <QLabel>

namespace {
constexpr double TextPoints = 14;
constexpr double ButtonPoints = 12;
} // namespace

void MessageBoxSetup::setupWindow(QDialog *box, const Util &util, QLabel *title, QLabel *message,
                                  QWidget *const *buttons, int buttonCount)
{
    box->setWindowTitle(QStringLiteral(" "));
    box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                        Qt::WindowCloseButtonHint);
    const double scale = Util::getAppScale();
    if (message) {
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        util.setLanguageFont(message, TextPoints * scale);
    }
    if (title)
        util.setLanguageFont(title, TextPoints * scale);
    for (int i = 0; i < buttonCount; ++i)
        util.setLanguageFont(buttons[i], ButtonPoints * scale);
}
