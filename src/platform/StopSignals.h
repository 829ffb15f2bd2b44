// SIGTERM and SIGHUP (a system shutdown, `kill`, a closed session) reach the program as a byte in a
// pipe that the window's event loop watches, so that they end it through its own close instead of
// killing it. The handler only writes to the pipe: it may run on any thread.
#pragma once

// Installs the handlers (once per process) and answers the pipe's reading end; -1 when no pipe
// could be made, and the signals then keep their default.
int WatchStopSignals();
// The last of the signals that came since the previous call, 0 when none; never blocks.
int TakeStopSignal(int fd);

// Set while the window closes on a stop signal: from then on nothing asks the operator or waits for
// an answer, and the open dialogs keep their edits without a question. Main thread.
void SetStopClosing(bool closing);
bool StopClosing();
