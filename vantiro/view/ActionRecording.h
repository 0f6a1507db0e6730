#pragma once

// What RecordingFileHandler::emitActionRecordingFile(did, action) asks of a
// camera's recording.
namespace ActionRecording {
enum Value : int
{
    // Stop recording the camera.
    stop = 0,
    // Recording is on: a session that is not recording begins a file (asking for
    // the frame rate when none is known yet).
    start = 1,
    // End the current file now and begin a new one.
    restart = 2
};
} // namespace ActionRecording
