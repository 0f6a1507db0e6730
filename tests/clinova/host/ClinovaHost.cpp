/*
 * Opens the library with dlopen and fills a table of typed function pointers with dlsym, gathering
 * the names that are not found into one error text. A single instance per process holds the handle
 * and the table, and nothing here calls dlclose. Callers run open first and then go through api.
 */
#include "ClinovaHost.h"
#include "TreePaths.h"

#include <QFile>

#include <dlfcn.h>

namespace {
// Fn is deduced from the slot, so the cast takes whatever type the field has. Nothing checks it
// against the library's real signature: each name must be paired with the field of its own type.
template<typename Fn> bool resolve(void *handle, const char *name, Fn &slot, QStringList &missing)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot)
        missing << QString::fromLatin1(name);
    return slot != nullptr;
}
} // namespace

ClinovaHost &ClinovaHost::instance()
{
    static ClinovaHost host;
    return host;
}

QString ClinovaHost::libraryPath()
{
    return CLINOVA_LIBRARY_PATH;
}

QStringList ClinovaHost::requiredExports()
{
    // The same names as in the resolve calls of open; an export added to one list belongs in the
    // other as well.
    return {QStringLiteral("loadClinova"),
            QStringLiteral("releaseClinova"),
            QStringLiteral("isLoadedClinova"),
            QStringLiteral("getNoticeSignalObject"),
            QStringLiteral("resetMedicalScribora"),
            QStringLiteral("loadLanguageFromIni"),
            QStringLiteral("execBedBindingDialog"),
            QStringLiteral("getMedicalBindStateText"),
            QStringLiteral("getMedicalBindStateTextList"),
            QStringLiteral("isBindMedicalDevice"),
            QStringLiteral("isNeedNoticeMedicalDeviceOffline"),
            QStringLiteral("getMedicalRecordText"),
            QStringLiteral("getCameraViewMedicalRecordText"),
            QStringLiteral("getCurrentLanguageMedicalClient"),
            QStringLiteral("syncMedicalDataByDidList"),
            QStringLiteral("updateMedicalCGIData")};
}

bool ClinovaHost::isMapped()
{
    // Linux lists the mapped files of the process here. Any path containing "libclinova" counts,
    // however it was loaded, and a list that cannot be read gives false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly | QIODevice::Text) && maps.readAll().contains("libclinova");
}

bool ClinovaHost::open()
{
    if (handle)
        return true;
    // RTLD_NOW binds all undefined functions at once, so a missing one fails here and not at its
    // first call. RTLD_LOCAL keeps the library's symbols from being used to resolve libraries
    // loaded later.
    handle = dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read straight after the failure, as dlerror reports only the latest error and clears it.
        lastError = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // The calls go on after a failure, so the error names every missing export, as in "unresolved:
    // loadClinova, releaseClinova".
    QStringList missing;
    resolve(handle, "loadClinova", exports.loadClinova, missing);
    resolve(handle, "releaseClinova", exports.releaseClinova, missing);
    resolve(handle, "isLoadedClinova", exports.isLoadedClinova, missing);
    resolve(handle, "getNoticeSignalObject", exports.getNoticeSignalObject, missing);
    resolve(handle, "resetMedicalScribora", exports.resetMedicalScribora, missing);
    resolve(handle, "loadLanguageFromIni", exports.loadLanguageFromIni, missing);
    resolve(handle, "execBedBindingDialog", exports.execBedBindingDialog, missing);
    resolve(handle, "getMedicalBindStateText", exports.getMedicalBindStateText, missing);
    resolve(handle, "getMedicalBindStateTextList", exports.getMedicalBindStateTextList, missing);
    resolve(handle, "isBindMedicalDevice", exports.isBindMedicalDevice, missing);
    resolve(handle, "isNeedNoticeMedicalDeviceOffline", exports.isNeedNoticeMedicalDeviceOffline, missing);
    resolve(handle, "getMedicalRecordText", exports.getMedicalRecordText, missing);
    resolve(handle, "getCameraViewMedicalRecordText", exports.getCameraViewMedicalRecordText, missing);
    resolve(handle, "getCurrentLanguageMedicalClient", exports.getCurrentLanguageMedicalClient, missing);
    resolve(handle, "syncMedicalDataByDidList", exports.syncMedicalDataByDidList, missing);
    resolve(handle, "updateMedicalCGIData", exports.updateMedicalCGIData, missing);
    if (!missing.isEmpty()) {
        lastError = QStringLiteral("unresolved: ") + missing.join(QStringLiteral(", "));
        return false;
    }
    return true;
}

void *ClinovaHost::symbol(const char *name) const
{
    // Before the library is opened this gives null as well, the same as for an unknown name.
    return handle ? dlsym(handle, name) : nullptr;
}
