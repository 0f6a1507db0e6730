// Scribora's formatting: module names, levels and texts from outside (camera
// names, replies and URLs end up in log lines). The first byte is the level
// (any int, also outside 0..7), the second picks the road: the literal text,
// the text as a %s argument of a fixed format, or a run of module
// registrations. Checks: a line passes exactly when its level is within the
// threshold, each line becomes one Latin-1 byte per character ('?' for a
// character outside Latin-1, one for a surrogate pair) with no control
// character left in it, a registered name keeps
// its index, and the registry never grows past 256 names.
#include <Scribora.h>
#include <SysLogger.h>

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Formats every line it gets as a file logger does, keeping the last one.
class FormattingLogger : public SysLogger
{
public:
    int lines = 0;
    QString lastText;
    QByteArray lastBytes;

protected:
    void moduleRegistered(QString, int) override {}
    void start() override {}
    void stop() override {}
    void log(int module, Scribora::LogLevel level, QString text) override
    {
        ++lines;
        lastText = text;
        const QString line = formatLine(module, level, text);
        lastBytes = toLatin1Line(line);
        check(lastBytes.size() <= line.size());
        check(!line.isEmpty());
        // One call, one line: no byte that ends a line or moves the cursor.
        for (const char byte : lastBytes) {
            const uchar c = uchar(byte);
            check((c >= 0x20 || c == '\t') && (c < 0x7f || c > 0x9f));
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int level = int(int8_t(data[0]));
    const int road = data[1] % 3;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), int(size - 2));

    static Scribora scribora; // one object, as in the programs; its registry fills up over the run
    static FormattingLogger logger;
    static bool started = false;
    if (!started) {
        scribora.setLogger(&logger);
        scribora.setLogLevel(Scribora::LogMinorMsg);
        scribora.startLog();
        started = true;
    }

    if (road == 2) {
        // Module names separated by NUL bytes.
        for (const QByteArray &name : rest.split('\0')) {
            const QString module = QString::fromUtf8(name);
            const int index = scribora.registerLoggedModule(module);
            check(index >= -1 && index < Scribora::MaxModules);
            if (index >= 0)
                check(scribora.registerLoggedModule(module) == index);
        }
        check(scribora.getRegisteredModules().size() <= Scribora::MaxModules);
        return 0;
    }

    const QString text = QString::fromUtf8(rest);
    const int module = scribora.registerLoggedModule(QStringLiteral("Fuzz"));
    const int before = logger.lines;
    if (road == 0)
        scribora.logText(module < 0 ? 0 : module, Scribora::LogLevel(level), text);
    else
        scribora.log(module < 0 ? 0 : module, Scribora::LogLevel(level), QStringLiteral("[%s] %d"),
                     rest.constData(), level);
    const bool passes = level >= 0 && level <= int(Scribora::LogMinorMsg);
    check(logger.lines == before + (passes ? 1 : 0));
    if (passes && road == 0)
        check(logger.lastText == text);
    return 0;
}
