#pragma once

#include "CameraModule.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// The protocol modules a camera can start, by name. The HTTP CGI module is
// always there; the program registers the others it was built with at start.
class CameraModuleRegistry
{
public:
    using Factory = std::function<std::unique_ptr<CameraModule>()>;

    static CameraModuleRegistry &instance();

    // enabledByDefault: started by cameras whose configuration names no modules.
    void add(const QString &name, Factory factory, bool enabledByDefault);
    bool contains(const QString &name) const;
    QStringList names() const;
    QStringList defaultModules() const;
    std::unique_ptr<CameraModule> create(const QString &name) const;

private:
    CameraModuleRegistry();

    struct Entry
    {
        QString name;
        Factory factory;
        bool enabledByDefault;
    };
    QList<Entry> entries;
};
