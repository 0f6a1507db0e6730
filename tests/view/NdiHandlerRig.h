#pragma once

// The NDI handler on the service double's link, without Lumavex (the program
// folder is empty): for the checks of its requests, replies, groups and
// receivers. Header-only.
#include <NDIClientSocket.h>
#include <NDIHandler.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageType.h>
#include <NdiServiceDouble.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class NdiHandlerRig
{
public:
    // Starts the double and a handler on it; waits for all three connections.
    bool start(DBManager *db = nullptr)
    {
        service.reset(new NdiServiceDouble(NdiLinkEndpoint::serverPath()));
        // List replies only when a check sends them.
        service->deviceListReply.clear();
        // Group list requests (15) only when a check sends them.
        service->requestGroups = false;
        if (!service->listen())
            return false;
        NDIHandler::Config config;
        config.programFolder = empty.path();
        config.reconnectSteps = 4;
        handler.reset(new NDIHandler(db, config));
        ndiHandler = handler.get();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && (service->hellos(0) < 1 || service->hellos(1) < 1 ||
                                          service->hellos(2) < 1 || service->frames(0).size() < 3))
            QTest::qWait(10);
        return service->hellos(0) == 1 && service->hellos(1) == 1 && service->hellos(2) == 1;
    }

    void stop()
    {
        if (handler) {
            handler->readyToClose();
            handler.reset();
        }
        ndiHandler = nullptr;
        service.reset();
    }

    ~NdiHandlerRig() { stop(); }

    // Command frames of one type so far.
    QList<NdiSocketMessage> commands(int type) const
    {
        QList<NdiSocketMessage> result;
        for (const NdiSocketMessage &frame : service->frames(NdiCommandConnection))
            if (frame.type == type)
                result << frame;
        return result;
    }
    // Waits until count command frames of the type arrived (10 s).
    bool waitCommands(int type, int count) const
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && commands(type).size() < count)
            QTest::qWait(5);
        return commands(type).size() >= count;
    }

    // Everything the Lumavex of the test's home logged so far.
    static QString lumavexLog()
    {
        QString text;
        QDirIterator files(QDir::homePath() + "/Documents/Braxel/Log/Lumavex", {"*.log"}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir empty;
    std::unique_ptr<NdiServiceDouble> service;
    std::unique_ptr<NDIHandler> handler;
};
