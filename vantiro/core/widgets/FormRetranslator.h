#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// Keeps a loaded form in the current language without undoing what code did
// to it since. QUiLoader re-applies every string property of a form on each
// language change, so a style set by state went back to the form's, a picture
// on a label was cleared and a text written by code (a button showing a
// picture, a preset number) reverted. Here a language change translates only
// the texts that still read as the form last wrote them; style sheets (no
// language) and empty texts (nothing to translate) are never re-applied. The
// items of the form's lists, tables, combo boxes and tabs are still
// translated by QUiLoader itself. GUI thread only.
class FormRetranslator : public QObject
{
    Q_OBJECT

public:
    // Takes over the language changes of a form QUiLoader has just loaded
    // with language change enabled; a child of that form. Does nothing when
    // the form has no translatable texts.
    static void takeOver(QWidget *form);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FormRetranslator(QWidget *form, QObject *loaderWatcher);

    // QUiLoader's own watcher of the form: it does the translating.
    QPointer<QObject> loaderWatcher;
};
