// Threads, sleeping and the clock on POSIX.
//
// Every thread of the kit is a detached POSIX thread, so a thread that no
// one waits for leaves nothing behind when it ends. A table maps ids to
// threads; wait_for_thread waits on the table's condition until the thread
// is marked ended. The exit values of the most recent ended threads are
// kept a while, so a wait that comes after the end still gets its value.
//
// Threads not made by spawn_thread (the main thread, a std::thread) get an
// id the first time they ask for one and leave the table when they end.
//
// The table is never destroyed: threads may still run while the process
// exits, and no destructor may pull the table from under them.
#include <OS.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

struct Thread {
	thread_id id = 0;
	std::string name;
	pthread_t handle{};
	thread_func function = NULL;
	void* data = NULL;
	bool spawned = false;  // by spawn_thread, not met as a foreign thread
	bool resumed = false;
	bool ended = false;
	status_t exitValue = 0;
};

struct EndedThread {
	thread_id id;
	status_t exitValue;
};

// How many exit values of ended threads are remembered for late waiters.
const size_t kEndedThreadsKept = 1024;

// The OS limit of a thread name, without its NUL.
const size_t kOSNameLength = 15;

struct ThreadTable {
	std::mutex lock;
	std::condition_variable changed;  // a thread was resumed or ended
	std::map<thread_id, std::shared_ptr<Thread>> alive;
	std::deque<EndedThread> ended;
	thread_id nextId = 1;
	int32 running = 0;  // spawned threads that have not ended
};

ThreadTable&
table()
{
	static ThreadTable* sTable = new ThreadTable;
	return *sTable;
}

thread_local thread_id sCurrentThread = 0;

// The name cut to the OS limit, never inside a UTF-8 character.
std::string
os_thread_name(const std::string& name)
{
	if (name.size() <= kOSNameLength)
		return name;
	size_t length = kOSNameLength;
	while (length > 0 && ((unsigned char)name[length] & 0xC0) == 0x80)
		length--;
	return name.substr(0, length);
}

// Called with the table locked.
void
mark_ended(ThreadTable& threads, Thread& thread, status_t exitValue)
{
	thread.ended = true;
	thread.exitValue = exitValue;
	threads.alive.erase(thread.id);
	if (thread.spawned)
		threads.running--;
	threads.ended.push_back({thread.id, exitValue});
	if (threads.ended.size() > kEndedThreadsKept)
		threads.ended.pop_front();
	threads.changed.notify_all();
}

void*
thread_start(void* argument)
{
	std::shared_ptr<Thread> thread(std::move(*(std::shared_ptr<Thread>*)argument));
	delete (std::shared_ptr<Thread>*)argument;
	sCurrentThread = thread->id;

	ThreadTable& threads = table();
	{
		std::unique_lock<std::mutex> guard(threads.lock);
		threads.changed.wait(guard, [&] { return thread->resumed; });
	}
	status_t exitValue = thread->function(thread->data);

	std::lock_guard<std::mutex> guard(threads.lock);
	mark_ended(threads, *thread, exitValue);
	return NULL;
}

// Takes a foreign thread out of the table when it ends.
struct ForeignThreadGuard {
	std::shared_ptr<Thread> thread;

	~ForeignThreadGuard()
	{
		ThreadTable& threads = table();
		std::lock_guard<std::mutex> guard(threads.lock);
		mark_ended(threads, *thread, B_OK);
	}
};

thread_id
register_foreign_thread()
{
	auto thread = std::make_shared<Thread>();
	thread->handle = pthread_self();
	char name[kOSNameLength + 1] = "";
	pthread_getname_np(thread->handle, name, sizeof(name));
	thread->name = name;

	ThreadTable& threads = table();
	{
		std::lock_guard<std::mutex> guard(threads.lock);
		thread->id = threads.nextId++;
		threads.alive[thread->id] = thread;
	}
	thread_local ForeignThreadGuard sGuard;
	sGuard.thread = thread;
	sCurrentThread = thread->id;
	return thread->id;
}

}  // namespace

