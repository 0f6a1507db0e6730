/*
 * Runs the system page of the setup area: language, layout size, usage-data consent, camera
 * controller, snapshot folder, privacy page, user manual and supported-model list. The constructor
 * finds the form's widgets by name, the init methods fill the combo boxes and then connect them,
 * and initPage sets what the account may change. Choices are written to the settings or handed to
 * the frame, and a new snapshot folder leaves as an account request through requestDataChange.
 * Downloads and the opening of the manual report back by signal to the show... methods. The combo
 * boxes must be filled before showLanguage and retranslateLists are called, since these address
 * items by index.
 */
#include "SetupSystemPage.h"

#include "DesktopFileOpener.h"
#include "SerialControllerSetup.h"
#include "StackedWidgetSetup.h"
#include "UserManualFiles.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DialogPTZControllerSetting.h>
#include <DialogShowMessage.h>
#include <FileChooser.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <LayoutArea.h>
#include <OwnMediaFolder.h>
#include <PTZControllerHandler.h>
#include <PathToolTip.h>
#include <PlainText.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QNetworkReply>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// Shared by the time-out box and the NetworkFailed outcome, so both tell the operator the same. It
// is translated at each call and so follows a change of language.
QString networkWarning()
{
    return StackedWidgetSetup::tr("Update failed, please check your network connection and try again.");
}

// The locales of the language items, in item order (the item index is the
// value of Setting/Language).
const QStringList &languageLocales()
{
    // A new language belongs at the end: a number already stored would otherwise select another
    // language. connectSystemPageStatistics keeps a list of its own that must have the same order.
    static const QStringList locales{QStringLiteral("en_US"), QStringLiteral("zh_TW"),
                                     QStringLiteral("ko_KR")};
    return locales;
}

// The item text of a language: "ID_LANGUAGE" as that language's translation
// file gives it; the language's own name when there is no such file.
QString languageItemText(int index)
{
    // value() gives an empty string for an index outside the list, where at() would assert.
    const QString locale = languageLocales().value(index);
    // The working folder is searched before the program's folder, and the first file that yields a
    // text wins.
    QStringList folders{QDir::currentPath()};
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    for (const QString &folder : qAsConst(folders)) {
        const QFileInfo file(QDir(folder), Util::translationFileName(locale));
        // This translator is loaded but not installed, so reading the name of one language leaves
        // the language of the running program alone. Each folder gets a fresh one.
        QTranslator translator;
        if (file.isFile() && translator.load(file.absoluteFilePath())) {
            const QString text = translator.translate("", "ID_LANGUAGE");
            if (!text.isEmpty())
                return text;
        }
    }
    // Never a blank item: the language's own name, and a note of the missing file.
    const QString fallback = QLocale(locale).nativeLanguageName();
    appLog(3, QStringLiteral("StackedWidgetSetup ; no ID_LANGUAGE for [%1] in [%2], item shows [%3]")
                  .arg(locale, Util::translationFileName(locale), fallback));
    return fallback;
}

// initPage searches the combo's style sheet for exactly this text to see whether it was already
// appended, so both uses must share this one constant.
const QString DisabledComboLook = QStringLiteral(
    "QComboBox:disabled{color: #787878}            QComboBox::down-arrow             {                "
    "image: url(:/picture/Picture/arrow1_disabled.png);                margin-right:8px;            }");

} // namespace

// ======== The page and its set-up ========

