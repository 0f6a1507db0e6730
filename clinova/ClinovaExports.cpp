/*
 * Implements the library's C functions over one adapter and one notice object, held in two
 * file-level pointers. loadClinova fills both and connects the adapter's signals to the notice
 * object, whose own signals reach the host; releaseClinova undoes this. Queries and requests go to
 * the adapter and, when nothing is loaded, give an empty or false result or do nothing. The log,
 * language and dialog calls work without that check.
 */
#include "ClinovaExports.h"

#include "Clinova.h"
#include "DialogBindMedicalInfo.h"
#include "MedicalLog.h"
#include "MedicalSettings.h"
#include "OrvenaDLLObject.h"
#include "TemplateUtil.h"

#include <QScopedPointer>

namespace {
// The objects the exports work on; both set means loaded. GUI thread only.
OrvenaDLLObject *adapter = nullptr;
Clinova *notice = nullptr;

bool loaded()
{
    return adapter && notice;
}
} // namespace

bool loadClinova(const QString &clientName, const QString &dataDir)
{
    const QStringList clientNameAndDataDir{clientName, dataDir};
    // The folder must be set first, because the settings loaded below come from the ini file in
    // it.
    setMedicalSettingsFolder(dataDir);
    // A host that released the library and loads it again keeps its log.
    reopenMedicalLog();
    setupMedicalLog();
    loadResolutionSetting();
    loadLanguageSetting();

    // A repeated load stops here: another acquire would need a second release, and releaseClinova
    // does only one. The adapter already held stays, whatever clientName says this time.
    if (adapter)
        return notice != nullptr;
    if (notice)
        return false;

    // An adapter a binding dialog created earlier is taken as it is.
    adapter = TemplateUtil<OrvenaDLLObject>::acquireInstantiate(clientNameAndDataDir);
    notice = TemplateUtil<Clinova>::acquireInstantiate();
    QObject::connect(adapter, &OrvenaDLLObject::replyNeedShowRedWarningBorder, notice,
                     &Clinova::handleNeedShowRedWarningBorder);
    QObject::connect(adapter, &OrvenaDLLObject::replyUpdateCGIState, notice, &Clinova::handleUpdateCGIState);
    QObject::connect(adapter, &OrvenaDLLObject::replyConnectSQLServerState, notice,
                     &Clinova::handleConnectSQLServerState);
    return loaded();
}

void releaseClinova()
{
    if (adapter) {
        // The adapter can outlive this release if a binding dialog still holds it. Connections
        // left in place would then be doubled by the next load, and each notice could arrive
        // twice.
        QObject::disconnect(adapter, nullptr, nullptr, nullptr);
        TemplateUtil<OrvenaDLLObject>::release();
        adapter = nullptr;
    }
    if (notice) {
        // The host's connections go too: the object may be deleted now.
        QObject::disconnect(notice, nullptr, nullptr, nullptr);
        TemplateUtil<Clinova>::release();
        notice = nullptr;
    }
    closeMedicalLog();
}

bool isLoadedClinova()
{
    return loaded();
}

QObject *getNoticeSignalObject()
{
    return loaded() ? notice : nullptr;
}

void resetMedicalScribora(bool useShared)
{
    resetMedicalLog(useShared);
}

void loadLanguageFromIni()
{
    loadLanguageSetting();
}

void execBedBindingDialog(const QList<MedicalDeviceInfo> &devices)
{
    // Read before the dialog is constructed, so that a changed resolution already applies to it.
    loadResolutionSetting();
    // No parent: the host's windows are not the library's.
    QScopedPointer<DialogBindMedicalInfo> dialog(new DialogBindMedicalInfo(devices, nullptr));
    // exec runs a nested event loop, so the host's timers and signals are still served while the
    // dialog is open.
    dialog->exec();
}

QString getMedicalBindStateText(int did)
{
    return loaded() ? adapter->bindStateText(did) : QString();
}

QStringList getMedicalBindStateTextList(int did)
{
    return loaded() ? adapter->bindStateTextList(did) : QStringList();
}

bool isBindMedicalDevice(int did)
{
    // False means either not loaded or not bound; isLoadedClinova tells the two apart.
    return loaded() && adapter->isBindMedicalDevice(did);
}

bool isNeedNoticeMedicalDeviceOffline(int did)
{
    return loaded() && adapter->isNeedNoticeMedicalDeviceOffline(did);
}

void getMedicalRecordText(int did)
{
    if (loaded())
        adapter->getMedicalRecordText(did);
}

void getCameraViewMedicalRecordText(int did)
{
    if (loaded())
        adapter->getCameraViewMedicalRecordText(did);
}

void getCurrentLanguageMedicalClient(QString &name)
{
    if (loaded())
        name = adapter->clientDisplayName();
}

void syncMedicalDataByDidList(QList<int> dids)
{
    // A call made before loading is dropped, not kept for a later load.
    if (loaded())
        adapter->syncMedicalDataByDidList(dids);
}

void updateMedicalCGIData()
{
    if (loaded())
        adapter->requestAllAreaBed();
}
