// checkStatus: what a check of one mailbox record tells as it goes: each
// status text to the main window (a 'StMg' message) and as a trace line on
// standard output, and the check's first error, which becomes its result.
// A server's text in a status is cut as serverText shows it, and a trace
// line escapes its control bytes.
//
// It touches only its own fields and reads the record's host name for the
// trace. Its fields are guarded by the record's lock, taken inside; it
// never holds it while sending.
#ifndef PELK_CHECK_STATUS_H
#define PELK_CHECK_STATUS_H

#include <Messenger.h>
#include <String.h>

class pelkMailServer;

class checkStatus {
public:
	explicit checkStatus(pelkMailServer& record);

	// One line of the trace, whatever the record.
	static void trace(const char* line);

	// Where the statuses of the checks from now on go.
	void setWindow(const BMessenger& window);
	BMessenger window();
	// A check begins: no error yet.
	void begin();
	void post(const char* text);
	// Posts "**ERROR cause**".
	void fail(const char* cause);
	// The check's first error status; empty when none came.
	BString firstError();

private:
	void noteError(const char* status);

	pelkMailServer& fRecord;
	BMessenger fWindow;  // where the check's status and cells go
	BString fError;      // the first error status of the check under way
};

#endif
