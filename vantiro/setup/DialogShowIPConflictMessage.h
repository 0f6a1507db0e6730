#pragma once

#include "ConflictDeviceItem.h"

#include <LayoutUtil.h>
#include <Util.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Tells the user that several devices use one IP address: the stored devices
// with that address and the MACs the network showed there, a "Don't show
// again" box, and a link that starts the maker's IP utility (Ostrelix). The
// main page opens one per conflicting address, not modal, and connects its
// close notice to ConflictIPHandler. Deletes itself when closed.
//
// Names and MACs come from users and from the LAN and are shown as plain text;
// the only rich text is the link line, made of fixed words and the escaped
// program path. The widget tree is built in code in the size of the layout
// (appResolution). GUI thread only.
class DialogShowIPConflictMessage : public QDialog
{
    Q_OBJECT

public:
    // The window never grows past this (960 x 540, 640 x 360 in the 720 layout).
    static QSize maximumWindowSize();

    explicit DialogShowIPConflictMessage(QWidget *parent = nullptr);
    ~DialogShowIPConflictMessage() override;

    // Shows or hides "Don't show again"; a hidden box sends no close notice.
    void setCheckBoxVisible(bool visible);
    void setConflictIP(QString ip);
    void setDeviceList(QList<ConflictDeviceItem> devices);
    void setNetworkList(QStringList macs);
    // Builds the texts, sizes the window to them and shows it (not modal).
    void showConflictMessage();

    // For checks.
    int getMaxLineWidth() const { return maxLineWidth; }
    int getMessageHeight() const { return messageHeight; }
    // The program the link starts; empty when none was found.
    QString getUtilityPath() const { return utilityFullName; }

    // Every way of closing (OK, the title bar, Esc) ends here.
    void done(int result) override;

signals:
    void noticeConflictIPDialogClose(bool doNotShowAgain);

public slots:
    void pressOK();
    void onLabelLinkClicked(QString link);
    void onLabelLinkHovered(QString link);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildWidgetTree();
    void initWindow();
    void applyFonts();
    void retranslateTexts();
    void setFixMsg();
    void buildMessage();
    void applyCheckBoxLook();

    Util util;
    LayoutUtil layoutUtil;
    QString conflictIP;
    QList<ConflictDeviceItem> conflictDevices;
    QStringList networkMacs;
    int maxLineWidth = 0;
    int messageHeight = 0;
    // The utility found by setFixMsg (empty when none), and the link target
    // the label carries: that path, or the last place looked in.
    QString utilityFullName;
    QString linkTarget;
    bool closeNoticeSent = false;

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QLabel *labelTitleText = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QScrollArea *scrollArea_2 = nullptr;
    QWidget *scrollAreaWidgetContents_2 = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QLabel *labelMessageText = nullptr;
    QLabel *labelFixMsg = nullptr;
    QCheckBox *checkBox = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QToolButton *toolButtonOK = nullptr;
};
