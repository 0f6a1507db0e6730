/*
 * Defines the process-wide values with their start states: inactive, 1080, no screen.
 */
#include "AppGlobals.h"

std::atomic<bool> mainPageActive{false};
int appResolution = 1080;
QPointer<QScreen> appCurrentScreen;
