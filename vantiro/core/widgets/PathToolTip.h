#pragma once

#include <QObject>
#include <QString>

class QLabel;

// The tool tip of a label that shortens file paths: it names the whole paths
// (one a line) as the operator can read them, in the program's tool-tip
// colours (dark on light, whatever dark sheet the label lies under), each path
// on lines that break only after a "/" and fit the screen. The label's own
// toolTip() stays the whole paths as given.
class PathToolTip : public QObject
{
    Q_OBJECT

public:
    // Watches label and lives as long as it does. The rule for its tool tips
    // is added to the label's style sheet, which must be made of rules (a
    // selector before every block) for another rule to join it.
    static void attach(QLabel *label);
    // The style-sheet rule of the program's tool tips.
    static QString toolTipRule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PathToolTip(QLabel *label);
    QLabel *label = nullptr;
};
