#pragma once

#include <PlainToolTip.h>

#include <QString>

class QLabel;
class QWidget;

// plainToolTip (platform's PlainToolTip.h): a tool tip's text shown as the
// given characters.

// A label made in code that shows every text it is given as those characters:
// for names another party chose (cameras, groups, users, NDI senders).
QLabel *newPlainLabel(QWidget *parent = nullptr);

// Every label of a loaded form (the form itself too) that is left to guess its
// text's format and whose form text is no markup shows its texts as characters
// from now on; labels whose form text is markup (a link) keep guessing.
void plainFormLabels(QWidget *form);
