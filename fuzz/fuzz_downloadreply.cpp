// Fuzz target: the download server's replies as the system page takes them.
// Input: one byte choosing the reply (even: the body of the supported-model
// list, odd: the Content-Disposition header of a user manual), then its bytes.
// Model list: CoreUtil::checkSupportModelList on the body saved to a file of its
// own (the settings reader caches by path); complete exactly when no platform
// code is missing, and the missing codes are known codes in family order,
// each once. Manual: DownloadServerReply::userManualFileName gives "" or a
// plain "*.pdf" base name that stays inside the manual folder.
#include "CoreUtil.h"
#include "DownloadServerReply.h"
#include "ModelFamilies.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkModelList(const QString &folder, const char *body, int size)
{
    QTemporaryFile file(folder + QStringLiteral("/SupportModelList-XXXXXX.cfg"));
    check(file.open());
    check(file.write(body, size) == size);
    file.close();
    QStringList missing;
    const bool complete = CoreUtil::checkSupportModelList(file.fileName(), &missing);
    check(complete == missing.isEmpty());
    int last = -1;
    for (const QString &code : missing) {
        int index = -1;
        for (const ModelFamilies::Family &family : ModelFamilies::families) {
            if (code == QLatin1String(family.platformCode))
                index = family.index;
        }
        check(index > last);
        last = index;
    }
}

void checkManualName(const QString &folder, const QByteArray &disposition)
{
    const QString name = DownloadServerReply::userManualFileName(disposition);
    if (name.isEmpty())
        return;
    check(name.endsWith(QLatin1String(".pdf")) && name.size() > 4);
    check(!name.startsWith(QLatin1Char('.')));
    for (const QChar c : name) {
        const ushort u = c.unicode();
        check((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
              u == '_' || u == '-');
    }
    const QFileInfo target(QDir(folder).filePath(name));
    check(target.absolutePath() == QDir(folder).absolutePath());
    // The name comes from the header (whose stray quotes are dropped), never
    // from elsewhere.
    check(QString::fromLatin1(disposition).remove(QLatin1Char('"')).contains(name));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (size < 1)
        return 0;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const int bodySize = int(size - 1);
    if (data[0] & 1)
        checkManualName(folder.path(), QByteArray(body, bodySize));
    else
        checkModelList(folder.path(), body, bodySize);
    return 0;
}
