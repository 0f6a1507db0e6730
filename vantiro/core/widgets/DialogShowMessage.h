#pragma once

#include "LayoutUtil.h"

#include <Util.h>

#include <QDialog>

class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

// The program's modal message box: a title, a message (on a label or, for long
// texts, on a scrolling read-only page) and an OK button.
class DialogShowMessage : public QDialog
{
    Q_OBJECT

public:
    // exec() result of the OK button; the close button and Esc give 0.
    static constexpr int ResultOk = 1;

    explicit DialogShowMessage(QWidget *parent = nullptr);
    ~DialogShowMessage() override;

    // true: the message on the label page; false: on the scrolling text page.
    void setTextMode(bool labelMode);
    bool isLabelMode() const { return labelMode; }
    void setMessage(const QString &title, const QString &text);
    // Lets the box grow taller when it shows, so that the whole message fits
    // without scrolling (never beyond nine tenths of the screen's height);
    // without it the box keeps the size of its form. Label page only.
    void fitToMessage();

public slots:
    void pressOK();

protected:
    // Return presses OK (or the button that has the focus).
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupWindow();
    // The label's lines at its present width: sizes and paths whole, a path
    // too wide shortened in the middle (whole in the tool tip), lines of
    // about equal width (MessageWrap).
    void wrapMessage();
    // The width a line of the label may take in the box as it is now.
    int lineRoom() const;
    void growToMessage();
    void showPage();

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitleText = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *page = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QLabel *labelMessageText = nullptr;
    QWidget *page_2 = nullptr;
    QVBoxLayout *verticalLayout_6 = nullptr;
    QTextEdit *textEdit = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QToolButton *toolButtonOK = nullptr;
    QScrollArea *scrollArea_2 = nullptr;
    QCheckBox *checkBox = nullptr;
    Util util;
    QString message; // as given; the label shows it as wrapMessage lays it
    bool labelMode = true;
    bool wrapping = false; // wrapMessage runs (it may resize the box)
    bool fitMessage = false;
    LayoutUtil layoutUtil;
};
