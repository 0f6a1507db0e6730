#pragma once

#include <MsgStruct.h>
#include <PTZGroup.h>

#include <Util.h>

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QRect;
class QToolButton;

// The group-name dialog: one name field whose OK sends an add or rename of a
// group as a request (poster 12, msgType 2) and closes with 80 once the main
// page accepted it. A refusal is shown and the typed name stays. The group
// list dialog opens it for Add and Edit. GUI thread only.
class DialogGroupAddModify : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultAccepted = 80;

    explicit DialogGroupAddModify(QWidget *parent = nullptr);
    ~DialogGroupAddModify() override;

    void setTitle(const QString &title);
    void setEditMode(bool editing);
    bool isEditMode() const { return editing; }
    // The group being renamed (gid, name, ownCamera, gOrder).
    void setGroup(const PTZGroup &group);
    void setGroupName(const QString &name);
    // The name of the accepted request.
    QString getGroupName() const { return acceptedName; }

signals:
    void requestGroupChange(MsgStruct requestMsg);

public slots:
    void receiveGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void checkGroupName();
    // Fonts again for the scale of the current layout.
    void systemResolutionChange(QRect geometry);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void sendButtonClicked(const QString &suffix);

    Util util;
    bool editing = false;
    PTZGroup editedGroup;
    QString acceptedName;
    const QString gaPrefix = QStringLiteral("DialogEditGroupName");

    QLabel *labelTitleText = nullptr;
    QLabel *labelGroupNameText = nullptr;
    QLineEdit *lineEditGroupName = nullptr;
    QToolButton *toolButtonOK = nullptr;
};
