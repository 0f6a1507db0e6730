#pragma once

// Shared by the tests of the view's stream sessions: simulated cameras that
// answer CGI and stream over RTSP on their own 127.0.0.N, short session waits,
// and the release thread's bookkeeping.
#include "ViewTestKit.h"

#include <RtspClientSession.h>

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class CameraLabel;
class QLabel;
class QTemporaryDir;
class RecordingFileHandler;
class RtspCameraServer;
class SimCamera;
class TestLogCapture;

namespace StreamViewKit {

// A camera of the fleet (simulator index n answers on 127.0.0.<n+1>) serving
// HTTP CGI on port 80 and RTSP on 554 with these "rtsp" settings (see camsim
// --help; by default 640x360 H.264 without audio), account "admin".
SimCamera *startStreamingCamera(ViewTestKit::CameraFleet &fleet, int simIndex,
                                const QJsonObject &rtsp = QJsonObject(),
                                const QString &password = QStringLiteral("admin"));
RtspCameraServer *rtspServerOf(SimCamera *camera);
// The camera as the view should find it in the data model for that index.
ViewTestKit::CameraSpec specFor(const QString &name, int simIndex,
                                const QString &password = QStringLiteral("admin"));

// Session waits for tests: silence noticed after streamWatchMs.
RtspClientSession::Timing quickTiming(int streamWatchMs = 2000);

// Sessions handed to a release thread and not yet deleted (the process-wide count).
int sessionsBeingReleased();
// Waits (processing events) until that count is 0.
bool waitForReleases(int timeoutMs = 15000);

// The state the stream tests share: the data model with its cameras, a
// recording folder on storage that reads as half free, the window with its
// view, and the recording handler the view uses. A test class derives from it
// beside QObject and calls the case and test hooks from its slots.
class StreamViewFixture
{
public:
    StreamViewFixture();
    virtual ~StreamViewFixture();

    bool initCase();
    void initTest(TestLogCapture &capture);
    // Gives everything back; false when a session was not deleted on the
    // release thread or still holds FFmpeg objects.
    bool cleanupTest(TestLogCapture &capture, bool failed);
    void cleanupCase();

    bool openWindow();
    // The group in the layout, as the main page shows it (a layout switch
    // builds the page).
    bool showGroup(int gid, int layout);
    CameraLabel *gridTile(int k) const;
    QLabel *gridState(int k) const;
    QLabel *gridName(int k) const;
    CameraLabel *singleTile() const;
    QLabel *singleState() const;
    // Cameras stored in the model, then a group of them in that order; the
    // group's gid or -1.
    int addCameras(const QList<ViewTestKit::CameraSpec> &specs, QList<int> *dids, const QString &group);
    // Recording on for the camera, with a known frame rate.
    bool enableRecording(int did);
    // Runs the event loop until a timer of the retry delay, started now, has
    // fired. Timers of one thread fire in order of their deadlines, so any
    // retry scheduled before this call has run by its return, however late.
    void waitPastRetryDelay();

    std::unique_ptr<ViewTestKit::ModelRig> rig;
    std::unique_ptr<QTemporaryDir> recordings;
    std::unique_ptr<ViewTestKit::ViewWindow> window;
    StackedWidgetView *view = nullptr;
    RecordingFileHandler *handler = nullptr;
};

} // namespace StreamViewKit
