#pragma once

#include "AppLog.h"

#include <QMetaObject>
#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <type_traits>
#include <typeinfo>

// Number of live singleton objects of every type together.
extern std::atomic<int> instObjCnt;

namespace TemplateUtilDetail {
template<typename T, typename = void> struct HasMetaObject : std::false_type
{
};
template<typename T> struct HasMetaObject<T, std::void_t<decltype(T::staticMetaObject)>> : std::true_type
{
};

template<typename T> QString className()
{
    if constexpr (HasMetaObject<T>::value) {
        return QString::fromLatin1(T::staticMetaObject.className());
    } else {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(T).name());
        std::free(name);
        return result;
    }
}
} // namespace TemplateUtilDetail

// Process-wide shared objects: the first acquire creates the object, the last
// release deletes it. Each type has its own lock and holder count.
template<typename T> class TemplateUtil
{
public:
    static T *acquireInstantiate()
    {
        QMutexLocker lock(&mutex);
        if (!instance) {
            instance = create();
            const int count = ++instObjCnt;
            appLog(4, QStringLiteral("%1 new inst ; instObjCnt = %2")
                          .arg(QStringLiteral("TemplateUtil<class %1>::acquireInstantiate")
                                   .arg(TemplateUtilDetail::className<T>()))
                          .arg(count));
        }
        ++refCount;
        return instance;
    }

    static void release(T *&holder)
    {
        T *toDelete = nullptr;
        {
            QMutexLocker lock(&mutex);
            // A release must give back a reference the caller holds: releasing
            // twice, or with nothing acquired, would take another holder's
            // reference and delete the object under it.
            const char *fault = nullptr;
            if (!holder)
                fault = "holder holds nothing";
            else if (holder != instance)
                fault = "holder is not the shared object";
            else if (refCount <= 0)
                fault = "refCount already 0";
            if (fault) {
                if (refCount < 0)
                    refCount = 0;
                lock.unlock();
                appLog(2, QStringLiteral("TemplateUtil<class %1>::release ; %2")
                              .arg(TemplateUtilDetail::className<T>(), QLatin1String(fault)));
                holder = nullptr;
                return;
            }
            if (--refCount == 0) {
                toDelete = instance;
                instance = nullptr;
            }
        }
        holder = nullptr;
        if (toDelete) {
            // Outside the lock: the destructor may release other singletons.
            delete toDelete;
            const int count = --instObjCnt;
            appLog(4, QStringLiteral("%1 ; instObjCnt = %2")
                          .arg(QStringLiteral("TemplateUtil<class %1>::release")
                                   .arg(TemplateUtilDetail::className<T>()))
                          .arg(count));
        }
    }

    // For checks: the current holder count and whether an object exists.
    static int holderCount()
    {
        QMutexLocker lock(&mutex);
        return refCount;
    }
    static bool exists()
    {
        QMutexLocker lock(&mutex);
        return instance != nullptr;
    }

private:
    static T *create()
    {
        if constexpr (std::is_constructible<T, std::nullptr_t>::value &&
                      !std::is_default_constructible<T>::value)
            return new T(nullptr);
        else
            return new T();
    }

    static inline QMutex mutex;
    static inline T *instance = nullptr;
    static inline int refCount = 0;
};
