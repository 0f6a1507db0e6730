#pragma once

// The main page's way out: the log-out step started, the window close that the
// log-out label caused, the log-out announced, and the teardown after which
// nothing reaches the page. No widgets.
class MainPageExitState
{
public:
    // The log-out step ran; it stays set for the page's life.
    void startLogout() { logoutStarted = true; }
    bool isLogoutStarted() const { return logoutStarted; }

    // The log-out label: the window close that follows is the log-out's own.
    void logoutByLabel() { closeByLogout = true; }
    bool isClosingByLogout() const { return closeByLogout; }
    // A window close: true when it is announced as the program's close; false
    // for the one close the log-out label caused, which it clears.
    bool takeCloseAnnouncement();

    // The log-out was announced (the label announces it on every click).
    void noteLogoutAnnounced() { logoutAnnounced = true; }
    // At teardown: true when the log-out was not announced yet; from then on it is.
    bool takeFinalLogoutAnnouncement();

    // The page is being dismantled: nothing reaches it any more.
    void startTearDown() { tearingDown = true; }
    bool isTearingDown() const { return tearingDown; }
    // Nothing new starts once the log-out step ran or the teardown began.
    bool isStopped() const { return logoutStarted || tearingDown; }

private:
    bool logoutStarted = false;
    bool closeByLogout = false;
    bool logoutAnnounced = false;
    bool tearingDown = false;
};
