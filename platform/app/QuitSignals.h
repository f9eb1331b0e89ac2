// QuitSignals: SIGTERM, SIGHUP and SIGINT (logout, shutdown, Ctrl-C) become
// quit requests. The handler does nothing but write the signal's number
// into a pipe; the application's loop waits on the pipe's other end and
// posts B_QUIT_REQUESTED, so the program quits as its "Quit" does, saving
// first.
#ifndef _QUIT_SIGNALS_H
#define _QUIT_SIGNALS_H

class QuitSignals {
public:
	// Installs the handlers; the descriptor to wait on, -1 when there is none.
	static int Install();
	// Gives the default actions back.
	static void Uninstall();
	// Empties the pipe; true when a signal had come.
	static bool Take();
	// Whether a signal has come since the start, taken or not: a window
	// that waits for the user (an alert) stops waiting then.
	static bool Came();
};

#endif
