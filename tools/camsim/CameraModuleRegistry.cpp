/*
 * Keeps named factories in order of registration and builds a new module from one on demand. The
 * single instance is made on first use, and its constructor registers "http" before a caller can
 * add anything.
 */
#include "CameraModuleRegistry.h"

#include "CameraHttpModule.h"

CameraModuleRegistry &CameraModuleRegistry::instance()
{
    static CameraModuleRegistry registry;
    return registry;
}

CameraModuleRegistry::CameraModuleRegistry()
{
    add(
        QStringLiteral("http"), [] { return std::unique_ptr<CameraModule>(new CameraHttpModule); }, true);
}

void CameraModuleRegistry::add(const QString &name, Factory factory, bool enabledByDefault)
{
    // A known name is replaced in place: adding "http" again with false keeps its position but
    // takes it out of defaultModules().
    for (Entry &e : entries) {
        if (e.name == name) {
            e.factory = std::move(factory);
            e.enabledByDefault = enabledByDefault;
            return;
        }
    }
    entries.append({name, std::move(factory), enabledByDefault});
}

bool CameraModuleRegistry::contains(const QString &name) const
{
    return names().contains(name);
}

QStringList CameraModuleRegistry::names() const
{
    QStringList list;
    for (const Entry &e : entries)
        list << e.name;
    return list;
}

QStringList CameraModuleRegistry::defaultModules() const
{
    QStringList list;
    for (const Entry &e : entries) {
        if (e.enabledByDefault)
            list << e.name;
    }
    return list;
}

std::unique_ptr<CameraModule> CameraModuleRegistry::create(const QString &name) const
{
    for (const Entry &e : entries) {
        if (e.name == name)
            return e.factory();
    }
    // An unknown name gives a null pointer, so the result needs a check before use.
    return nullptr;
}