SetupSystemPage::SetupSystemPage(QWidget *formPage, StackedWidgetSetup *owner,
                                 PTZControllerHandler *ptzController)
    : SetupPage(formPage, QStringLiteral("page_3"), owner), frame(owner),
      manualFiles(new UserManualFiles(this)), manualViewer(new DesktopFileOpener(this)),
      supportListDownload(new SupportListDownload(this))
{
    // These links are made once, here, and not at each start of a download or opening of a file:
    // repeated connecting would show one more box per attempt for the same result.
    connect(manualViewer, &DesktopFileOpener::finished, this, &SetupSystemPage::showManualOpenResult);
    connect(supportListDownload, &SupportListDownload::timedOut, this,
            &SetupSystemPage::showSupportListTimeout);
    connect(supportListDownload, &SupportListDownload::finished, this,
            &SetupSystemPage::showSupportListResult);
    // The base class has already moved the form's children into this page, so the names are looked
    // up here and not in formPage. The code below uses the pointers without a null check and
    // relies on each lookup giving a widget.
    FormChild formChildren(this, this, QString::fromLatin1(formOwner()) + QStringLiteral(" ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelVersion = formChildren.get<QLabel>("labelVersion");
    labelVersionNum = formChildren.get<QLabel>("labelVersionNum");
    labelLanguage = formChildren.get<QLabel>("labelLanguage");
    comboLanguageSelection = formChildren.get<QComboBox>("comboLanguageSelection");
    labelResolutionSetting = formChildren.get<QLabel>("labelResolutionSetting");
    comboResolution = formChildren.get<QComboBox>("comboResolution");
    labelPTZCntroller = formChildren.get<QLabel>("labelPTZCntroller");
    comboBoxPTZController = formChildren.get<QComboBox>("comboBoxPTZController");
    btnPTZController = formChildren.get<QPushButton>("btnPTZController");
    labelUserDataCollect = formChildren.get<QLabel>("labelUserDataCollect");
    comboUserDataCollect = formChildren.get<QComboBox>("comboUserDataCollect");
    labelPrivacyPolicy = formChildren.get<ClickableLabel>("labelPrivacyPolicy");
    labelSupportList = formChildren.get<QLabel>("labelSupportList");
    btnUpdateSupportList = formChildren.get<QPushButton>("btnUpdateSupportList");
    labelUserManual = formChildren.get<QLabel>("labelUserManual");
    btnUserManual = formChildren.get<QPushButton>("btnUserManual");
    labelSnapshotFolder = formChildren.get<QLabel>("labelSnapshotFolder");
    lineEditSnapshotFolder = formChildren.get<QLineEdit>("lineEditSnapshotFolder");
    toolButtonSnapshotFolder = formChildren.get<QToolButton>("toolButtonSnapshotFolder");
    // The whole path in the field's tool tip, in the program's tool-tip
    // colours (the page's dark sheets would give it dark letters on a dark
    // ground).
    lineEditSnapshotFolder->setStyleSheet(lineEditSnapshotFolder->styleSheet() + PathToolTip::toolTipRule());
    // Created only now because it is given comboBoxPTZController, which has no value before the
    // lookups above.
    controller = new SerialControllerSetup(ptzController, comboBoxPTZController, this);
    // The folder field is as wide as its path, in whatever font the language gives it.
    snapshotFolderMinimumWidth = lineEditSnapshotFolder->minimumWidth();
    // The form's minimum width is read before the first fit. Read later, it could be a width that
    // fitSnapshotFolderField had already raised, and the upper limit of twice that width would
    // grow with it.
    lineEditSnapshotFolder->installEventFilter(this);
    // Code that sets the folder text needs no fitting call of its own, because a changed text
    // arrives here.
    connect(lineEditSnapshotFolder, &QLineEdit::textChanged, this, &SetupSystemPage::fitSnapshotFolderField);
}

// Refits the folder field when its font or style changes, as the same path then needs another
// width. The event is passed on to the base class, so the field still handles it. Fitting changes
// the minimum width, the cursor and the tool tip, which raises neither of the two events again.
bool SetupSystemPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEditSnapshotFolder &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitSnapshotFolderField();
    return SetupPage::eventFilter(watched, event);
}

// Sets the field's minimum width to the width of its text plus what surrounds it, held between the
// form's width and twice that. With a form width of 200, a path needing 150 gives 200, one needing
// 310 gives 310 and one needing 520 gives 400.
void SetupSystemPage::fitSnapshotFolderField()
{
    QLineEdit *field = lineEditSnapshotFolder;
    const QString path = field->text();
    // What the field keeps around its text: border and padding of its style
    // sheet, text margins, and the line edit's own two pixels on each side,
    // the cursor and the glyphs' overhang.
    QStyleOptionFrame option;
    option.initFrom(field);
    // The 1000 is only a trial width that cancels out below. If the style leaves 980 of it for the
    // contents and there are no text margins, around is 1000 - 980 + 4 + 4 = 28, and a text 300
    // wide needs 328.
    option.rect = QRect(0, 0, 1000, qMax(field->height(), field->minimumHeight()));
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins textMargins = field->textMargins();
    const int around =
        option.rect.width() - contents.width() + textMargins.left() + textMargins.right() + 2 * 2 + 4;
    const int needed = field->fontMetrics().horizontalAdvance(path) + around;
    // Twice the form's width still leaves the row, with its button, inside the
    // page in either layout; a longer path must not widen the page past the
    // window. Such a path shows from its start, the whole of it in the tool tip.
    field->setMinimumWidth(qBound(snapshotFolderMinimumWidth, needed, 2 * snapshotFolderMinimumWidth));
    // setText() leaves the cursor at the end, which would scroll a long path to its last folders.
    field->setCursorPosition(0);
    field->setToolTip(plainToolTip(path));
}

SetupSystemPage::~SetupSystemPage() = default;

// May run while one of the dialogs is still in exec(). Deleting the privacy dialog ends its event
// loop, and the guard in showPrivacyPolicy is then null, so the dialog is not deleted a second
// time.
void SetupSystemPage::closeDialogs()
{
    delete privacyDialog.data();
    controller->closeDialog();
}

// The combo boxes are not in this list; their picks are reported through
// connectSystemPageStatistics.
QList<QAbstractButton *> SetupSystemPage::countedButtons() const
{
    return {btnUpdateSupportList, btnPTZController, btnUserManual, toolButtonSnapshotFolder};
}

// To be called once: the links are not made unique, so a second call would run each action twice
// per click.
void SetupSystemPage::connectActions()
{
    connect(labelPrivacyPolicy, &ClickableLabel::clicked, this, &SetupSystemPage::showPrivacyPolicy);
    connect(toolButtonSnapshotFolder, &QToolButton::clicked, this, &SetupSystemPage::setSnapshotFolder);
    connect(btnUpdateSupportList, &QPushButton::clicked, this, &SetupSystemPage::updataSupportList);
    // This goes to the frame's method, not to the page's own method of the same name.
    connect(btnPTZController, &QPushButton::clicked, frame, &StackedWidgetSetup::handlePTZControllerSetting);
    connect(btnUserManual, &QPushButton::clicked, this, &SetupSystemPage::handleShowUserManual);
}

// Sets the texts that stand outside the combo boxes; retranslateLists does the items, which exist
// only after initCombos.
void SetupSystemPage::retranslateTexts()
{
    labelVersion->setText(StackedWidgetSetup::tr("Version"));
    labelSnapshotFolder->setText(StackedWidgetSetup::tr("Snapshot Folder"));
    toolButtonSnapshotFolder->setText(QStringLiteral("..."));
    labelLanguage->setText(StackedWidgetSetup::tr("Language Selection"));
    labelSupportList->setText(StackedWidgetSetup::tr("Supported Camera Update"));
    btnUpdateSupportList->setText(StackedWidgetSetup::tr("Update"));
    labelResolutionSetting->setText(StackedWidgetSetup::tr("Adjust Resolution"));
    labelUserDataCollect->setText(StackedWidgetSetup::tr("Usage Data"));
    labelPrivacyPolicy->setText(StackedWidgetSetup::tr("Privacy Policy"));
    labelPTZCntroller->setText(StackedWidgetSetup::tr("Camera Controller"));
    btnPTZController->setText(StackedWidgetSetup::tr("Setting"));
    labelUserManual->setText(StackedWidgetSetup::tr("User Manual"));
    btnUserManual->setText(StackedWidgetSetup::tr("Read"));
}

// Renames the items in place. Clearing and refilling the lists would change the current index and
// so run changeUserDataCollect, as if a choice had been made. The language items are left out,
// since each is written in its own language.
void SetupSystemPage::retranslateLists()
{
    labelVersionNum->setText(Util::versionText());
    comboUserDataCollect->setItemText(dataCollectEnableIndex, StackedWidgetSetup::tr("Enable"));
    comboUserDataCollect->setItemText(dataCollectDisableIndex, StackedWidgetSetup::tr("Disable"));
    comboBoxPTZController->setItemText(0, StackedWidgetSetup::tr("Enable"));
    comboBoxPTZController->setItemText(1, StackedWidgetSetup::tr("Disable"));
}

// Fills each list and selects the stored choice before connecting its handler, so that showing a
// setting does not write it back. A second call would refill the lists with the handlers already
// connected and then connect them again.
void SetupSystemPage::initCombos()
{
    comboUserDataCollect->clear();
    comboUserDataCollect->addItem(StackedWidgetSetup::tr("Enable"));
    comboUserDataCollect->addItem(StackedWidgetSetup::tr("Disable"));
    dataCollectEnableIndex = 0;
    dataCollectDisableIndex = 1;
    // With a QStyledItemDelegate the rows of the opened list follow the item rules of the style
    // sheet. The combo is its parent and frees it.
    comboUserDataCollect->setItemDelegate(new QStyledItemDelegate(comboUserDataCollect));
    comboUserDataCollect->setCurrentIndex(
        GoogleAnalyticsManager::isUserDataCollectAgree() ? dataCollectEnableIndex : dataCollectDisableIndex);
    // currentIndexChanged also reports changes made by code, so anything that sets this combo
    // later without blocking its signals stores the consent too.
    connect(comboUserDataCollect, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SetupSystemPage::changeUserDataCollect);

    comboBoxPTZController->clear();
    comboBoxPTZController->addItem(StackedWidgetSetup::tr("Enable"));
    comboBoxPTZController->addItem(StackedWidgetSetup::tr("Disable"));
    comboBoxPTZController->setItemDelegate(new QStyledItemDelegate(comboBoxPTZController));
    // The item order is the reverse of the stored number: 1 is item 0 (Enable), 0 is item 1
    // (Disable), and a missing entry reads as 0, so Disable. The group and key written out here
    // must name the same entry that changePTZController writes.
    comboBoxPTZController->setCurrentIndex(
        Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), 0) != 0 ? 0 : 1);
    // activated reports the operator's picks and not setCurrentIndex(). It also comes when the
    // current item is picked again, which then writes the setting and calls openPTZController once
    // more.
    connect(comboBoxPTZController, QOverload<int>::of(&QComboBox::activated), this,
            &SetupSystemPage::changePTZController);
}

