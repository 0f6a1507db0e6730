#pragma once

// What tests of Lumavex's NDI side need of the stand-in runtime: where its two
// copies were built, a scenario file written by the test (named to the runtime
// through BRAXEL_NDI_SCENARIO), the call log it appends to, and the segment a
// receiver writes, read back with the link's reader.
#include <NdiSegmentGuard.h>
#include <NdiSegmentReader.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVector>

#include <ctime>
#include <dlfcn.h>

#include "TreePaths.h"

namespace NdiStandInKit {

inline QString libraryPath(int major)
{
    return (BRAXEL_NDI_RUNTIME_ROOT + QStringLiteral("/NDI%1/libndiruntime.so")).arg(major);
}

inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A source object of the scenario with the given keys on top of a small,
// fast default (64 × 48 BGRX at 100 frames per second, no audio).
inline QJsonObject source(const QString &name, const QString &url, const QJsonObject &keys = {})
{
    QJsonObject object{{QStringLiteral("name"), name}, {QStringLiteral("url"), url},
                       {QStringLiteral("width"), 64},  {QStringLiteral("height"), 48},
                       {QStringLiteral("fpsN"), 100},  {QStringLiteral("fpsD"), 1}};
    for (auto it = keys.begin(); it != keys.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// One scenario file and one call log in a private folder; setting them makes
// the runtime read them at its next NDIlib_v4_load or initialize.
class Scenario
{
public:
    Scenario() = default;

    bool write(const QJsonObject &root)
    {
        if (!folder.isValid())
            return false;
        QFile file(scenarioPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        file.close();
        QFile::remove(callLogPath());
        qputenv("BRAXEL_NDI_SCENARIO", QFile::encodeName(scenarioPath()));
        qputenv("BRAXEL_NDI_CALL_LOG", QFile::encodeName(callLogPath()));
        return true;
    }
    bool writeSources(const QJsonArray &sources, QJsonObject root = {})
    {
        root.insert(QStringLiteral("sources"), sources);
        return write(root);
    }

    QString scenarioPath() const { return folder.filePath(QStringLiteral("scenario.json")); }
    QString callLogPath() const { return folder.filePath(QStringLiteral("calls.jsonl")); }

    // The call log's lines so far, optionally only those of one call.
    QVector<QJsonObject> calls(const QString &call = QString()) const
    {
        QVector<QJsonObject> lines;
        QFile file(callLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (call.isEmpty() || object.value(QStringLiteral("call")).toString() == call)
                lines << object;
        }
        return lines;
    }

private:
    QTemporaryDir folder;
};

// The stand-in's gate of find_wait_for_sources (ndiruntime_standin.h) in the
// copy at `library`, which the process has loaded already: closed, it holds
// every finder inside its wait until it is opened again, so that a test waits
// for a finder to be there, not for a time. Opened again when it goes.
class FindGate
{
public:
    explicit FindGate(const QString &library)
        : handle(::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD))
    {
        if (!handle)
            return;
        hold = reinterpret_cast<void (*)(int)>(::dlsym(handle, "ndiruntime_standin_hold_find_waits"));
        heldNow = reinterpret_cast<int (*)()>(::dlsym(handle, "ndiruntime_standin_held_find_waits"));
    }
    ~FindGate()
    {
        open();
        if (handle)
            ::dlclose(handle);
    }
    FindGate(const FindGate &) = delete;
    FindGate &operator=(const FindGate &) = delete;

    bool isValid() const { return hold && heldNow; }
    void close()
    {
        if (hold)
            hold(1);
    }
    void open()
    {
        if (hold)
            hold(0);
    }
    // How many find waits it holds now.
    int held() const { return heldNow ? heldNow() : 0; }

private:
    void *handle = nullptr;
    void (*hold)(int) = nullptr;
    int (*heldNow)() = nullptr;
};

// The frame number and the capture time the stand-in stamps into the first
// 16 bytes of every video frame.
struct Stamp
{
    quint64 frameNumber = 0;
    qint64 captureNs = 0;
};

inline Stamp stampOf(const uchar *pixels)
{
    Stamp stamp;
    for (int i = 7; i >= 0; --i) {
        stamp.frameNumber = (stamp.frameNumber << 8) | pixels[i];
        stamp.captureNs = (stamp.captureNs << 8) | pixels[8 + i];
    }
    return stamp;
}

// Names segments as a program with this runtime folder does while it lives
// (the key files lie in XDG_RUNTIME_DIR): the test reads what a Lumavex it
// started with another runtime folder wrote.
class ScopedRuntimeDir
{
public:
    explicit ScopedRuntimeDir(const QString &dir) : saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (!dir.isEmpty())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    }
    ~ScopedRuntimeDir() { qputenv("XDG_RUNTIME_DIR", saved); }
    ScopedRuntimeDir(const ScopedRuntimeDir &) = delete;
    ScopedRuntimeDir &operator=(const ScopedRuntimeDir &) = delete;

private:
    QByteArray saved;
};

// The size of the segment "Vantiro_<uid>_<did>" of a program with the given
// runtime folder (empty: the test's own); -1 when there is none.
inline qint64 segmentSize(int did, const QString &runtimeDir = QString())
{
    const ScopedRuntimeDir runtime(runtimeDir);
    const NdiSegmentGuard::Verdict segment = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did));
    return segment.trusted && segment.segmentExists ? segment.size : -1;
}

} // namespace NdiStandInKit
