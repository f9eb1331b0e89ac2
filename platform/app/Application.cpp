// BApplication: the process's looper, run in the main thread by Run().
//
// The constructor binds the signature's socket (AppPort). When another
// instance of this user already listens there, the constructor hands that
// instance this start's file arguments as B_REFS_RECEIVED (with none, a
// B_SILENT_RELAUNCH) and ends the process with 0: a single launch. Windows register themselves; the
// default QuitRequested asks each of them to quit.
#include <Application.h>

#include <AppResources.h>

#include <Entry.h>
#include <LayerDisplayChoice.h>
#include <Message.h>

#include "AppPort.h"
#include "AppSocket.h"
#include "LooperQueue.h"
#include "MessageDelivery.h"
#include "QuitSignals.h"
#include "TokenTable.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

BApplication* be_app = NULL;
BMessenger be_app_messenger;

struct BApplication::Private {
	std::string signature;
	std::shared_ptr<BLooper::Queue> queue;
	std::unique_ptr<AppPort> port;

	mutable std::mutex windowsLock;
	std::vector<std::pair<BWindow*, BLooper*>> windows;

	std::atomic<bool> launching{true};
	std::atomic<bigtime_t> pulseRate{0};
	std::atomic<bigtime_t> nextPulse{B_INFINITE_TIMEOUT};

	// Quit requests posted while QuitRequested ran (serials in
	// [ignoreFrom, ignoreTo)) belong to that quit and are dropped.
	bool quitting = false;
	uint64 ignoreFrom = 0;
	uint64 ignoreTo = 0;

	int signalDescriptor = -1;
	int32 exitStatus = 0;
};

// The files named on this start's command line (arguments that begin with
// "-" are options, not files), as absolute paths.
static std::vector<std::string>
argument_files()
{
	std::ifstream file("/proc/self/cmdline", std::ios::binary);
	std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<std::string> arguments;
	for (size_t start = 0; start < all.size();) {
		size_t end = all.find('\0', start);
		if (end == std::string::npos)
			end = all.size();
		arguments.push_back(all.substr(start, end - start));
		start = end + 1;
	}
	std::vector<std::string> files;
	char* cwd = getcwd(NULL, 0);
	for (size_t i = 1; i < arguments.size(); i++) {
		const std::string& argument = arguments[i];
		if (argument.empty() || argument[0] == '-')
			continue;
		if (argument[0] == '/' || cwd == NULL)
			files.push_back(argument);
		else
			files.push_back(std::string(cwd) + "/" + argument);
	}
	free(cwd);
	return files;
}

static BMessage
refs_message(const std::vector<std::string>& files)
{
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : files) {
		entry_ref ref(path.c_str());
		refs.AddRef("refs", &ref);
	}
	return refs;
}

// The launcher's startup id goes along, so that the running instance can
// show its window as this start's answer (the desktop's focus rules go by it).
static BMessage
relaunch_message()
{
	BMessage relaunch(B_SILENT_RELAUNCH);
	if (const char* id = getenv("DESKTOP_STARTUP_ID"))
		relaunch.AddString("startup_id", id);
	return relaunch;
}

BApplication::BApplication(const char* signature) : BApplication(signature, NULL)
{
}

BApplication::BApplication(const char* signature, status_t* error)
	: BLooper(signature),
	  fPrivate(std::make_unique<Private>()),
	  fInitStatus(B_NO_INIT)
{
	Init(signature, error);
}

void
BApplication::Init(const char* signature, status_t* error)
{
	fPrivate->queue = TokenTable::Default().QueueOf(_Token());
	if (be_app != NULL)
		fInitStatus = B_ALREADY_RUNNING;
	else if (signature == NULL || std::string(signature).compare(0, 12, "application/") != 0)
		fInitStatus = B_BAD_VALUE;
	else {
		fPrivate->signature = signature;
		be_app = this;
		be_app_messenger = BMessenger(this);
		fInitStatus = B_OK;
		fPrivate->signalDescriptor = QuitSignals::Install();
		// A wrong display is refused before a running instance is asked.
		layer_chosen_display();
		status_t status = StartPort(signature);
		if (status != B_OK)
			fprintf(stderr, "%s: messages from other applications are off: %s\n", signature,
				strstatus(status));
	}
	if (fInitStatus != B_OK)
		fprintf(stderr, "Cannot start the application \"%s\": %s\n",
			signature != NULL ? signature : "", strstatus(fInitStatus));
	if (error != NULL)
		*error = fInitStatus;
}

// The launch flags of the program's resources; a program without resources
// is launched once, like a single-launch one.
static uint32
launch_behaviour()
{
	const app_resources* resources = be_app_resources();
	return resources != NULL ? resources->flags & B_LAUNCH_MASK : (uint32)B_SINGLE_LAUNCH;
}

// Binds the socket, or hands this start's files to the instance that has
// it and ends the process (unless the program may run more than once).
status_t
BApplication::StartPort(const char* signature)
{
	std::vector<std::string> files = argument_files();
	fPrivate->port = std::make_unique<AppPort>(signature, be_app_messenger);
	status_t status = fPrivate->port->Listen();
	if (status == B_ALREADY_RUNNING && launch_behaviour() != B_MULTIPLE_LAUNCH) {
		status_t sent =
			AppSocket::Send(signature, files.empty() ? relaunch_message() : refs_message(files));
		if (sent != B_OK) {
			fprintf(stderr, "%s runs already, and it could not be %s: %s\n", signature,
				files.empty() ? "asked to show its window" : "handed the files", strstatus(sent));
			exit(1);
		}
		exit(0);
	}
	if (status != B_OK)
		fPrivate->port.reset();
	if (!files.empty()) {
		BMessage refs = refs_message(files);
		PostMessage(&refs);
	}
	return status;
}

