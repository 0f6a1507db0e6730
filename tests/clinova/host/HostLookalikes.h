#pragma once

// The host's own classes and variables with the names of the library's hidden
// ones. A host program has such names (Vantiro has all of them); the library
// must keep using its own. The programs export these symbols, so a library
// that left its own visible would be bound to these, and the counters show it.

#include <QComboBox>
#include <QDialog>
#include <QMutex>
#include <QObject>

extern int instObjCnt;

// Stands in for the host's message box.
class DialogShowMessage : public QDialog
{
    Q_OBJECT

public:
    explicit DialogShowMessage(QWidget *parent = nullptr);
    void setTitleText(const QString &text);
    void setMessageText(const QString &text);

    static int constructed;
};

// Stands in for the host's combo box.
class CustComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CustComboBox(QWidget *parent = nullptr);

    static int constructed;
};

// A host class that happens to share the adapter's name.
class OrvenaDLLObject : public QObject
{
    Q_OBJECT

public:
    explicit OrvenaDLLObject(QObject *parent = nullptr);

    static int constructed;
};

// The host's singleton template, with the members of the library's.
template<typename T> class TemplateUtil
{
public:
    template<typename... Args> static T *acquireInstantiate(Args &&...args)
    {
        QMutexLocker lock(&mutex);
        if (!instance) {
            instance = new T(std::forward<Args>(args)...);
            ++instObjCnt;
        }
        ++refCount;
        return instance;
    }
    static void release()
    {
        QMutexLocker lock(&mutex);
        if (refCount > 0 && --refCount == 0) {
            delete instance;
            instance = nullptr;
            --instObjCnt;
        }
    }
    static T *existing() { return instance; }
    static int holderCount() { return refCount; }

private:
    static inline QMutex mutex;
    static inline T *instance = nullptr;
    static inline int refCount = 0;
};

// Explicitly instantiated in the host, so its symbols are there to be bound to.
extern template class TemplateUtil<OrvenaDLLObject>;
