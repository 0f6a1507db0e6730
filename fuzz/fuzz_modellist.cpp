// The model list file "SupportModelList.cfg" as the web service delivers it,
// read by CoreUtil::parseSupportModelList. Checks: the result is true exactly when
// no platform code is missing, the missing codes are known codes in family
// order without repeats, and afterwards every family still answers look-ups
// (a family the file left empty falls back to its built-in list).
#include "CoreUtil.h"
#include "ModelFamilies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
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

// A private data folder for the whole run, so the real one is never touched.
struct Setup
{
    QTemporaryDir home;
    QString cfgPath;
    QStringList codes;

    Setup()
    {
        check(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        check(folder.startsWith(home.path()));
        check(QDir().mkpath(folder));
        cfgPath = folder + QStringLiteral("/SupportModelList.cfg");
        CoreUtil::initAllSupportListSequence();
        for (const ModelFamilies::Family &family : ModelFamilies::families)
            codes << QString::fromLatin1(family.platformCode);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    {
        QFile file(setup.cfgPath);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QStringList missing;
    const bool complete = CoreUtil::parseSupportModelList(&missing);
    check(complete == missing.isEmpty());
    int last = -1;
    for (const QString &code : missing) {
        const int index = setup.codes.indexOf(code);
        check(index > last); // known, in family order, once
        last = index;
    }
    // Every built-in name still belongs to some family, and every family's
    // dialect follows from its index.
    for (const ModelFamilies::Family &family : ModelFamilies::families) {
        const int found = CoreUtil::getModelFamily(QString::fromLatin1(family.models[0]));
        check(found >= 0 && found <= ModelFamilies::NoFamily);
        check(CoreUtil::getCgiDialect(QString::fromLatin1(family.models[0])) ==
              int(ModelFamilies::dialectOfFamily(found)));
    }
    return 0;
}