// Fills the language and layout lists before connecting them: adding the first item moves the
// index from -1 to 0, which changeLanguage would otherwise store as a choice of English. The
// stored language is selected separately, by showLanguage.
void SetupSystemPage::initLanguageCombos()
{
    labelSnapshotFolder->setStyleSheet(QStringLiteral("color: #FFFFFF"));
    labelLanguage->setStyleSheet(QStringLiteral("color: #FFFFFF"));
    comboLanguageSelection->clear();
    for (int i = 0; i < languageLocales().size(); ++i)
        comboLanguageSelection->addItem(languageItemText(i));
    comboResolution->clear();
    comboResolution->addItem(QStringLiteral("1920 x 1080"));
    comboResolution->addItem(QStringLiteral("1280 x 720"));
    // Any layout height other than 1080 is shown as 1280 x 720.
    comboResolution->setCurrentIndex(appResolution == 1080 ? 0 : 1);
    connect(comboLanguageSelection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SetupSystemPage::changeLanguage);
    connect(comboResolution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SetupSystemPage::changeAppResolution);
    connectSystemPageStatistics();
    for (QWidget *widget : std::initializer_list<QWidget *>{labelSnapshotFolder, labelLanguage})
        util.setLanguageFont(widget, 12);
}

// Collects by type at any depth, so a label, combo box, button or line edit added to the form is
// included without a change here. QAbstractButton covers both push buttons and tool buttons.
QList<QWidget *> SetupSystemPage::fontWidgets() const
{
    QList<QWidget *> widgets;
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QComboBox *>(widget) ||
            qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget))
            widgets << widget;
    }
    return widgets;
}

