// The program's shared state: the open program with its companions, the motor wiring, and
// the port and download flags. One instance lives for the whole run; tests make their own.
#pragma once

#include "document/task_table.h"
#include "language/motor_wiring.h"

#include <QString>

struct AppState {
    TaskTable program;
    MotorWiring wiring;
    bool AutoPort = false;       // port selection is Automatic: Initialize searches COM1-COM4
    bool PortTestFailed = false; // set by Test when the RCX is not ready for a download
    QString DownloadKind;        // "Firm", "Prog" or empty
    bool RunAfterDownload = false;
    int DownloadSeconds = 0; // countdown shown while a program downloads
    bool ErrorConsoleShown = false;
};