// The priority is accepted but not applied: ordinary users may not raise
// POSIX thread priorities, and nothing here depends on them.
thread_id
spawn_thread(thread_func function, const char* name, int32 /*priority*/, void* data)
{
	if (function == NULL)
		return B_BAD_VALUE;
	auto thread = std::make_shared<Thread>();
	thread->name = name != NULL ? name : "unnamed thread";
	thread->function = function;
	thread->data = data;
	thread->spawned = true;

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);

	ThreadTable& threads = table();
	std::lock_guard<std::mutex> guard(threads.lock);
	thread->id = threads.nextId++;
	auto* argument = new std::shared_ptr<Thread>(thread);
	int error = pthread_create(&thread->handle, &attributes, thread_start, argument);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete argument;
		return error == EAGAIN ? B_NO_MORE_THREADS : B_NO_MEMORY;
	}
	// The new thread waits for resume_thread, so its handle is valid here.
	pthread_setname_np(thread->handle, os_thread_name(thread->name).c_str());
	threads.alive[thread->id] = thread;
	threads.running++;
	return thread->id;
}

status_t
resume_thread(thread_id id)
{
	ThreadTable& threads = table();
	std::lock_guard<std::mutex> guard(threads.lock);
	auto found = threads.alive.find(id);
	if (found == threads.alive.end())
		return B_BAD_THREAD_ID;
	Thread& thread = *found->second;
	if (!thread.spawned || thread.resumed)
		return B_BAD_THREAD_STATE;
	thread.resumed = true;
	threads.changed.notify_all();
	return B_OK;
}

// Waiting for a thread that was never resumed resumes it.
status_t
wait_for_thread(thread_id id, status_t* exitValue)
{
	if (id == find_thread(NULL))
		return B_BAD_THREAD_ID;
	ThreadTable& threads = table();
	std::unique_lock<std::mutex> guard(threads.lock);
	auto found = threads.alive.find(id);
	if (found == threads.alive.end()) {
		for (const EndedThread& ended : threads.ended) {
			if (ended.id == id) {
				if (exitValue != NULL)
					*exitValue = ended.exitValue;
				return B_OK;
			}
		}
		return B_BAD_THREAD_ID;
	}
	std::shared_ptr<Thread> thread = found->second;
	if (thread->spawned && !thread->resumed) {
		thread->resumed = true;
		threads.changed.notify_all();
	}
	threads.changed.wait(guard, [&] { return thread->ended; });
	if (exitValue != NULL)
		*exitValue = thread->exitValue;
	return B_OK;
}

thread_id
find_thread(const char* name)
{
	if (name == NULL)
		return sCurrentThread != 0 ? sCurrentThread : register_foreign_thread();
	ThreadTable& threads = table();
	std::lock_guard<std::mutex> guard(threads.lock);
	for (const auto& [id, thread] : threads.alive) {
		if (thread->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t
rename_thread(thread_id id, const char* name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	ThreadTable& threads = table();
	std::lock_guard<std::mutex> guard(threads.lock);
	auto found = threads.alive.find(id);
	if (found == threads.alive.end())
		return B_BAD_THREAD_ID;
	// A thread in the table has not ended, so its handle is still valid.
	Thread& thread = *found->second;
	thread.name = name;
	pthread_setname_np(thread.handle, os_thread_name(thread.name).c_str());
	return B_OK;
}

int32
count_running_threads()
{
	ThreadTable& threads = table();
	std::lock_guard<std::mutex> guard(threads.lock);
	return threads.running;
}

status_t
snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	timespec left;
	left.tv_sec = (time_t)(microseconds / 1000000);
	left.tv_nsec = (long)(microseconds % 1000000) * 1000;
	while (nanosleep(&left, &left) != 0) {
		if (errno != EINTR)
			return B_ERROR;
	}
	return B_OK;
}

namespace {

bigtime_t
clock_usecs(clockid_t clock)
{
	timespec now;
	clock_gettime(clock, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

bigtime_t
system_time()
{
	return clock_usecs(CLOCK_MONOTONIC);
}

bigtime_t
real_time_clock_usecs()
{
	return clock_usecs(CLOCK_REALTIME);
}