// Sets the enabled state in both directions, so it can be called again when another account logs
// in. Disabling is only the visible half for the four adminOnly widgets: their actions ask
// allowAdminOnly again.
void SetupSystemPage::initPage(bool admin)
{
    // 1.
    labelVersionNum->setText(Util::versionText());
    // 3. An ordinary user changes neither the layout, the serial controller,
    // the model list nor the consent.
    const std::initializer_list<QWidget *> adminOnly{comboResolution, comboBoxPTZController, btnPTZController,
                                                     btnUpdateSupportList};
    if (!admin) {
        // Without this check each call for an ordinary user would make the style sheet longer by
        // one more copy.
        if (!comboUserDataCollect->styleSheet().contains(DisabledComboLook))
            comboUserDataCollect->setStyleSheet(comboUserDataCollect->styleSheet() + DisabledComboLook);
        comboUserDataCollect->setEnabled(false);
    } else {
        comboUserDataCollect->setEnabled(true);
    }
    for (QWidget *widget : adminOnly)
        widget->setEnabled(admin);
    labelPrivacyPolicy->setCursor(Qt::PointingHandCursor);
}

// Shows a stored language without choosing it: unblocked, the change would reach changeLanguage,
// which writes the setting and loads the language again. Zero and negative numbers show item 0, 2
// shows Korean, and a number past the last item leaves none selected.
void SetupSystemPage::showLanguage(int language)
{
    const QSignalBlocker block(comboLanguageSelection);
    comboLanguageSelection->setCurrentIndex(language < 1 ? 0 : language);
}

