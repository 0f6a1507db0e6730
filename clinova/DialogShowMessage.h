#pragma once

#include "MedicalUtil.h"

#include <QDialog>

class QCheckBox;
class QCloseEvent;
class QEvent;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

// The library's own modal message box: a title, one message and OK, used for
// its error reports to the operator. Callers make it on the stack, set the two
// texts and run exec, which returns 0 whether OK or the title bar's close ended
// it. Not the program's message box of the same name, and not exported.
class DialogShowMessage : public QDialog
{
    Q_OBJECT

public:
    explicit DialogShowMessage(QWidget *parent = nullptr);
    ~DialogShowMessage() override;

    void setTitleText(const QString &text);
    // Long texts wrap; what does not fit scrolls.
    void setMessageText(const QString &text);

protected:
    // Hides the box without a result, so exec returns 0 and neither finished
    // nor rejected is emitted.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void pressOK();

private:
    void loadForm();
    void initUi();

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
    MedicalUtil utility;
};
