// The main page's navigation looks: tabs, sub-tabs, divisions, log-out label.
#include "MainTabBar.h"

#include <AppLog.h>
#include <ClickableLabel.h>
#include <WidgetUtil.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>

#include <memory>

namespace {
// The colours sit at namespace scope because setWidgetBackground receives the text colour by
// address; a local colour would have to outlive that call.
const QColor CaptionGrey(140, 140, 140);
const QColor CaptionShadow(40, 40, 40);
const QColor SubTabNormalBackground(26, 26, 26);
const QColor SubTabSelectedBackground(38, 38, 38);
const QColor SubTabSelectedText(30, 165, 255);
} // namespace

// The form is copied, so its label pointers must be set before the bar is built; a label assigned
// to the original form afterwards is not seen here.
MainTabBar::MainTabBar(const MainPageForm &form, QStackedWidget *setupStack, const MainPagePictures &pictures,
                       int tabFontSize, QObject *parent)
    : QObject(parent), form(form), setupStack(setupStack), pictures(pictures), tabFontSize(tabFontSize)
{
}

int MainTabBar::currentMainPage() const
{
    // Without a stack the result is -1, which equals no tab, so enterTab and leaveTab then draw
    // whichever tab they are given.
    return form.stackedWidgetMain ? form.stackedWidgetMain->currentIndex() : -1;
}

int MainTabBar::currentSetupPage() const
{
    return setupStack ? setupStack->currentIndex() : -1;
}

ClickableLabel *MainTabBar::tabLabel(int page) const
{
    return page == 0 ? form.labelCameraBtn : page == 1 ? form.labelSetupBtn : form.labelManageBtn;
}

ClickableLabel *MainTabBar::subTabLabel(int subPage) const
{
    return subPage == 0 ? form.labelDeviceBtn : subPage == 1 ? form.labelUserBtn : form.labelSystemBtn;
}

// Returns a null image when the file cannot be read. The path is remembered in missing, so
// repeated hovering over the same tab logs the failure once only.
QImage MainTabBar::loadPicture(const QString &path)
{
    QImage image(path);
    if (image.isNull() && !missing.contains(path)) {
        missing << path;
        appLog(2, QStringLiteral("DialogMainPage::loadPicture ; picture [%1] missing").arg(path));
    }
    return image;
}

// leaveTab skips the tab of the current page, so the force flag is raised around the loop;
// otherwise that tab would get no picture at start.
void MainTabBar::drawInitialLooks()
{
    leaveLogout();
    forceButtonRedraw = true;
    for (int page = 0; page < 3; ++page)
        leaveTab(page);
    forceButtonRedraw = false;
    for (int sub = 0; sub < 3; ++sub)
        setSubTabColours(sub, false);
    setDivisionPictures(-1);
}

void MainTabBar::redrawTabs()
{
    forceButtonRedraw = true;
    const int page = currentMainPage();
    for (int tab = 0; tab < 3; ++tab)
        drawTabLabel(tab, tab == page ? TabPressed : TabNormal);
    // drawTabLabel does not touch this flag, so it is set by hand; if it stayed true with another
    // page current, the record would no longer match the drawn look.
    cameraButtonPressedDrawn = page == 0;
    forceButtonRedraw = false;
}

void MainTabBar::drawLogout(const QString &picture)
{
    form.labelLogout->setPixmap(QPixmap::fromImage(Util::copyImage(loadPicture(picture))));
}

void MainTabBar::pressLogout()
{
    drawLogout(pictures.logoutPressedPicture);
}

void MainTabBar::enterLogout()
{
    drawLogout(pictures.logoutHoverPicture);
}

void MainTabBar::leaveLogout()
{
    drawLogout(pictures.logoutNormalPicture);
}

void MainTabBar::pressTab(int page)
{
    if (page == 0) {
        // Drawn once while the camera page stays current.
        if (!forceButtonRedraw && currentMainPage() == 0 && cameraButtonPressedDrawn)
            return;
        drawTabLabel(0, TabPressed);
        cameraButtonPressedDrawn = true;
        return;
    }
    if (forceButtonRedraw || currentMainPage() != page)
        drawTabLabel(page, TabPressed);
}

void MainTabBar::enterTab(int page)
{
    if (currentMainPage() != page)
        drawTabLabel(page, TabHover);
}

void MainTabBar::leaveTab(int page)
{
    if (forceButtonRedraw || currentMainPage() != page) {
        drawTabLabel(page, TabNormal);
        if (page == 0)
            cameraButtonPressedDrawn = false;
    }
}

