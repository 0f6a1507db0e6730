// A header's inline code is read where a unit includes it.
// clang-format off: the layout is part of the cases.
#pragma once

#include <QFile>

inline bool keptInline(const QString &path)
{
    return QFile(path).remove(); // expect: QFile::remove in keptInline
}
