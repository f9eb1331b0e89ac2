// BApplication: the process's main looper, run in the main thread.
//
// The application's signature names a per-user local socket (an owner-only
// folder under $XDG_RUNTIME_DIR; AppSocket.h). The first instance listens
// on it and gets its own file arguments as B_REFS_RECEIVED; a second start
// (every application is single launch) hands its file arguments to the
// first as B_REFS_RECEIVED, or, with none, sends it B_SILENT_RELAUNCH
// (which brings its main window, the first one made, to the front), and
// ends the process with 0 inside the constructor. File arguments are the
// command line's arguments that do not begin with "-", made absolute.
// Messages from other processes of the same user arrive as if posted to
// the application, with IsSourceRemote(); a peer of another user is
// refused. When the socket cannot be had (a folder that is not ours
// alone), the application runs without it and says so.
//
// SIGTERM, SIGHUP and SIGINT ask the application to quit, as a
// B_QUIT_REQUESTED does (QuitSignals.h). A quit request that carries the
// int32 "_exit_status" (the layer's own, e.g. a lost display) makes the
// process exit with that status once the application object is deleted.
//
// be_app is NULL again once the application object is deleted; threads
// that outlive it should reach it through messengers, which fail safely.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>
#include <Messenger.h>

class BWindow;

class BApplication : public BLooper {
public:
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const;

	// Calls ReadyToRun, then runs the loop in the calling thread until
	// Quit(); returns the thread's id.
	thread_id Run() override;
	// Ends Run() (from any thread, with the application locked); the
	// application object stays until its owner deletes it, and the windows
	// still open are quit then.
	void Quit() override;
	// The default asks every window, in turn, to quit (QuitRequested, then
	// Quit) and answers true only when all of them agreed. It asks with the
	// application's lock let go, so a window thread waiting for that lock
	// cannot hold up its own quitting. A B_QUIT_REQUESTED that comes while
	// the application is quitting (posted during QuitRequested) has no
	// effect.
	bool QuitRequested() override;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AboutRequested();
	virtual void Pulse();
	void SetPulseRate(bigtime_t rate);

	bool IsLaunching() const;
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;

	// Windows add themselves when they are made and leave when they are
	// deleted; the looper is the same object seen as a looper.
	void _AddWindow(BWindow* window, BLooper* looper);
	void _RemoveWindow(BWindow* window);
	// The main window: the first one made that is still there (none: an
	// empty messenger).
	BMessenger _MainWindow() const;

	bigtime_t LoopTimeout() const override;
	void LoopTimedOut() override;
	int LoopDescriptor() const override;
	void LoopDescriptorReady() override;

	struct Private;

private:
	void Init(const char* signature, status_t* error);
	status_t StartPort(const char* signature);
	void QuitOnRequest(BMessage* message);
	void ShowMainWindow(BMessage* message);
	// Asks (or, with ask false, just tells) every window to quit.
	bool QuitWindows(bool ask);

	std::unique_ptr<Private> fPrivate;
	status_t fInitStatus;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
