// BApplication: the process's main looper, run in the main thread.
//
// The application's signature names a per-user local socket (an owner-only
// folder under $XDG_RUNTIME_DIR). The first instance of a single-launch
// application listens on it; a second start hands its file arguments to
// the first as B_REFS_RECEIVED and exits. Messages from other processes of
// the same user arrive as if posted to the application; a peer of another
// user is refused.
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

	// Runs the loop in the calling thread until Quit(); returns its thread id.
	thread_id Run() override;
	void Quit() override;
	// The default asks every window, in turn, to quit (QuitRequested, then
	// Quit) and answers true only when all of them agreed.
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

	bigtime_t LoopTimeout() const override;
	void LoopTimedOut() override;
	int LoopDescriptor() const override;
	void LoopDescriptorReady() override;

	struct Private;

private:
	void Init(const char* signature, status_t* error);

	std::unique_ptr<Private> fPrivate;
	status_t fInitStatus;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
