/*
 * Defines the counter all TemplateUtil types share, atomic because their mutexes differ.
 */
#include "TemplateUtil.h"

std::atomic<int> instObjCnt{0};
