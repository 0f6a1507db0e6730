#pragma once

#include <ClinovaExports.h>

#include <QString>
#include <QStringList>

// Loads libclinova.so the way an outside host does: dlopen with RTLD_NOW |
// RTLD_LOCAL and dlsym of every export, never linking it. One per process: the
// library stays loaded to the end, as Qt keeps pointers into it (meta types,
// resources, the installed translator).
class ClinovaHost
{
public:
    // The exports, resolved by name.
    struct Exports
    {
        ClinovaLoadFn loadClinova = nullptr;
        ClinovaReleaseFn releaseClinova = nullptr;
        ClinovaIsLoadedFn isLoadedClinova = nullptr;
        ClinovaNoticeObjectFn getNoticeSignalObject = nullptr;
        ClinovaResetScriboraFn resetMedicalScribora = nullptr;
        ClinovaLoadLanguageFn loadLanguageFromIni = nullptr;
        ClinovaExecBedBindingDialogFn execBedBindingDialog = nullptr;
        ClinovaBindStateTextFn getMedicalBindStateText = nullptr;
        ClinovaBindStateTextListFn getMedicalBindStateTextList = nullptr;
        ClinovaDidQueryFn isBindMedicalDevice = nullptr;
        ClinovaDidQueryFn isNeedNoticeMedicalDeviceOffline = nullptr;
        ClinovaRecordRequestFn getMedicalRecordText = nullptr;
        ClinovaRecordRequestFn getCameraViewMedicalRecordText = nullptr;
        ClinovaClientNameFn getCurrentLanguageMedicalClient = nullptr;
        ClinovaSyncFn syncMedicalDataByDidList = nullptr;
        ClinovaUpdateFn updateMedicalCGIData = nullptr;
    };

    static ClinovaHost &instance();

    // Opens the library once; false (see error) when it or an export is missing.
    bool open();
    QString error() const { return lastError; }
    // The exports; valid after a successful open.
    const Exports &api() const { return exports; }
    // Any symbol of the library, for exports added later (null when absent).
    void *symbol(const char *name) const;

    // The build's libclinova.so.
    static QString libraryPath();
    // The names every host resolves.
    static QStringList requiredExports();
    // Whether a libclinova is mapped into this process.
    static bool isMapped();

private:
    ClinovaHost() = default;

    void *handle = nullptr;
    Exports exports;
    QString lastError;
};
