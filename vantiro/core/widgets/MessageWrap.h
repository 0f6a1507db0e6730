#pragma once

#include <QString>

class QFont;

// How a message box's text (plain text, as the boxes show it: what looks like
// markup is characters too) is laid into lines: a size such as "1280 x 720"
// and a file path are never broken inside, a path wider than the box is
// shortened in the middle, and the lines of a wrapped paragraph are made of
// about equal width so that no word is left alone on the last one. The words
// stay as they are; only no-break spaces and word joiners are put in.
class MessageWrap
{
public:
    // The text with its sizes and paths made unbreakable, each path shortened
    // in the middle to fit width (pixels in font; 0 or less: never shortened).
    // The whole paths that were shortened go to *shortened, one a line.
    static QString unbreakable(const QString &text, const QFont &font, int width,
                               QString *shortened = nullptr);
    // The width in font of the widest path in text (0: none).
    static int widestPath(const QString &text, const QFont &font);
    // The narrowest line width, at most width, at which each paragraph of text
    // takes as many lines as at width.
    static int balancedWidth(const QString &text, const QFont &font, int width);
    // Where a paragraph's last line at width would hold one word alone (a
    // longer line above it cannot be narrowed, e.g. a path), that word and
    // the one before it are joined by a no-break space.
    static QString noLoneLastWord(const QString &text, const QFont &font, int width);
    // The lines text takes at width (word wrap, as a label draws it).
    static int lineCount(const QString &paragraph, const QFont &font, int width);
    // For a rich text whose links name paths (the link's text a path): each
    // such text made unbreakable, and shortened in the middle to fit width
    // (pixels in font; 0 or less: never shortened). The whole paths that were
    // shortened go to *shortened, one a line. The links' targets stay.
    static QString unbreakableLinks(const QString &html, const QFont &font, int width,
                                    QString *shortened = nullptr);
    // The width in font of the widest path a link of html shows (0: none).
    static int widestLink(const QString &html, const QFont &font);
    // Paths (one a line) laid for a tool tip: each broken only after a "/",
    // into lines at most width wide in font (a name wider than that stays
    // whole); nothing else breaks, neither a hyphen nor a space.
    static QString toolTipLines(const QString &paths, const QFont &font, int width);
};
