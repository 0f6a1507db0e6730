/*
 * Two one-shot exit flags: each method returns the flag's old state and changes it, so order
 * matters.
 */
#include "MainPageExitState.h"

bool MainPageExitState::takeCloseAnnouncement()
{
    if (closeByLogout) {
        closeByLogout = false;
        return false;
    }
    return true;
}

bool MainPageExitState::takeFinalLogoutAnnouncement()
{
    if (logoutAnnounced)
        return false;
    logoutAnnounced = true;
    return true;
}
