#pragma once

#include <QtCore/qglobal.h>

// Marks what leaves libclinova.so: the C-linkage functions of ClinovaExports.h
// and the class Clinova. Everything else in the library is hidden.
#if defined(CLINOVA_LIBRARY)
#define CLINOVA_EXPORT Q_DECL_EXPORT
#else
#define CLINOVA_EXPORT Q_DECL_IMPORT
#endif
