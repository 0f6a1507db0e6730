#pragma once

#include <QString>
#include <QStringList>

class QColor;
class QFont;
class QImage;
class QPainter;
class QWidget;

// The widget side of the program's utilities: the resource and language fonts,
// the layout's scale and row height, and the shadowed texts drawn on images.
// A plain value class that holds the font scale of its owner; most operations
// are static.
class ScreenUtil
{
public:
    ScreenUtil();

    // The resource font (Roboto), added once per process.
    static void loadAppFont();
    static void removeAppFont();
    static int getAppFontId();
    static QStringList getAppFontFamilies();
    // The family setLanguageFont gives widgets for the language setting: the
    // Traditional Chinese one, else the resource font's (added if it is not
    // yet); empty when the resource font cannot be added.
    static QString languageFontFamily();
    void setLanguageFont(QWidget *widget, double pointSize) const;
    // After a language change: root and every widget under it that was given
    // a language family (setLanguageFont, at any size) get the current one,
    // sizes kept. Other fonts stay.
    static void refreshLanguageFonts(QWidget *root);
    // Gives a widget whose font follows its parent (none set in code) another
    // family and nothing else: size and weight stay, and it still follows.
    static void setInheritedFamily(QWidget *widget, const QString &family);
    // A new font the caller owns and deletes, sized for the screen of the main page.
    QFont *createLanguageFont(int pointSize) const;
    // Font factor for a screen of this many logical dots per inch.
    static double fontDpiFactor(double logicalDpi);

    // 0.6666667 for the 720 layout, else 1.0.
    static float getAppScale();
    // Table row height: 60 for the 1080 layout, else 37.
    static int getRowHeight();
    void resetScale();

    static void drawShadowText(QPainter *painter, const QImage &image, const QColor &textColor,
                               const QColor &shadowColor, const QString &text, int dx, int dy);
    static QImage copyImage(const QImage &image);

    // Values windows may use for their own labels and sizes.
    int nominalScreenWidth = 1920;
    int nominalScreenHeight = 1080;
    int baseDpi = 96;
    float factor = 0.7f;
    QString htmlLabelWhite;
    QString htmlLabelPlain;
    float previousFontScale = 1.0f;
    float fontScale = 1.0f; // multiplies every computed font size
    float widthScale = 1.0f;
    float heightScale = 1.0f;
};
