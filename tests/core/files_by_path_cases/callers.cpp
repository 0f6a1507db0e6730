// A function of this code's own that is handed a path: each call of it (and
// each time it is named) is reported with what it is given ("own: CALLEE",
// "root" when every path given is "/" written as itself, "literal=P+Q" the
// callee's parameters handed one string literal, "from P" the caller's
// parameters the path comes from), and the checker judges it at the caller
// when the allow-list lets the function act by path on what it is handed. A
// call by path says which of its function's parameters the path comes from
// ("from -": none).
// clang-format off: the layout is part of the cases.
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

class Folder
{
public:
    static Folder open(const QString &path);
    static Folder open(const QString &path, int flags);
    bool removeFile(const QString &name) const;
    int fd = -1;
};

Folder Folder::open(const QString &path)
{
    Folder folder;
    const QByteArray native = QFile::encodeName(path);
    folder.fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY); // expect: open in Folder::open from path
    return folder;
}

class Pid
{
public:
    static bool write(const QString &path, qint64 pid);
    explicit Pid(const QString &path);
    Pid(int folder, const QString &name);
};

bool Pid::write(const QString &path, qint64 pid)
{
    QSaveFile file(path); // expect: QSaveFile from path
    QString copy;
    copy = path + QStringLiteral(".new");
    QSaveFile other(copy); // expect: QSaveFile from path
    QFile plain(path);
    plain.open(QIODevice::WriteOnly); // expect: QFile::open for writing from path
    QSaveFile fixed(QStringLiteral("/run/x.pid")); // expect: QSaveFile from -
    return pid > 0 && file.open(QIODevice::WriteOnly); // expect: QSaveFile::open for writing from path
}

// A path that reaches its call through what a function fills in.
bool resolve(const QString &given, QString *resolved);

bool makeFolder(const QString &dir, QString *resolved)
{
    if (!resolve(dir, resolved)) // own: resolve from dir
        return false;
    return ::mkdir(QFile::encodeName(*resolved).constData(), 0700) == 0; // expect: mkdir in makeFolder from dir
}

bool narrowFolder(const QString &dir)
{
    QString real;
    resolve(dir, &real); // own: resolve from dir
    return ::chmod(QFile::encodeName(real).constData(), 0700) == 0; // expect: chmod in narrowFolder from dir
}

void callers(const QString &given, const char *raw, int number)
{
    Folder::open(QStringLiteral("/")); // own: Folder::open root in callers
    Folder::open("/"); // own: Folder::open root
    Folder::open(given); // own: Folder::open from given
    Folder::open(QStringLiteral("/"), number); // own: Folder::open root
    Folder::open(QString::fromUtf8(raw)); // own: Folder::open from raw
    const Folder top = Folder::open(QLatin1String("/")); // own: Folder::open root
    top.removeFile(given); // own: Folder::removeFile from given
    Pid::write(given + QStringLiteral(".pid"), number); // own: Pid::write from given
    Pid held(given); // own: Pid::Pid from given
    Pid inFolder(number, QStringLiteral("x.pid")); // own: Pid::Pid literal=name from -
    auto keep = &Pid::write; // own: Pid::write
    const QString kept = QStringLiteral("/");
    Folder::open(kept); // own: Folder::open literal=path from -
    (void)keep;
}