BApplication::~BApplication()
{
	// The listener first: it posts to this application.
	fPrivate->port.reset();
	QuitWindows(false);
	if (be_app == this) {
		be_app = NULL;
		QuitSignals::Uninstall();
	}
	if (fPrivate->exitStatus != 0) {
		fflush(NULL);
		exit(fPrivate->exitStatus);
	}
}

const char*
BApplication::Signature() const
{
	return fPrivate->signature.c_str();
}

thread_id
BApplication::Run()
{
	if (Lock()) {
		ReadyToRun();
		fPrivate->launching = false;
		Unlock();
	}
	_RunInCallingThread();
	return Thread();
}

void
BApplication::Quit()
{
	if (!Lock())
		return;  // quit already
	_Retire();
	Unlock();
}

bool
BApplication::QuitRequested()
{
	BLocker& lock = fPrivate->queue->lock;
	int32 held = 0;
	for (; lock.IsLocked(); held++)
		lock.Unlock();
	bool agreed = QuitWindows(true);
	for (; held > 0; held--)
		lock.Lock();
	return agreed;
}

bool
BApplication::QuitWindows(bool ask)
{
	std::vector<BMessenger> windows;
	{
		std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
		for (const auto& [window, looper] : fPrivate->windows)
			windows.push_back(BMessenger(looper, looper));
	}
	for (const BMessenger& window : windows) {
		// A window that closed meanwhile cannot be locked: it is done.
		if (!window.LockTarget())
			continue;
		BLooper* looper;
		window.Target(&looper);
		if (ask && !looper->QuitRequested()) {
			looper->Unlock();
			return false;
		}
		looper->Quit();
	}
	return true;
}

void
BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_QUIT_REQUESTED: QuitOnRequest(message); break;
		case B_REFS_RECEIVED: RefsReceived(message); break;
		case B_SILENT_RELAUNCH: ShowMainWindow(message); break;
		case B_READY_TO_RUN: ReadyToRun(); break;
		case B_ABOUT_REQUESTED: AboutRequested(); break;
		case B_PULSE: Pulse(); break;
		case B_ARGV_RECEIVED: {
			std::vector<char*> argv;
			const char* argument;
			for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
				argv.push_back(const_cast<char*>(argument));
			argv.push_back(NULL);
			ArgvReceived((int32)argv.size() - 1, argv.data());
			break;
		}
		default: BLooper::DispatchMessage(message, handler);
	}
}

BMessenger
BApplication::_MainWindow() const
{
	std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
	if (fPrivate->windows.empty())
		return BMessenger();
	return BMessenger(fPrivate->windows.front().second, fPrivate->windows.front().second);
}

// The main window brings itself to the front (BWindow answers
// B_SILENT_RELAUNCH).
void
BApplication::ShowMainWindow(BMessage* message)
{
	_MainWindow().SendMessage(message);
}

void
BApplication::QuitOnRequest(BMessage* message)
{
	Private& p = *fPrivate;
	uint64 serial = message->_Delivery()->serial;
	int32 status;
	if (message->FindInt32("_exit_status", &status) == B_OK && p.exitStatus == 0)
		p.exitStatus = status;
	if (p.quitting || (serial >= p.ignoreFrom && serial < p.ignoreTo))
		return;
	p.quitting = true;
	uint64 from = p.queue->NextSerial();
	bool agreed = QuitRequested();
	p.quitting = false;
	if (agreed) {
		Quit();
		return;
	}
	p.ignoreFrom = from;
	p.ignoreTo = p.queue->NextSerial();
}

void
BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void
BApplication::ReadyToRun()
{
}

void
BApplication::ArgvReceived(int32, char**)
{
}

void
BApplication::RefsReceived(BMessage*)
{
}

void
BApplication::AboutRequested()
{
}

void
BApplication::Pulse()
{
}

void
BApplication::SetPulseRate(bigtime_t rate)
{
	fPrivate->pulseRate = rate;
	fPrivate->nextPulse = rate > 0 ? system_time() + rate : B_INFINITE_TIMEOUT;
	fPrivate->queue->Wake();
}

bigtime_t
BApplication::LoopTimeout() const
{
	return fPrivate->nextPulse;
}

void
BApplication::LoopTimedOut()
{
	bigtime_t rate = fPrivate->pulseRate;
	if (rate <= 0)
		return;
	fPrivate->nextPulse = system_time() + rate;
	Pulse();
}

int
BApplication::LoopDescriptor() const
{
	return fPrivate->signalDescriptor;
}

// Outside the signal handler: the quit runs as any other.
void
BApplication::LoopDescriptorReady()
{
	if (QuitSignals::Take())
		PostMessage(B_QUIT_REQUESTED);
}

bool
BApplication::IsLaunching() const
{
	return fPrivate->launching;
}

int32
BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
	return (int32)fPrivate->windows.size();
}

BWindow*
BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
	if (index < 0 || index >= (int32)fPrivate->windows.size())
		return NULL;
	return fPrivate->windows[index].first;
}

void
BApplication::_AddWindow(BWindow* window, BLooper* looper)
{
	std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
	fPrivate->windows.emplace_back(window, looper);
}

void
BApplication::_RemoveWindow(BWindow* window)
{
	std::lock_guard<std::mutex> guard(fPrivate->windowsLock);
	std::erase_if(fPrivate->windows, [window](const auto& entry) { return entry.first == window; });
}
