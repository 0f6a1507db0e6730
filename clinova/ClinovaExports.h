#pragma once

// The whole boundary of libclinova.so for a host program: these C-linkage
// functions and the notice object (class Clinova) whose signals the host
// connects. The functions take and return Qt 5 types, so host and library must
// be built against the same Qt 5. All of them run in the host's GUI thread.
//
// A host that loads the library with dlopen resolves each name with dlsym and
// casts it to the function type below, e.g.
//     auto load = reinterpret_cast<ClinovaLoadFn>(dlsym(handle, "loadClinova"));
// Call order: optionally resetMedicalScribora(false) to log into the library's
// own file; loadClinova(clientName, dataDir); getNoticeSignalObject() and
// connect to its signals; then the queries; finally releaseClinova().

#include "MedicalDeviceInfo.h"
#include "SQLServerReplyInfo.h"
#include "clinova_global.h"

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// The names stay unmangled for dlsym; two of them return Qt types, which the
// host shares (see above), so clang's warning about C-incompatible returns
// does not apply.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {
// Sets the library up for the outside system clientName ("Orvena") with the
// host's data folder dataDir (the folder of "Vantiro.ini" and the parent of the
// adapter's folder); true when loaded afterwards. A second call takes no second
// reference but re-reads the settings.
CLINOVA_EXPORT bool loadClinova(const QString &clientName, const QString &dataDir);
// Disconnects and releases the adapter and the notice object and closes the
// medical log (a later loadClinova opens it again).
CLINOVA_EXPORT void releaseClinova();
CLINOVA_EXPORT bool isLoadedClinova();
// The Clinova object whose signals the host connects; null when not loaded.
CLINOVA_EXPORT QObject *getNoticeSignalObject();
// true: the medical log writes through the host's process-wide Scribora; false:
// through a private one into "~/Documents/Braxel/Log/Vantiro/Vantiro Medical-YYMMDD-NNN.log".
CLINOVA_EXPORT void resetMedicalScribora(bool useShared);
// Re-reads [Setting] Language and reloads the translator ("Clinova_<locale>.qm"
// in the current directory).
CLINOVA_EXPORT void loadLanguageFromIni();
// Shows the bed-binding table of the host's cameras modally and returns when
// the operator closes it; every change is stored at once. Re-reads [Setting]
// Resolution first. Works before loadClinova too (the binding table is then
// the default folder's).
CLINOVA_EXPORT void execBedBindingDialog(const QList<MedicalDeviceInfo> &devices);
// Area, bed, chart number and patient of the camera's binding; empty when not
// loaded or not bound.
CLINOVA_EXPORT QString getMedicalBindStateText(int did);
// [areaCode, areaName, bedNo, chartNo, ipdNo, patientName]; empty when not
// loaded or not bound.
CLINOVA_EXPORT QStringList getMedicalBindStateTextList(int did);
CLINOVA_EXPORT bool isBindMedicalDevice(int did);
CLINOVA_EXPORT bool isNeedNoticeMedicalDeviceOffline(int did);
// Queues a ventilator-record query for the bound patient; the answer arrives
// later as replyConnectSQLServerState.
CLINOVA_EXPORT void getMedicalRecordText(int did);
CLINOVA_EXPORT void getCameraViewMedicalRecordText(int did);
// name = the outside system's display name in the current language; unchanged
// when not loaded.
CLINOVA_EXPORT void getCurrentLanguageMedicalClient(QString &name);
// Deletes every binding row whose camera is not in dids.
CLINOVA_EXPORT void syncMedicalDataByDidList(QList<int> dids);
// Starts a refresh of the ward data; the outcome arrives as
// replyUpdateCGIState(0, ok).
CLINOVA_EXPORT void updateMedicalCGIData();
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Function types for hosts that resolve the exports with dlsym.
using ClinovaLoadFn = bool (*)(const QString &clientName, const QString &dataDir);
using ClinovaReleaseFn = void (*)();
using ClinovaIsLoadedFn = bool (*)();
using ClinovaNoticeObjectFn = QObject *(*)();
using ClinovaResetScriboraFn = void (*)(bool useShared);
using ClinovaLoadLanguageFn = void (*)();
using ClinovaExecBedBindingDialogFn = void (*)(const QList<MedicalDeviceInfo> &devices);
using ClinovaBindStateTextFn = QString (*)(int did);
using ClinovaBindStateTextListFn = QStringList (*)(int did);
using ClinovaDidQueryFn = bool (*)(int did);
using ClinovaRecordRequestFn = void (*)(int did);
using ClinovaClientNameFn = void (*)(QString &name);
using ClinovaSyncFn = void (*)(QList<int> dids);
using ClinovaUpdateFn = void (*)();
