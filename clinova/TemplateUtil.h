#pragma once

#include "MedicalLog.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <utility>

// Number of live singleton objects of every type of this library together.
// Hidden like the rest of the library: a host's variable of the same name is
// another variable.
extern std::atomic<int> instObjCnt;

// The library's own process-wide shared objects (the adapter, the notice object,
// the record reader): the first acquire creates the object, the last release
// deletes it. Each type has its own lock and reference count; T is a QObject
// type (its class name goes into the log lines).
template<typename T> class TemplateUtil
{
public:
    // The shared object, created from args when there is none yet (an object
    // that exists is returned unchanged); counts one reference.
    template<typename... Args> static T *acquireInstantiate(Args &&...args)
    {
        QMutexLocker lock(&mutex);
        if (!instance) {
            instance = new T(std::forward<Args>(args)...);
            const int count = ++instObjCnt;
            medicalLog(4, QStringLiteral("%1 new inst ; instObjCnt = %2").arg(acquireText()).arg(count));
        }
        ++refCount;
        return instance;
    }

    // Gives back one reference; the last one deletes the object (outside the
    // lock, as its destructor may release other shared objects). A release
    // without a reference is refused with a log line.
    static void release()
    {
        T *toDelete = nullptr;
        {
            QMutexLocker lock(&mutex);
            if (!instance || refCount <= 0) {
                lock.unlock();
                medicalLog(2, QStringLiteral("%1 ; nothing to release").arg(releaseText()));
                return;
            }
            if (--refCount > 0)
                return;
            // Cleared first, so nobody is handed an object being deleted.
            toDelete = instance;
            instance = nullptr;
        }
        delete toDelete;
        const int count = --instObjCnt;
        medicalLog(4, QStringLiteral("%1 ; instObjCnt = %2").arg(releaseText()).arg(count));
    }

    // For checks.
    static int holderCount()
    {
        QMutexLocker lock(&mutex);
        return refCount;
    }
    static T *existing()
    {
        QMutexLocker lock(&mutex);
        return instance;
    }

private:
    static QString acquireText()
    {
        return QStringLiteral("TemplateUtil<class %1>::acquireInstantiate")
            .arg(QLatin1String(T::staticMetaObject.className()));
    }
    static QString releaseText()
    {
        return QStringLiteral("TemplateUtil<class %1>::release")
            .arg(QLatin1String(T::staticMetaObject.className()));
    }

    static inline QMutex mutex;
    static inline T *instance = nullptr;
    static inline int refCount = 0;
};
