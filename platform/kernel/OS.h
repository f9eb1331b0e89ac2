// Kernel calls: threads, sleeping and the clock.
//
// Threads are POSIX threads with a table of their own ids. spawn_thread
// creates a thread suspended; resume_thread lets it run. The name is set as
// the operating system's thread name (cut to its 15-byte limit).
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 (*thread_func)(void* data);

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120,
};

const int32 B_OS_NAME_LENGTH = 32;

thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t* exitValue);
// The calling thread's id when name is NULL; otherwise the id of a running
// thread of this process with that name, or B_NAME_NOT_FOUND.
thread_id find_thread(const char* name);
status_t rename_thread(thread_id thread, const char* name);
// The number of threads spawned by spawn_thread that have not ended yet.
int32 count_running_threads();

status_t snooze(bigtime_t microseconds);
// Microseconds since an arbitrary fixed point (a monotonic clock).
bigtime_t system_time();
// Microseconds since the epoch.
bigtime_t real_time_clock_usecs();

#endif
