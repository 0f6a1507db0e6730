#pragma once

#include <QDialog>
#include <QString>

class QEvent;
class QFrame;
class QLabel;
class QToolButton;

// The small modal dialog in which the live view reports a snapshot: a title,
// the message (with the saved file's location), and OK. Built in code at one
// size for both layouts; created once by the view and reused.
class SnapshotDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DialogWidth = 522;
    static constexpr int DialogHeight = 263;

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

private:
    QFrame *frameContent = nullptr;
    QToolButton *btnOk = nullptr;
    QLabel *labelTitle = nullptr;
    QLabel *labelContent = nullptr;
    QWidget *widget = nullptr;
};
