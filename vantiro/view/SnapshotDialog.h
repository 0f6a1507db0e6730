#pragma once

#include <Util.h>

#include <QDialog>
#include <QString>

class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QToolButton;

// The small modal dialog in which the live view reports a snapshot: a title,
// the message (with the saved file's location), and OK. Built in code, in the
// message boxes' size, fonts and window settings of the layout (1080 or 720);
// created once by the view and reused.
class SnapshotDialog : public QDialog
{
    Q_OBJECT

public:
    // The size in the 1080 layout; the 720 layout has the message boxes' smaller one.
    static constexpr int DialogWidth = 522;
    static constexpr int DialogHeight = 263;
    // Room between the message's last line and OK, in the 1080 and 720 layouts.
    static constexpr int TextGap1080 = 20;
    static constexpr int TextGap720 = 13;

    explicit SnapshotDialog(QWidget *parent = nullptr);
    ~SnapshotDialog() override;

    void setTitleText(const QString &text);
    void setContentText(const QString &text);

signals:
    void confirmed();

public slots:
    void okButtonClicked();
    // Opens a folder named by a link of the message in the desktop's file
    // manager. Only a local folder that exists is opened: any other link (a
    // file, another scheme) is ignored, so a message can never launch a
    // program or a web page.
    void onLabelLinkClicked(const QString &link);

protected:
    void changeEvent(QEvent *event) override;
    // Return presses OK (or the button that has the focus), as in the message boxes.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The box's width follows the paths its message links to, its height
    // the whole message.
    void fitToContent();

    QFrame *frameContent = nullptr;
    QToolButton *btnOk = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelContent = nullptr;
    QWidget *widget = nullptr;
    QString message; // as given; the label shows it as fitToContent lays it
    Util util;
};
