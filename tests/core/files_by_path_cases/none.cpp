// What must give nothing: reading through a held folder and the calls of
// this code's own that stand for it (marked "own" where they are handed a
// path: the checker judges them only when a row lets them act by path on
// it), the same names on strings, maps, images and byte arrays and the
// algorithms, members and helpers of this code's own named like the calls,
// comments and literals.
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

void heldCalls(int fd, const char *name, const Held &folder)
{
    struct stat info;
    ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW);
    const int opened = ::openat(fd, name, O_RDONLY | O_NOFOLLOW);
    folder.removeFile(QString::fromUtf8(name)); // own: Held::removeFile from name
    Held held = Held::open(QString::fromUtf8(name)); // own: Held::open from name
    (void)opened;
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
void Mapping::open(const QString &folder) { rename(folder); } // own: Mapping::rename from folder

static bool rename(const QString &group, const QString &to) { return group == to; }
static int link(int kind) { return kind; }

void ownNames(Mapping &mapping)
{
    mapping.remove();
    mapping.open(QStringLiteral("x")); // own: Mapping::open literal=folder from -
    auto truncate = [](int n) { return n; };
    truncate(3);
    rename(QStringLiteral("a"), QStringLiteral("b")); // own: rename literal=group+to from -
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
