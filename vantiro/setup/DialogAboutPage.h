#pragma once

#include <LayoutUtil.h>
#include <Util.h>

#include <QDialog>
#include <QRect>
#include <QtGlobal>

class QEvent;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTextBrowser;
class QVBoxLayout;

// The modal "About" window: title, the legal notices and terms of use as a
// scrolling rich-text document stored in the form, a link to the maker's web
// site and the rights notice. Links open in the system's browser through
// QDesktopServices. The main page creates it with itself as parent, runs it
// with exec() and deletes it; it has no actions of its own. GUI thread only.
class DialogAboutPage : public QDialog
{
    Q_OBJECT

public:
    // The two headings that the document shows bold, each a paragraph of its
    // own; looked for as the operator's language words them.
    static constexpr const char *TermsHeading = QT_TRANSLATE_NOOP("DialogAboutPage", "Terms & Conditions");
    static constexpr const char *ChangesHeading =
        QT_TRANSLATE_NOOP("DialogAboutPage", "Changes to This Terms and Conditions");

    explicit DialogAboutPage(QWidget *parent = nullptr);
    ~DialogAboutPage() override;

    // For checks: dialogs made in this process, and the scale helper whose
    // font scale the screen-change slot compares.
    static int createdCount();
    Util &utilForChecks() { return util; }

public slots:
    // From the screen's geometryChanged (the opener connects it): the fonts
    // again when the font scale changed.
    void systemResolutionChange(QRect geometry);
    // The link in the size of a screen of this many dots per inch.
    void systemDPIChange(double dpi);

protected:
    // After a language change the form has put its document back in the new
    // language: it is formatted again.
    bool event(QEvent *event) override;

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void formatDocument();
    // Drops the blank lines before the document's first line and that line's top margin.
    void startAtFirstLine();
    void applyScrollStyles();

    Util util;
    LayoutUtil layoutUtil;

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitle = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *widget = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QTextBrowser *textBrowser = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *labelBraxelDotCom = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *labelBraxelRight = nullptr;
};
