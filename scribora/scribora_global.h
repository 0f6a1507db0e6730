/*
 * Marks classes exported while building the library, imported when using it.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(SCRIBORA_LIBRARY)
#define SCRIBORA_EXPORT Q_DECL_EXPORT
#else
#define SCRIBORA_EXPORT Q_DECL_IMPORT
#endif
