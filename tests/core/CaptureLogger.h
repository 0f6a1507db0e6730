#pragma once

// The older name of the shared log capture, kept for the log-in tests until
// they include TestLogCapture.h themselves.
#include "TestLogCapture.h"

using CaptureLogger = TestLogCapture;
