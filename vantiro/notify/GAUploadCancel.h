#pragma once

#include <QObject>

#include <atomic>

// Tells running statistics uploads to give up (the manager is going away).
class GAUploadCancel : public QObject
{
    Q_OBJECT

public:
    void cancel()
    {
        flag = true;
        emit cancelled();
    }
    bool isCancelled() const { return flag; }

signals:
    void cancelled();

private:
    std::atomic<bool> flag{false};
};