// Only shows the path, and the field refits itself through textChanged. No account request is
// sent, unlike in setSnapshotFolder.
void SetupSystemPage::setSnapshotFolderText(const QString &text)
{
    lineEditSnapshotFolder->setText(text);
}

QString SetupSystemPage::snapshotFolderText() const
{
    return lineEditSnapshotFolder->text();
}

// ======== Language, layout size, usage data ========

void SetupSystemPage::connectSystemPageStatistics()
{
    UserManualFiles::ensureResources();
    // The locale name is sent because the item text is written in the item's own language. The
    // statistics use activated, so that filling the lists or putting a choice back by code is not
    // counted as a pick.
    connect(comboLanguageSelection, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        static const QStringList locales{QStringLiteral("en_US"), QStringLiteral("zh_TW"),
                                         QStringLiteral("ko_KR")};
        if (index >= 0 && index < locales.size())
            sendSystemPick(QStringLiteral("Language"), locales.at(index));
    });
    // The item text can be sent as it is, since the sizes are not translated.
    connect(comboResolution, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0)
            sendSystemPick(QStringLiteral("Resolution"), comboResolution->itemText(index));
    });
    // Fixed English words are sent, as the item texts change with the language.
    connect(comboUserDataCollect, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0)
            sendSystemPick(QStringLiteral("UserDataCollect"), index == dataCollectEnableIndex
                                                                  ? QStringLiteral("Enable")
                                                                  : QStringLiteral("Disable"));
    });
    // Picking item 0 sends the name SetupSystemPTZControllerPick with the Status
    // PTZController_Enable.
    connect(comboBoxPTZController, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (index >= 0)
            sendSystemPick(QStringLiteral("PTZControllerPick"),
                           QStringLiteral("PTZController_") +
                               (index == 0 ? QStringLiteral("Enable") : QStringLiteral("Disable")));
    });
}

void SetupSystemPage::sendSystemPick(const QString &suffix, const QString &status)
{
    if (!gaManager)
        return;
    gaManager->sendButtonClicked(QStringLiteral("SetupSystem") + suffix,
                                 gaManager->appendStringParam(QString(), QStringLiteral("Status"), status));
}

// Asks the frame for the account at the moment of the action instead of relying on what initPage
// was told earlier. A refusal is logged but not shown to the operator, and a caller whose combo
// box has already moved must set it back itself.
bool SetupSystemPage::allowAdminOnly(const char *method)
{
    if (isAdminAccount(frame->getCurrentAccount()))
        return true;
    appLog(
        3,
        QStringLiteral("[StackedWidgetSetup::%1] refused: not an administrator").arg(QLatin1String(method)));
    return false;
}

// A cleared combo box reports index -1, which must not be stored as a language. The setting is
// written first because loadLanguage() is given no index.
void SetupSystemPage::changeLanguage(int index)
{
    if (index < 0)
        return;
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), index);
    // The language-change events then retranslate every window, this one included.
    util.loadLanguage();
}

