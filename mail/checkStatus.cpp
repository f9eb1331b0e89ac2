#include "checkStatus.h"

#include "pelkMailServer.h"
#include "serverText.h"

#include <Message.h>

#include <cstdio>
#include <cstring>

checkStatus::checkStatus(pelkMailServer& record) : fRecord(record)
{
}

// A trace line may hold a server's text: its control bytes are escaped.
void
checkStatus::trace(const char* line)
{
	std::printf("%s\n", serverText::traced(line, (int32)strlen(line)).String());
	std::fflush(stdout);
}

void
checkStatus::setWindow(const BMessenger& window)
{
	fRecord.locker.Lock();
	fWindow = window;
	fRecord.locker.Unlock();
}

BMessenger
checkStatus::window()
{
	fRecord.locker.Lock();
	BMessenger window = fWindow;
	fRecord.locker.Unlock();
	return window;
}

void
checkStatus::begin()
{
	fRecord.locker.Lock();
	fError = "";
	fRecord.locker.Unlock();
}

// An error's cause may be a server's text of any length: the status line,
// the last result and the trace show it cut.
void
checkStatus::post(const char* text)
{
	BString shown = serverText::status(text);
	noteError(shown.String());
	fRecord.locker.Lock();
	BString line("||| ");
	line << fRecord.hostName << " " << shown;
	fRecord.locker.Unlock();
	trace(line.String());

	BMessenger target = window();
	if (!target.IsValid())
		return;
	BMessage status('StMg');
	status.AddString("pelk:status", shown);
	target.SendMessage(&status);
}

void
checkStatus::fail(const char* cause)
{
	BString status("**ERROR ");
	status << cause << "**";
	post(status.String());
}

BString
checkStatus::firstError()
{
	fRecord.locker.Lock();
	BString error(fError);
	fRecord.locker.Unlock();
	return error;
}

// The check's first error is its result.
void
checkStatus::noteError(const char* status)
{
	if (strncmp(status, "**ERROR", 7) != 0)
		return;
	fRecord.locker.Lock();
	if (fError.Length() == 0)
		fError = status;
	fRecord.locker.Unlock();
}
