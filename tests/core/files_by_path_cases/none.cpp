// What must give nothing: the calls through a held folder, the same names on
// strings, maps, images and byte arrays and the algorithms, members and
// helpers of this code's own named like the calls, comments and literals.
// clang-format off: the layout is part of the cases.
#include <QFile>
#include <QImage>
#include <QMap>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

class Held
{
public:
    static Held open(const QString &path);
    bool removeFile(const QString &name) const;
};

void heldCalls(int fd, const char *name, const char *a, const char *b, const Held &folder)
{
    ::unlinkat(fd, name, 0);
    ::renameat(fd, a, fd, b);
    ::mkdirat(fd, name, 0700);
    ::fchmod(fd, 0600);
    ::fchmodat(fd, name, 0600, 0);
    const int made = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    folder.removeFile(QString::fromUtf8(name));
    Held held = Held::open(QString::fromUtf8(name));
    (void)made;
}

void sameNames(QString &text, QMap<int, int> &pending, QList<int> &list, const QImage &image, QByteArray &datagram,
               std::vector<int> &v, std::vector<int> &out)
{
    text.remove(0, 3);
    text.remove(QLatin1Char('"'));
    pending.remove(3);
    list.removeAll(1);
    image.copy();
    datagram.truncate(4);
    v.erase(std::remove(v.begin(), v.end(), 1), v.end());
    std::copy(v.begin(), v.end(), out.begin());
}

class Mapping
{
public:
    void remove();
    bool rename(const QString &to);
    void open(const QString &folder);
};

void Mapping::remove() {}
bool Mapping::rename(const QString &to) { return to.isEmpty(); }
void Mapping::open(const QString &folder) { rename(folder); }

static bool rename(const QString &group, const QString &to) { return group == to; }
static int link(int kind) { return kind; }

void ownNames(Mapping &mapping)
{
    mapping.remove();
    mapping.open(QStringLiteral("x"));
    auto truncate = [](int n) { return n; };
    truncate(3);
    rename(QStringLiteral("a"), QStringLiteral("b"));
    link(2);
}

void reading(const QString &path, const char *p)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    struct stat info;
    ::stat(p, &info);
    ::lstat(p, &info);
    ::access(p, R_OK);
    // QDir(path).removeRecursively(); ::chmod(p, 0);
    /* QFile::remove(p); */
    const char *raw = R"(QFile::remove(x) ")";
    const char *s = "::rmdir(p)";
    (void)raw;
    (void)s;
}