// Checks in turn that the choice is new, that the account may make it, that the layout fits the
// screen and that the operator agrees. Each refusal puts the combo back, and appResolution and the
// setting stay untouched until all four have passed.
void SetupSystemPage::changeAppResolution(int index)
{
    const int current = appResolution == 1080 ? 0 : 1;
    if (index < 0 || index == current)
        return;
    if (!allowAdminOnly("changeAppResolution")) {
        const QSignalBlocker block(comboResolution);
        comboResolution->setCurrentIndex(current);
        return;
    }
    // A layout larger than the screen would put the main page's controls off
    // it after the next log-in: refused, and the smaller layout kept.
    const int chosen = index == 1 ? 720 : 1080;
    const QSize available = LayoutArea::availableFor(comboResolution);
    // When the screen area is unknown, the choice is not refused for its size.
    if (available.isValid() && !LayoutArea::fits(chosen, available)) {
        const QSize needed = LayoutArea::mainWindowAt1080();
        appLog(4, QStringLiteral("[StackedWidgetSetup::changeAppResolution] %1 refused: screen area %2x%3, "
                                 "needs %4x%5")
                      .arg(chosen)
                      .arg(available.width())
                      .arg(available.height())
                      .arg(needed.width())
                      .arg(needed.height()));
        {
            // The combo is back on the old choice before the message opens, and the inner block
            // ends the signal blocking before then too.
            const QSignalBlocker block(comboResolution);
            comboResolution->setCurrentIndex(current);
        }
        WidgetUtil::showMessage(
            StackedWidgetSetup::tr("Adjust Resolution"),
            StackedWidgetSetup::tr("The 1920 x 1080 layout needs a screen area of at least %1 x %2; this "
                                   "screen offers %3 x %4. The 1280 x 720 layout is kept.")
                .arg(needed.width())
                .arg(needed.height())
                .arg(available.width())
                .arg(available.height()),
            nullptr);
        return;
    }
    if (!WidgetUtil::askYesNo(
            StackedWidgetSetup::tr("Adjust Resolution"),
            StackedWidgetSetup::tr("Are you sure you want to adjust the resolution and reboot the software?"),
            nullptr)) {
        // Emits again with the current choice, which the first check ignores.
        comboResolution->setCurrentIndex(current);
        return;
    }
    // The value is in place and stored before the signal goes out, so a receiver already finds the
    // new layout. The restart that the question announces is not done here.
    appResolution = chosen;
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), appResolution);
    emit appResolutionChanged();
}

// Without a statistics manager there is nothing to hold the consent, so the choice is not stored.
void SetupSystemPage::changeUserDataCollect(int index)
{
    if (index < 0 || !gaManager)
        return;
    gaManager->setUserDataCollectAgree(index == dataCollectEnableIndex ? 1 : 0);
}

// ======== The serial camera controller ========

void SetupSystemPage::changePTZController(int index)
{
    // The list has two items, so a higher index is logged as an error, while a negative one just
    // means that nothing is selected.
    if (index > 1) {
        appLog(3, QStringLiteral("Error PTZController index = [%1]").arg(index));
        return;
    }
    if (index < 0)
        return;
    if (!allowAdminOnly("changePTZController")) {
        const QSignalBlocker block(comboBoxPTZController);
        // The combo already shows the refused pick when activated arrives, so the old state has to
        // come from the setting.
        comboBoxPTZController->setCurrentIndex(Util::readSettingInt(PTZControllerHandler::settingsGroup(),
                                                                    PTZControllerHandler::enableKey(), 0) != 0
                                                   ? 0
                                                   : 1);
        return;
    }
    const int enable = index == 0 ? 1 : 0;
    // Written before the frame is called, because openPTZController() is not told the new state.
    Util::writeSettingInt(PTZControllerHandler::settingsGroup(), PTZControllerHandler::enableKey(), enable);
    appLog(4, QStringLiteral("Change PTZController To [%1]").arg(enable));
    frame->openPTZController();
}

void SetupSystemPage::handlePTZControllerSetting()
{
    if (!allowAdminOnly("handlePTZControllerSetting"))
        return;
    controller->runSettingDialog();
}

// ======== Snapshot folder, privacy page ========

