/*
 * Gathers facts about the program, operating system, processor, graphics and network into one
 * ordered list of items. collect is the entry point and calls the helpers in turn. On Windows the
 * hardware values come from wmic through runQuery; elsewhere they are read from files under /proc
 * and /sys. A hardware source that cannot be read gives an empty or fallback text, not an error.
 * The queries block the calling thread until they answer or time out.
 */
#include "SystemInfoReport.h"

#include <Util.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

namespace {
bool isWindows()
{
    return QSysInfo::kernelType() == QLatin1String("winnt");
}

// Returns empty text for a file that cannot be opened, so callers need no check of their own. At
// most 64 * 1024 = 65536 bytes are read.
QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(64 * 1024));
}
} // namespace

// Flattens the table a command prints: lines are split and trimmed, and blank ones dropped. The
// lines NAME, a blank and CPU X become "NAME CPU X", so a column heading stays in the result.
QString SystemInfoReport::joinLines(const QString &output)
{
    static const QRegularExpression breaks(QStringLiteral("\n|\r\n|\r"));
    QStringList parts = output.split(breaks, Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString SystemInfoReport::runQuery(const QString &commandLine, int timeoutMs)
{
    // Only on Windows: the argument list is fixed text of our own.
    QProcess process;
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return QString();
    const QString program = arguments.takeFirst();
    process.start(program, arguments, QIODevice::ReadWrite);
    // The result is not checked: a program that did not start or finish in time gives the output
    // so far, perhaps none.
    process.waitForFinished(timeoutMs);
    const QByteArray output = process.readAllStandardOutput();
    // Still running after the time limit, the program is killed and given up to 1000 ms to end, so
    // a 3000 ms limit can block for about 4 seconds.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(output);
}

QStringList SystemInfoReport::drmDeviceFolders()
{
    QStringList folders;
    const QDir drm(QStringLiteral("/sys/class/drm"));
    // Matches card0 but not connector entries such as card0-HDMI-A-1, which lie in the same
    // folder.
    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    for (const QString &name : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (card.match(name).hasMatch())
            folders << drm.filePath(name) + QStringLiteral("/device");
    }
    return folders;
}

QString SystemInfoReport::processorName(int queryTimeoutMs)
{
    if (isWindows())
        return joinLines(runQuery(QStringLiteral("wmic cpu get name"), queryTimeoutMs).toUpper());
    const QStringList lines = readSmallFile(QStringLiteral("/proc/cpuinfo")).split(QLatin1Char('\n'));
    // The file can repeat this line for each logical processor, so the first one is enough.
    // Without such a line the architecture name is returned instead.
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("model name"))) {
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                return joinLines(line.mid(colon + 1).toUpper());
        }
    }
    return QSysInfo::currentCpuArchitecture().toUpper();
}

QString SystemInfoReport::graphicsAdapter(int queryTimeoutMs)
{
    if (isWindows())
        return joinLines(
            runQuery(QStringLiteral("wmic PATH Win32_videocontroller get VideoProcessor "), queryTimeoutMs));
    QStringList adapters;
    for (const QString &folder : drmDeviceFolders()) {
        QString driver;
        QString pciId;
        for (const QString &line :
             readSmallFile(folder + QStringLiteral("/uevent")).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("DRIVER=")))
                driver = line.mid(7).trimmed();
            else if (line.startsWith(QLatin1String("PCI_ID=")))
                pciId = line.mid(7).trimmed();
        }
        // DRIVER=i915 and PCI_ID=8086:1234 give "i915 8086:1234"; trimming removes the stray space
        // when one of them is missing. Equal texts are listed once.
        const QString text = (driver + QLatin1Char(' ') + pciId).trimmed();
        if (!text.isEmpty() && !adapters.contains(text))
            adapters << text;
    }
    return adapters.join(QLatin1Char(' '));
}

QString SystemInfoReport::graphicsMemory(int queryTimeoutMs)
{
    if (isWindows())
        return joinLines(
            runQuery(QStringLiteral("wmic PATH Win32_VideoController get AdapterRAM"), queryTimeoutMs));
    QStringList sizes;
    for (const QString &folder : drmDeviceFolders()) {
        // Only some drivers offer this file; a card without it adds nothing. Equal sizes are kept,
        // so the list need not line up with that of graphicsAdapter.
        const QString bytes = readSmallFile(folder + QStringLiteral("/mem_info_vram_total")).trimmed();
        if (!bytes.isEmpty())
            sizes << bytes;
    }
    return sizes.join(QLatin1Char(' '));
}

QList<SystemInfoReport::Item> SystemInfoReport::networkInterfaces()
{
    QList<Item> items;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // The dot picks out dotted IPv4 addresses. An interface with two of them gives two
            // items, numbered by the items so far: NetworkInterface0, then NetworkInterface1.
            if (!entry.ip().toString().contains(QLatin1Char('.')))
                continue;
            items << Item{
                QStringLiteral("NetworkInterface%1").arg(items.size()), interface.name(),
                QStringLiteral("%1 NetworkInterface = %2").arg(QStringLiteral("System"), interface.name())};
        }
    }
    return items;
}

QList<SystemInfoReport::Item> SystemInfoReport::collect(int resolution, int languageSetting,
                                                        int queryTimeoutMs)
{
    const QString system = QStringLiteral("System");
    QList<Item> items;
    items << Item{
        QStringLiteral("AppVersion"), Util::versionText(),
        QStringLiteral("%1 Vantiro version = %2").arg(QStringLiteral("Vantiro"), Util::versionText())};
    items << Item{QStringLiteral("ProductType"), QSysInfo::productType(),
                  QStringLiteral("%1 productType = %2").arg(system, QSysInfo::productType())};
    items << Item{QStringLiteral("ProductVersion"), QSysInfo::productVersion(),
                  QStringLiteral("%1 productVersion = %2").arg(system, QSysInfo::productVersion())};
    items << Item{QStringLiteral("PrettyProductName"), QSysInfo::prettyProductName(),
                  QStringLiteral("%1 prettyProductName = %2").arg(system, QSysInfo::prettyProductName())};

    // On Windows the three hardware queries run one after another, each with the full time limit,
    // so their waits add up.
    const QString cpu = processorName(queryTimeoutMs);
    items << Item{QStringLiteral("CPU"), cpu, QStringLiteral("%1 CPU = %2").arg(system, cpu)};
    const QString gpu = graphicsAdapter(queryTimeoutMs);
    items << Item{QStringLiteral("GPU"), gpu, QStringLiteral("%1 GPU = %2").arg(system, gpu)};
    const QString gpuRam = graphicsMemory(queryTimeoutMs);
    items << Item{QStringLiteral("GPURamSize"), gpuRam,
                  QStringLiteral("%1 GPU RAM size = %2").arg(system, gpuRam)};

    items << networkInterfaces();

    // The items from here on carry an empty third text. Any resolution other than 720 is shown as
    // 1920 x 1080, and any language setting other than 1 as en_US.
    items << Item{QStringLiteral("AppResolution"),
                  resolution == 720 ? QStringLiteral("1280 x 720") : QStringLiteral("1920 x 1080"),
                  QString()};
    items << Item{QStringLiteral("AppLanguage"),
                  languageSetting == 1 ? QStringLiteral("zh_TW") : QStringLiteral("en_US"), QString()};
    const QLocale locale = QLocale::system();
    items << Item{QStringLiteral("SystemCountry"), QLocale::countryToString(locale.country()), QString()};
    items << Item{QStringLiteral("SystemLanguage"), QLocale::languageToString(locale.language()), QString()};
    return items;
}