// Call it once the stack already shows the page. leaveTab spares the tab of the current page, so
// with the stack still on the old page that tab would keep its pressed look. For page 1, tabs 0
// and 2 turn normal, then the forced pressTab draws tab 1 although it is current.
void MainTabBar::showPageTab(int page)
{
    for (int other = 0; other < 3; ++other) {
        if (other != page)
            leaveTab(other);
    }
    // The camera tab keeps a pressed look it drew already; the others are
    // drawn pressed although their page is current.
    forceButtonRedraw = page != 0;
    pressTab(page);
    forceButtonRedraw = false;
}

void MainTabBar::pressSubTab(int subPage)
{
    if (currentSetupPage() != subPage)
        setSubTabColours(subPage, true);
}

// Hover takes the selected background but keeps the grey caption, so it still differs from the
// selected look with its blue text.
void MainTabBar::enterSubTab(int subPage)
{
    if (currentSetupPage() != subPage)
        WidgetUtil::setWidgetBackground(subTabLabel(subPage), SubTabSelectedBackground, &CaptionGrey);
}

void MainTabBar::leaveSubTab(int subPage)
{
    if (currentSetupPage() != subPage)
        setSubTabColours(subPage, false);
}

void MainTabBar::showSubTab(int subPage)
{
    for (int sub = 0; sub < 3; ++sub)
        setSubTabColours(sub, sub == subPage);
    setDivisionPictures(subPage);
}

// Paints the caption onto a copy of the look's picture. If the picture is missing, the label shows
// the caption as plain text and its tabLook property keeps the former value.
void MainTabBar::drawTabLabel(int page, TabLook look)
{
    ClickableLabel *target = tabLabel(page);
    // The captions keep the page's translation context.
    const QString caption = page == 0   ? QCoreApplication::translate("DialogMainPage", "Camera")
                            : page == 1 ? QCoreApplication::translate("DialogMainPage", "Setup")
                                        : QCoreApplication::translate("DialogMainPage", "Management");
    static const int Looks = 3;
    // The columns are indexed by the TabLook value, so they must stay in the order normal, hover,
    // pressed.
    const QString paths[3][Looks] = {
        {pictures.cameraNormalPicture, pictures.cameraHoverPicture, pictures.cameraPressedPicture},
        {pictures.setupNormalPicture, pictures.setupHoverPicture, pictures.setupPressedPicture},
        {pictures.managementNormalPicture, pictures.managementHoverPicture,
         pictures.managementPressedPicture}};
    QImage image = Util::copyImage(loadPicture(paths[page][int(look)]));
    if (image.isNull()) {
        target->setText(caption);
        return;
    }
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter painter(&image);
        std::unique_ptr<QFont> font(util.createLanguageFont(tabFontSize));
        painter.setFont(*font);
        if (look == TabPressed) {
            Util::drawShadowText(&painter, image, Qt::white, CaptionShadow, caption, 2, 2);
        } else {
            painter.setPen(CaptionGrey);
            painter.drawText(image.rect(), Qt::AlignCenter, caption);
        }
    }
    target->setPixmap(QPixmap::fromImage(image));
    target->setProperty("tabLook", int(look));
}

void MainTabBar::setSubTabColours(int subPage, bool selected)
{
    WidgetUtil::setWidgetBackground(subTabLabel(subPage),
                                    selected ? SubTabSelectedBackground : SubTabNormalBackground,
                                    selected ? &SubTabSelectedText : &CaptionGrey);
}

void MainTabBar::setDivisionPictures(int subPage)
{
    QLabel *divisions[4] = {form.labelDivisionSetupDevice, form.labelDivisionSetupDeviceUser,
                            form.labelDivisionSetupUserSystem, form.labelDivisionSetupSystem};
    const QPixmap pressed = QPixmap::fromImage(loadPicture(pictures.divisionPressedPicture));
    const QPixmap normal = QPixmap::fromImage(loadPicture(pictures.divisionNormalPicture));
    for (int k = 0; k < 4; ++k) {
        // Sub-page 1 presses divisions 1 and 2, those on its two sides. The test for subPage >= 0
        // matters for -1: without it k == subPage + 1 would press division 0.
        const bool beside = subPage >= 0 && (k == subPage || k == subPage + 1);
        divisions[k]->setPixmap(beside ? pressed : normal);
        divisions[k]->setScaledContents(true);
    }
}
