/*
 * Chooses the fonts and sizes that widgets show their texts in, and draws shadowed text. The
 * resource font's id and family list are one state for the whole process, kept behind a mutex and
 * filled on first demand, while the font scale belongs to each object and multiplies the sizes it
 * computes. The language setting is asked for at each call, so after a change new calls give the
 * new family, and widgets already served get it through the refresh. That refresh recognises them
 * by a font set on the widget itself.
 */
#include "ScreenUtil.h"

#include <AppGlobals.h>
#include <CoreUtil.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
const QString AppFontPath = QStringLiteral(":/fonts/resource/fonts/Roboto-Regular.ttf");
const QString TraditionalChineseFamily = QStringLiteral("Microsoft JhengHei");
const QString DefaultFamily = QStringLiteral("Roboto");

// Guards appFontId and appFontFamilies. It is not recursive, so code that holds it must not call
// the public functions that lock it.
QBasicMutex appFontMutex;
// -1 stands both for a font not added yet and for a failed attempt, so the next call that needs
// the font tries again.
int appFontId = -1;
QStringList appFontFamilies;

// Adds the resource font when it is not there yet; the caller holds appFontMutex.
void addAppFontLocked()
{
    if (appFontId != -1)
        return;
    appFontId = QFontDatabase::addApplicationFont(AppFontPath);
    appFontFamilies = appFontId == -1 ? QStringList() : QFontDatabase::applicationFontFamilies(appFontId);
    // The Windows font of the Traditional Chinese texts is not on Linux systems.
    QFont::insertSubstitutions(TraditionalChineseFamily,
                               {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
}
} // namespace

ScreenUtil::ScreenUtil()
{
    htmlLabelWhite = QStringLiteral("<html><head/><body><p align=\"center\"><span style=\" font-size:16pt; "
                                    "font-weight:600; color:#ffffff;\">1</span></p></body></html>");
    htmlLabelPlain = QStringLiteral("<html><head/><body><p align=\"center\"><span style=\" font-size:16pt; "
                                    "font-weight:600;\">4</span></p></body></html>");
}

void ScreenUtil::loadAppFont()
{
    QMutexLocker lock(&appFontMutex);
    addAppFontLocked();
}

void ScreenUtil::removeAppFont()
{
    QMutexLocker lock(&appFontMutex);
    if (appFontId == -1)
        return;
    QFontDatabase::removeApplicationFont(appFontId);
    // Back at -1, a later load or a request for the family adds the font anew.
    appFontId = -1;
    appFontFamilies.clear();
}

int ScreenUtil::getAppFontId()
{
    QMutexLocker lock(&appFontMutex);
    return appFontId;
}

QStringList ScreenUtil::getAppFontFamilies()
{
    QMutexLocker lock(&appFontMutex);
    return appFontFamilies;
}

QString ScreenUtil::languageFontFamily()
{
    if (CoreUtil::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1) == 1)
        return TraditionalChineseFamily;
    // Held until the list has been read, so that removeAppFont cannot empty it in between.
    QMutexLocker lock(&appFontMutex);
    addAppFontLocked();
    return appFontFamilies.isEmpty() ? QString() : appFontFamilies.first();
}

void ScreenUtil::setLanguageFont(QWidget *widget, double pointSize) const
{
    if (!widget)
        return;
    // A point size below 1 is refused by QFont with a warning.
    const int size = qMax(1, int(fontScale * pointSize));
    const QString family = languageFontFamily();
    // The new font carries just a family and a size, so a weight set on the widget before is lost.
    // Setting it also turns on Qt::WA_SetFont, which refreshLanguageFonts looks for.
    if (!family.isEmpty())
        widget->setFont(QFont(family, size));
}

void ScreenUtil::refreshLanguageFonts(QWidget *root)
{
    if (!root)
        return;
    const QString family = languageFontFamily();
    if (family.isEmpty())
        return;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren does not return root itself.
    widgets.prepend(root);
    for (QWidget *widget : qAsConst(widgets)) {
        // Only fonts set on the widget itself: the others follow their parent.
        if (!widget->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = widget->font();
        const QString current = font.family();
        if (current == family || (current != DefaultFamily && current != TraditionalChineseFamily))
            continue;
        // Changing a copy of the widget's font keeps its size and weight.
        font.setFamily(family);
        widget->setFont(font);
    }
}

void ScreenUtil::setInheritedFamily(QWidget *widget, const QString &family)
{
    const QFont current = widget->font();
    QFont font = current;
    font.setFamily(family);
    // setFamily marks the family as set on this font; the former resolve mask takes that mark away
    // again.
    font.resolve(current.resolve());
    widget->setFont(font);
    // With the attribute off, refreshLanguageFonts passes this widget by.
    widget->setAttribute(Qt::WA_SetFont, false);
}

double ScreenUtil::fontDpiFactor(double logicalDpi)
{
    // 96 dots per inch count as 1.0: 120 gives 1.25 and factor 1.0, 144 gives 1.5 and 1.1, 168
    // gives 1.75 and 1.2.
    const double ratio = logicalDpi / 96.0;
    if (ratio >= 1.75)
        return 1.2;
    if (ratio >= 1.5)
        return 1.1;
    return 1.0;
}

QFont *ScreenUtil::createLanguageFont(int pointSize) const
{
    double factor = 1.0;
    QScreen *screen = appCurrentScreen.data();
    // The primary screen can be asked for only with a GUI application running; without a screen
    // the factor stays 1.0.
    if (!screen && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        screen = QGuiApplication::primaryScreen();
    if (screen)
        factor = fontDpiFactor(screen->logicalDotsPerInch());
    // The fraction is cut off: 12 points at font scale 1.0 on a screen of 144 dots per inch make
    // 13.2, so 13.
    const int size = qMax(1, int(pointSize * fontScale * factor));
    const int language = CoreUtil::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
    return new QFont(language == 1 ? TraditionalChineseFamily : DefaultFamily, size);
}

float ScreenUtil::getAppScale()
{
    return appResolution == 720 ? 0.6666667f : 1.0f;
}

int ScreenUtil::getRowHeight()
{
    return appResolution == 1080 ? 60 : 37;
}

void ScreenUtil::resetScale()
{
    // Must come before the reset; a second call in a row leaves 1.0 here too.
    previousFontScale = fontScale;
    fontScale = 1.0f;
    widthScale = 1.0f;
    heightScale = 1.0f;
}

void ScreenUtil::drawShadowText(QPainter *painter, const QImage &image, const QColor &textColor,
                                const QColor &shadowColor, const QString &text, int dx, int dy)
{
    if (!painter)
        return;
    const QRect area = image.rect();
    // The shadow goes first so that the text lies over it. The image lends only its size: at 100
    // by 40 with dx and dy of 2, the shadow is centred in a rectangle moved by 2 each way. The
    // painter keeps textColor as its pen.
    painter->setPen(shadowColor);
    painter->drawText(area.translated(dx, dy), Qt::AlignCenter, text);
    painter->setPen(textColor);
    painter->drawText(area, Qt::AlignCenter, text);
}

QImage ScreenUtil::copyImage(const QImage &image)
{
    // A deep copy, where plain assignment would share the pixels until one side changes.
    return image.copy();
}
