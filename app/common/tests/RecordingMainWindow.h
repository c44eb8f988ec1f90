#pragma once
// The recording main window moved to the application's test kit; suites that name it here keep
// finding it.

#include "../../testing/RecordingMainWindow.h"
