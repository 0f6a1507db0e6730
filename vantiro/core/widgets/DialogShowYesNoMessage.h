#pragma once

#include "LayoutUtil.h"

#include <Util.h>

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The program's modal yes/no question: a title, a question, OK and Cancel.
class DialogShowYesNoMessage : public QDialog
{
    Q_OBJECT

public:
    // exec() results; the close button and Esc give 0.
    static constexpr int ResultOk = 90;
    static constexpr int ResultCancel = 91;

    explicit DialogShowYesNoMessage(QWidget *parent = nullptr);
    ~DialogShowYesNoMessage() override;

    void setMessage(const QString &title, const QString &text);
    void setMessageAlignment(Qt::Alignment alignment);
    void setOkText(const QString &text);
    void setCancelText(const QString &text);
    // For a question that decides for the operator: no button is the default,
    // so Return presses only a button the focus was moved to (Tab), never OK.
    void setWithoutDefaultButton();
    // For a question before an action that cannot be taken back: Cancel is
    // the default and has the focus, so a stray Return cancels; OK needs a
    // click, or Tab to it and then Return or Space.
    void setCancelAsDefault();
    // For checks: the button Return presses while no button has the focus.
    QToolButton *defaultPressedButton() const { return defaultButton; }

public slots:
    void pressOK();
    void pressCancel();

protected:
    // Return presses OK, or the button that has the focus (Cancel after Tab).
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupWindow();

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitleText = nullptr;
    QLabel *labelMessageText = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *toolButtonCancel = nullptr;
    QToolButton *toolButtonOK = nullptr;
    QScrollArea *scrollArea_2 = nullptr;
    // Pressed by Return when no button has the focus; null: none.
    QToolButton *defaultButton = nullptr;
    Util util;
    LayoutUtil layoutUtil;
};
