#pragma once

class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The containers the forms of the two e-mail dialogs share.
class LoginDialogFrame
{
public:
    void find(QWidget *form, const char *owner);

    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QGridLayout *gridLayout = nullptr;
};
