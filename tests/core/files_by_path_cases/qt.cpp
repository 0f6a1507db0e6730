// Qt's calls that make, open for writing, rename, narrow or remove by path.
// Each line that calls one ends in a comment "expect" with what the check
// must name it, "CALL in FUNCTION" (the function only where it matters); a
// line without one must give nothing.
// clang-format off: the layout is part of the cases.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QSharedMemory>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

class Cleaner
{
public:
    bool sweep(const QString &path);
    bool members(const QString &path);
};

// A temporary QDir.
bool Cleaner::sweep(const QString &path)
{
    return QDir(path).removeRecursively(); // expect: QDir::removeRecursively in Cleaner::sweep
}

// Members of a QDir, a temporary and one declared.
bool Cleaner::members(const QString &path)
{
    QDir dir(path);
    dir.removeRecursively(); // expect: QDir::removeRecursively
    QDir().mkpath(path); // expect: QDir::mkpath
    dir.mkdir(QStringLiteral("a")); // expect: QDir::mkdir
    dir.rmdir(QStringLiteral("a")); // expect: QDir::rmdir
    dir.rmpath(QStringLiteral("a/b")); // expect: QDir::rmpath
    return dir.rename(QStringLiteral("a"), QStringLiteral("b")); // expect: QDir::rename
}

// QDir's factories, and a call spread over lines (named where its name stands).
void factories(const QString &clean, const QString &path)
{
    QDir::root().mkpath(clean); // expect: QDir::mkpath in factories
    QDir(
        path)
        .removeRecursively(); // expect: QDir::removeRecursively
}

// QFile's static remove, a member on an object and on a temporary, QDir's.
void removals(const QString &target, const QString &path)
{
    QFile::remove(target); // expect: QFile::remove
    QFile file(path);
    file.remove(); // expect: QFile::remove
    QFile(path).remove(); // expect: QFile::remove
    QDir folder(path);
    folder.remove(QStringLiteral("x")); // expect: QDir::remove
}

// QFile's other static calls, and one named from the global scope.
void statics(const QString &a, const QString &b, const QString &path)
{
    QFile::rename(a, b); // expect: QFile::rename
    QFile::copy(a, b); // expect: QFile::copy
    QFile::link(a, b); // expect: QFile::link
    QFile::setPermissions(path, QFile::ReadOwner); // expect: QFile::setPermissions
    QFile::moveToTrash(path); // expect: QFile::moveToTrash
    QFile::resize(path, 0); // expect: QFile::resize
    ::QFile::remove(path); // expect: QFile::remove
}

// Members through pointers and smart pointers: what they call, whatever holds them.
void pointers(const QString &path, const QString &b)
{
    std::unique_ptr<QFile> held = std::make_unique<QFile>(path);
    QFile *plain = held.get();
    auto *part = new QTemporaryFile; // expect: QTemporaryFile
    held->rename(b); // expect: QFile::rename
    plain->copy(b); // expect: QFile::copy
    part->remove(); // expect: QFile::remove
    delete part;
}

// A QFile made is no call (opened for writing it is); a temporary file made is.
void made(const QString &path)
{
    auto file = QFile(path);
    auto part = std::make_unique<QTemporaryFile>(path + ".XXXXXX"); // expect: QTemporaryFile
}

// Opened for writing by path, whatever the object is reached by.
void writes(const QString &path, QIODevice *port)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate); // expect: QFile::open for writing
    QFile(path).open(QIODevice::Append); // expect: QFile::open for writing
    port->open(QIODevice::ReadWrite); // expect: QIODevice::open for writing
    out.open( // expect: QFile::open for writing
        QFile::NewOnly);
    QSaveFile whole(path); // expect: QSaveFile
    whole.open(QIODevice::WriteOnly); // expect: QSaveFile::open for writing
    QTemporaryFile temporary; // expect: QTemporaryFile
    temporary.open(); // expect: QTemporaryFile::open
    whole.setPermissions(QFileDevice::ReadOwner); // expect: QFileDevice::setPermissions
    out.setPermissions(QFileDevice::ReadOwner); // expect: QFile::setPermissions
    out.resize(0); // expect: QFile::resize
}

// Classes that make or open files by the path they are given.
QSettings *makers(const QString &target, const QString *other, const QString &folder, const QString &path,
                  const QString &org, const QString &app)
{
    QSaveFile out(target); // expect: QSaveFile
    QSaveFile copy(*other); // expect: QSaveFile
    auto *part = new QTemporaryFile(folder + QStringLiteral("/x.XXXXXX")); // expect: QTemporaryFile
    delete part;
    auto dir = std::make_unique<QTemporaryDir>(); // expect: QTemporaryDir
    QTemporaryDir runtime; // expect: QTemporaryDir
    QLockFile lock(path + ".lock"); // expect: QLockFile
    lock.tryLock(); // expect: QLockFile::tryLock
    const QSettings settings(path, QSettings::IniFormat); // expect: QSettings
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app); // expect: QSettings
}

// A member object of a class, made by the constructor that does not name it.
class Saver
{
public:
    Saver() {} // expect: QSaveFile in Saver::Saver
    QSaveFile file;
};

// Declarations, parameters and holders of those classes make nothing.
class Holder;
QSettings *consentStore();
void read(const QSettings &settings, int count);
QStringList readSeries(QSettings &settings, int count);
std::unique_ptr<QTemporaryFile> partFile;
void setPath(const QString &path)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
}

// Qt's calls that make or remove a file by its name: sockets, key files,
// databases, pictures saved.
void named(const QString &name, QSharedMemory *segment, QSqlDatabase &db, const QString &file, QLocalServer &server,
           const QImage &image, QIODevice *device)
{
    QLocalServer::removeServer(name); // expect: QLocalServer::removeServer
    server.listen(name); // expect: QLocalServer::listen
    server.listen(qintptr(3));
    segment->setNativeKey(name); // expect: QSharedMemory::setNativeKey
    QSharedMemory keyed(name); // expect: QSharedMemory
    QSharedMemory plain;
    db.setDatabaseName(file); // expect: QSqlDatabase::setDatabaseName
    db.open();
    image.save(file); // expect: QImage::save
    image.save(device, "PNG");
}

// Opened to read, on a descriptor already held, or a device that is no file.
void reads(QFile &file, int fd, QIODevice::OpenMode mode)
{
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
    constexpr auto readOnly = QIODevice::ReadOnly;
    file.open(readOnly);
    file.open(mode); // expect: QFile::open for writing
}