void SetupSystemPage::setSnapshotFolder()
{
    // 1.
    PTZAccount account = frame->getCurrentAccount();
    // 2.
    QString start = lineEditSnapshotFolder->text();
    // The folder dialog starts at the path in the field if that is an existing folder, otherwise
    // at the default folder, which is created if need be. Failing to create it is only logged, and
    // the dialog opens all the same.
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        start = PTZAccount::defaultSnapshotFolder();
        QString refusal;
        if (!OwnMediaFolder::make(start, &refusal))
            appLog(3, QStringLiteral("[StackedWidgetSetup::setSnapshotFolder] cannot create [%1]: %2")
                          .arg(start, refusal));
    }
    // 3.
    const QPointer<SetupSystemPage> self(this);
    // The dialog runs its own event loop, in which the page may be destroyed, so self is tested
    // before any member is used. An empty result means that the operator cancelled.
    const QString folder = FileChooser::existingFolder(frame, StackedWidgetSetup::tr("Snapshot Folder"), start);
    if (!self || folder.isEmpty())
        return;
    // 4.
    lineEditSnapshotFolder->setText(folder);
    // The request carries the whole account as it was read before the dialog, with just the folder
    // replaced.
    account.snapshotFolder = folder;
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::AccountEdit;
    request.subMsgType = EditModify;
    // Points to a local variable, so the receiver must be connected directly and use the data
    // before emit returns. A queued link would read it after this method has ended.
    request.data = &account;
    emit requestDataChange(request);
}

QUrl SetupSystemPage::privacyPolicyUrl(const QString &localeName)
{
    UserManualFiles::ensureResources();
    const QString translated = QStringLiteral(":/resource/EULA_Privacy_Policy_%1.html").arg(localeName);
    // The same resource has two spellings: QFile wants ":/resource/..." and the web view
    // "qrc:/resource/...". For zh_TW the file EULA_Privacy_Policy_zh_TW.html is tried, and the
    // page without a suffix is used if that does not exist.
    if (!localeName.isEmpty() && QFile::exists(translated))
        return QUrl(QStringLiteral("qrc") + translated);
    return QUrl(QStringLiteral("qrc:/resource/EULA_Privacy_Policy.html"));
}

void SetupSystemPage::showPrivacyPolicy()
{
    UserManualFiles::ensureResources();
    // On the heap: the frame's destructor deletes a dialog that still runs.
    auto *dialog = new QDialog(frame);
    // Named as the page's link that opens it, in the operator's language.
    WindowTitle::set(dialog, StackedWidgetSetup::tr("Privacy Policy"));
    // CustomizeWindowHint switches off the default title-bar buttons, so only the hints named here
    // remain: a title and a close button.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                           Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new QWebEngineView(dialog);
    layout->addWidget(view);
    // The page has the focus and keeps the keys it is given: Escape closes the
    // window before the page sees it, as in every other dialog.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
    // The window context makes Escape work while the focus is inside the web view, a child of the
    // dialog.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, dialog, &QDialog::reject);
    view->load(privacyPolicyUrl(Util::languageLocale().name()));
    dialog->resize(int(900 * Util::getAppScale()), int(700 * Util::getAppScale()));
    // Lets closeDialogs reach the dialog while exec() runs.
    privacyDialog = dialog;
    const QPointer<QDialog> guard(dialog);
    dialog->exec();
    // If the dialog was deleted during exec(), the guard is null and this does nothing. No member
    // is used after exec(), since the page may be gone as well.
    delete guard.data();
}

// ======== Supported-model list ========

void SetupSystemPage::updataSupportList()
{
    if (!allowAdminOnly("updataSupportList"))
        return;
    // Only refused when no download server is set: nothing was sent, so the
    // network is not the cause.
    if (!supportListDownload->start())
        WidgetUtil::showMessage(StackedWidgetSetup::tr("Warning"),
                                StackedWidgetSetup::tr("No download server is set. While Vantiro is not "
                                                       "running, enter its address as DownloadUrl in the "
                                                       "[Server] section of %1.")
                                    .arg(Util::getSystemSettingPath()),
                                nullptr);
}

// Hands the reply on; the operator's message comes from showSupportListResult once the download
// emits finished.
void SetupSystemPage::downloadSupportListFinished(QNetworkReply *reply)
{
    supportListDownload->handleFinished(reply);
}

// The box is shown without waiting for an answer, so the signal's sender is not held up. No
// pointer to it is kept; it deletes itself when closed.
void SetupSystemPage::showSupportListTimeout()
{
    auto *box = new DialogShowMessage(frame);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextMode(true);
    box->setMessage(StackedWidgetSetup::tr("Warning"), networkWarning());
    box->setModal(false);
    box->show();
}

