#pragma once

// The binding dialogs' surroundings for the in-process tests: a data folder
// with the host's settings file, the binding table, the configuration naming
// the ward service double, and the shared adapter acquired the way the export
// layer holds it, its first refresh answered. Header only: the programs that
// use it link the library's objects and the ward service.

#include "ClinovaTestKit.h"
#include "WardServiceDouble.h"

#include <MedicalSettings.h>
#include <OrvenaDLLObject.h>
#include <TemplateUtil.h>

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class BindingDialogRig
{
public:
    // The ward: areas listed out of code order, an entry without a code (the
    // adapter leaves it out) and one without a name (the dialog leaves it
    // out); bed lists with an entry without a number and a bed number twice.
    static void setWard(WardServiceDouble &service)
    {
        service.setAreas({{"C", "ICU"}, {"A", "Ward A"}, {"B", "Ward B"}, {"", "Nameless"}, {"D", ""}});
        service.setBeds(
            "A", {BedInfo{"CA-01", "IA-01", "01", "Ann Lee"}, BedInfo{"CA-02", "IA-02", "02", "Bob Wu"},
                  BedInfo{"CA-XX", "IA-XX", "", "Nobody"}, BedInfo{"CA-22", "IA-22", "02", "Carl Ma"}});
        service.setBeds(
            "B", {BedInfo{"CB-05", "IB-05", "05", "Eve Ng"}, BedInfo{"CB-06", "IB-06", "06", "Finn Ho"}});
        service.setBeds("C", {BedInfo{"CC-01", "IC-01", "01", "Gus Yu"}});
        service.setBeds("D", {});
    }

    // The area combo's items for that ward.
    static QStringList areaItems() { return {"Select", "Ward A", "Ward B", "ICU"}; }

    // A row of the table, complete when bedNo is given.
    static OrvenaInfo row(int did, const QString &areaCode, const QString &areaName, const QString &bedNo,
                          bool bindingEnable = false, bool warningEnable = false)
    {
        OrvenaInfo info;
        info.did = did;
        info.areaCode = areaCode;
        info.areaName = areaName;
        info.bedNo = bedNo;
        info.bindingEnable = bindingEnable;
        info.warningEnable = warningEnable;
        return info;
    }

    // Makes the folder with its settings and rows, then the adapter; returns
    // once its first refresh and the binding check that follows are done.
    bool open(WardServiceDouble &service, const OrvenaInfoList &rows,
              const QString &resolution = QStringLiteral("1080"))
    {
        dataDir.reset(new QTemporaryDir());
        if (!dataDir->isValid())
            return false;
        ClinovaTestKit::writeSettings(dataDir->path(), {{QStringLiteral("Resolution"), resolution}});
        setMedicalSettingsFolder(dataDir->path());
        loadResolutionSetting();
        ClinovaTestKit::writeBindingRows(folder(), rows);
        ClinovaTestKit::writeServerInfo(
            folder(),
            ClinovaTestKit::serverInfo(service.hostName(),
                                       ClinovaTestKit::sqliteOdbcSource(dataDir->filePath("records.db")),
                                       QStringLiteral("ventilator_record")));
        adapter = TemplateUtil<OrvenaDLLObject>::acquireInstantiate(
            QStringList{QStringLiteral("Orvena"), dataDir->path()});
        // The box listing rows that newly failed comes at once.
        adapter->setUpdateErrorMessageDelayMs(0);
        QSignalSpy first(adapter, &OrvenaDLLObject::replyRequestAllAreaBedResult);
        if (!first.wait(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (adapter->pendingPatientRequests() > 0 && clock.elapsed() < 10000)
            QTest::qWait(10);
        return adapter->pendingPatientRequests() == 0;
    }

    // Gives the adapter back; true when no dialog still holds it.
    bool close()
    {
        if (adapter)
            TemplateUtil<OrvenaDLLObject>::release();
        adapter = nullptr;
        return TemplateUtil<OrvenaDLLObject>::existing() == nullptr;
    }

    QString folder() const { return dataDir->path() + QStringLiteral("/Orvena/"); }
    OrvenaInfo stored(int did) const
    {
        for (const OrvenaInfo &info : ClinovaTestKit::readBindingRows(folder())) {
            if (info.did == did)
                return info;
        }
        return OrvenaInfo();
    }

    QScopedPointer<QTemporaryDir> dataDir;
    OrvenaDLLObject *adapter = nullptr;
};
