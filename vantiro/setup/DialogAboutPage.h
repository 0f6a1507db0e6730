#pragma once

#include <QDialog>

// Stand-in for the About dialog until it is built: a plain modal window with
// the program's name and version and a close button.
class DialogAboutPage : public QDialog
{
    Q_OBJECT

public:
    explicit DialogAboutPage(QWidget *parent = nullptr);
    ~DialogAboutPage() override;

    // For checks: dialogs made in this process.
    static int createdCount();
};