// detail is used for NotWritten alone and missing for Incomplete alone. There is no default case,
// so a new outcome needs its own case here or the box would open without a text.
void SetupSystemPage::showSupportListResult(SupportListDownload::Outcome outcome, const QString &detail,
                                            const QStringList &missing)
{
    QString title = StackedWidgetSetup::tr("Warning");
    QString text;
    const QString parseFailed = StackedWidgetSetup::tr("Failed to parse supported camera list.");
    switch (outcome) {
    case SupportListDownload::Replaced:
        title = StackedWidgetSetup::tr("Update");
        text = StackedWidgetSetup::tr("Update successfully.");
        break;
    case SupportListDownload::Oversized:
        text = parseFailed;
        break;
    case SupportListDownload::NetworkFailed:
        text = networkWarning();
        break;
    case SupportListDownload::NotWritten:
        text = detail;
        break;
    case SupportListDownload::Incomplete:
        text = parseFailed + QStringLiteral("\n\n");
        // Adds one line per model family: for a family X the untranslated line reads "Failed to
        // parse  X Model!".
        for (const QString &family : missing)
            text += StackedWidgetSetup::tr("Failed to parse ") + QStringLiteral(" %1 ").arg(family) +
                    StackedWidgetSetup::tr("Model!") + QStringLiteral("\n");
        break;
    }
    // 7.
    const QPointer<SetupSystemPage> self(this);
    // The page can be destroyed while this message is open, hence the test of self before the
    // frame is used.
    WidgetUtil::showMessage(title, text, nullptr);
    if (!self || outcome != SupportListDownload::Replaced)
        return;
    // 8. Devices of newly supported models are asked again.
    frame->updateAmendDeviceTable(0);
    // The loop runs over a copy, so a change to the frame's list while requests are being sent
    // does not disturb it.
    const DeviceList copy = frame->getDeviceList();
    CgiUtil *cgiUtil = frame->cgi();
    for (const PTZDevice &device : copy) {
        if (device.status == 1 && !device.isAuthSuccess() && cgiUtil)
            cgiUtil->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    }
}

void SetupSystemPage::handleShowUserManual()
{
    static const QString method = QStringLiteral("StackedWidgetSetup::handleShowUserManual");
    // 1. A newer manual is fetched for the next time.
    manualFiles->downloadLastUserManual();
    // 2.
    const QString path = manualFiles->getUserManualPath();
    // 3.
    // (The outcome comes back to showManualOpenResult.)
    if (QFileInfo::exists(path)) {
        manualViewer->open(path);
        return;
    }
    // 4. Without a service server no manual could have been fetched: say so.
    if (UserManualFiles::userManualUrl().isEmpty()) {
        WidgetUtil::showMessage(
            StackedWidgetSetup::tr("Error"),
            StackedWidgetSetup::tr("The user manual is missing and no service server is set "
                                   "to fetch it. While Vantiro is not running, enter its "
                                   "address as ServiceUrl in the [Server] section of %1.")
                .arg(Util::getSystemSettingPath()),
            nullptr);
        return;
    }
    // Reached when a service address is set but no manual is there yet. The download started above
    // may still bring it, so a later click can succeed.
    WidgetUtil::showMessage(StackedWidgetSetup::tr("Error"), StackedWidgetSetup::tr("File is not existed."),
                            nullptr);
}

void SetupSystemPage::showManualOpenResult(const QString &path, bool opened, const QString &detail)
{
    // Named after the click handler and not after this method, so the log ties the result to the
    // action that asked for it.
    static const QString method = QStringLiteral("StackedWidgetSetup::handleShowUserManual");
    if (opened) {
        appLog(4, QStringLiteral("[%1] Successed to open user Manual file path=[%2]").arg(method, path));
        return;
    }
    // The desktop lacks a PDF viewer: the operator's to mend, so a warning and
    // a box that says where the manual is, not an error of the program.
    appLog(3,
           QStringLiteral("[%1] Failed to open user Manual file path=[%2] ; %3").arg(method, path, detail));
    auto *box = new DialogShowMessage(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextMode(true);
    box->setMessage(
        StackedWidgetSetup::tr("Error"),
        StackedWidgetSetup::tr("No program to open PDF files was found. The user manual is here:\n%1")
            .arg(QDir::toNativeSeparators(path)));
    // Done after setMessage, because the length of the path decides how much room the text needs.
    box->fitToMessage();
    // open() returns at once, unlike exec(), so nothing here has to survive a nested event loop.
    box->open();
}
