#pragma once

#include <QString>

class Scribora;

// The library's log: every line goes under the module "------------------- Medical",
// either into the host's process-wide Scribora (shared mode, the default) or into
// a private Scribora writing "~/Documents/Braxel/Log/Vantiro/Vantiro Medical-YYMMDD-NNN.log"
// (private mode). Levels used: 4 for progress, 2 for failures. Safe to call from
// any thread; the set-up functions run in the host's GUI thread.

// Writes one finished text, exactly as given (a '%' in a patient name or URL is
// text). Dropped while the log is closed or its module could not be registered.
void medicalLog(int level, const QString &text);

// The Scribora the log writes to in the current mode: the process-wide one, or
// the private one (created on the first call, never deleted).
Scribora *medicalScribora();
// Private mode: makes the log folder, deletes old log files and creates the one
// file logger. Both modes: hands the file logger (when there is one) to the
// current Scribora, sets its level from [Setting] LogLevel (default 4, clamped
// to 0..7) and starts it.
void setupMedicalLog();
// Deletes the files of the log folder whose name contains "Vantiro Medical-"
// and that were last modified more than 30 days ago; makes the folder when it
// is missing (0700, like the missing folders above it) and narrows a log
// folder of ours that others may read, and the library's logs in it
// ("Vantiro Medical-*.log", to 0600); removes what stands there under such
// a name and is no plain file (a link another user put there, said in the
// next log). A folder that is not the user's alone is left as it is (and
// the private file logger writes no log there).
void cleanupMedicalLogFiles();
// Switches between the shared and the private Scribora, reopens the log and
// registers the module again on the next line.
void resetMedicalLog(bool useShared);
// Closed: every line is dropped until reopenMedicalLog or resetMedicalLog.
void closeMedicalLog();
void reopenMedicalLog();

// "<first Documents location>/Braxel/Log/Vantiro/".
QString medicalLogFolder();
// Personal data (patient name, chart and in-patient number) as it appears in
// log lines: its first character (escaped as HeldFolder::printableName shows
// it) followed by "***"; an empty value stays empty. Every other text from the
// ward service, its settings file or the disk goes into a line through
// HeldFolder::printableName.
QString maskedForLog(const QString &value);

// For checks.
bool isMedicalLogClosed();
bool isMedicalLogShared();
// -2 not yet registered, -1 registration refused, else the module index.
int medicalLogModuleIndex();
