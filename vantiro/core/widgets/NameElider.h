#pragma once

#include <QObject>
#include <QString>

class QLabel;

// Shows a one-line label's text whole where the label is wide enough and cut
// with an ellipsis where it is not, the whole text then in a plain-text tool
// tip: for names another party chose, which may be longer than the room a
// window has for them. The label keeps the whole text (text(), its size
// hint); only what is drawn is cut.
class NameElider : public QObject
{
    Q_OBJECT

public:
    // Watches label and lives as long as it does. The program's tool-tip
    // rule is added to the label's style sheet, which must be made of rules.
    static void attach(QLabel *label);
    // What the label shows of its text at its present width: the text, or
    // its start and an ellipsis.
    static QString shownText(const QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NameElider(QLabel *label);
    QLabel *label = nullptr;
};
