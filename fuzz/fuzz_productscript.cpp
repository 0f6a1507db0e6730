// Fuzz target: the product script "update/product.sh" of a manually chosen
// firmware file, read by ManualFirmwareCheck::readProductModel, and the family
// its model names (familyOfModel). Checks against a plain reading of the same
// rule (the first 64 KiB as UTF-8, lines split at CR, LF or CR LF, the first
// line holding "ECHO" in any case, upper-cased, its last part between '"' and
// ' ' characters): the same model; a model is upper case without '"' or ' ';
// the family is one of the seven or "none".
#include "CoreUtil.h"
#include "ManualFirmwareCheck.h"
#include "ModelFamilies.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString plainReading(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes.left(int(ManualFirmwareCheck::ProductScriptReadLimit)));
    int start = 0;
    while (start <= text.size()) {
        int end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString upper = text.mid(start, end - start).toUpper();
        if (upper.contains(QLatin1String("ECHO"))) {
            // The last run of characters other than '"' and ' '.
            int partEnd = upper.size();
            while (partEnd > 0 &&
                   (upper.at(partEnd - 1) == QLatin1Char('"') || upper.at(partEnd - 1) == QLatin1Char(' ')))
                --partEnd;
            int partStart = partEnd;
            while (partStart > 0 && upper.at(partStart - 1) != QLatin1Char('"') &&
                   upper.at(partStart - 1) != QLatin1Char(' '))
                --partStart;
            return upper.mid(partStart, partEnd - partStart);
        }
        // CR LF is one line end; an empty line between ends holds no "ECHO".
        start = end + 1;
    }
    return QString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString script = folder.filePath(QStringLiteral("product.sh"));
    static std::vector<QString> keys;
    if (keys.empty())
        CoreUtil::getUpperCaseFamilyNames(keys);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(script);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }
    const QString model = ManualFirmwareCheck::readProductModel(script);
    check(model == plainReading(bytes));
    check(model == model.toUpper());
    check(!model.contains(QLatin1Char('"')) && !model.contains(QLatin1Char(' ')));
    const int family = ManualFirmwareCheck::familyOfModel(model, keys);
    check(family >= 0 && family <= ModelFamilies::NoFamily);
    if (model.isEmpty())
        check(family == ModelFamilies::NoFamily);
    return 0;
}
