#pragma once

#include "MainPageForm.h"
#include "MainPagePictures.h"

#include <Util.h>

#include <QImage>
#include <QObject>
#include <QStringList>

class QStackedWidget;

// Draws the main page's navigation labels: the log-out label, the three main
// tabs (camera, setup, management) in their normal, hover and pressed looks,
// and the setup sub-tabs with their division pictures. It reads which page and
// sub-page are current from the form's two stacks and keeps no other state.
class MainTabBar : public QObject
{
    Q_OBJECT

public:
    // The looks of a main tab.
    enum TabLook
    {
        TabNormal,
        TabHover,
        TabPressed
    };

    // The labels are the form's; setupStack is the setup frame's stack (its
    // current index is the shown sub-page; null: none shown).
    MainTabBar(const MainPageForm &form, QStackedWidget *setupStack, const MainPagePictures &pictures,
               int tabFontSize, QObject *parent = nullptr);

    // The looks after the form is loaded: every tab and sub-tab normal.
    void drawInitialLooks();
    // Redraws the tabs with the current page pressed (after a language change).
    void redrawTabs();

    // The log-out label.
    void pressLogout();
    void enterLogout();
    void leaveLogout();

    // Main tab page (0 camera, 1 setup, 2 management): the mouse on its label.
    void pressTab(int page);
    void enterTab(int page);
    void leaveTab(int page);
    // The looks once page is shown: its tab pressed, the others normal.
    void showPageTab(int page);

    // Setup sub-tab subPage (0 device, 1 user, 2 system): the mouse on its label.
    void pressSubTab(int subPage);
    void enterSubTab(int subPage);
    void leaveSubTab(int subPage);
    // The looks once subPage is shown: its colours and divisions selected.
    void showSubTab(int subPage);

    void drawTabLabel(int page, TabLook look);
    void setSubTabColours(int subPage, bool selected);
    // The two divisions beside subPage are drawn pressed (-1: none).
    void setDivisionPictures(int subPage);

    // Whether the camera tab's pressed look is drawn and kept.
    bool isCameraButtonPressedDrawn() const { return cameraButtonPressedDrawn; }
    // The next press of the camera tab draws it again.
    void forgetCameraPressedLook() { cameraButtonPressedDrawn = false; }
    // Picture paths that could not be loaded (each logged once).
    QStringList missingPictures() const { return missing; }

private:
    int currentMainPage() const;
    int currentSetupPage() const;
    ClickableLabel *tabLabel(int page) const;
    ClickableLabel *subTabLabel(int subPage) const;
    QImage loadPicture(const QString &path);
    void drawLogout(const QString &picture);

    MainPageForm form;
    QStackedWidget *setupStack = nullptr;
    MainPagePictures pictures;
    int tabFontSize = 20;
    Util util;
    // Set while a look is drawn whatever the current page.
    bool forceButtonRedraw = false;
    bool cameraButtonPressedDrawn = false;
    QStringList missing;
};
