#pragma once

#include <QObject>
#include <QString>

// What every adapter for an outside hospital system shares: the host's data
// folder, the name of the outside system, and the rule for the adapter's own
// folder (data folder / client name /).
class BaseDLLObject : public QObject
{
    Q_OBJECT

public:
    explicit BaseDLLObject(QObject *parent = nullptr);
    ~BaseDLLObject() override;

    // Reads the adapter's configuration; true when it is complete.
    virtual bool readSettingInfo() = 0;

    void setDataDir(const QString &dir) { dataDir = dir; }
    void setClientName(const QString &name) { clientName = name; }
    QString getDataDir() const { return dataDir; }
    QString getClientName() const { return clientName; }
    // dataDir + "/" + clientName + "/"; empty unless both are set.
    QString dataPath() const;

protected:
    QString dataDir;
    QString clientName;
};
