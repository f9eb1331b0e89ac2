// A small application for the process tests: it prints what reaches it,
// one line per event, on standard output. Its signature comes from
// PELK_PROBE_SIGNATURE.
#include <Application.h>
#include <Entry.h>
#include <Message.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns a code into its four characters, highest byte first: shifts of 24, 16, 8 and 0 give S, v,
// S, r for 'SvSr'.
std::string
code_text(uint32 what)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += (char)(what >> shift);
	return text;
}

class ProbeApp : public BApplication {
public:
	ProbeApp() : BApplication(getenv("PELK_PROBE_SIGNATURE")) {}

	void ReadyToRun() override { Say("ready"); }
	void RefsReceived(BMessage* message) override
	{
		std::string line = "refs";
		entry_ref ref;
		// Stops at the first index without a ref, so several files share one line, such as "refs
		// /a /b remote".
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
			line += std::string(" ") + ref.path();
		line += message->IsSourceRemote() ? " remote" : " local";
		Say(line);
	}
	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		// Reports the relaunch on its way through and still passes it on, so the base class
		// handles it as usual.
		if (message->what == B_SILENT_RELAUNCH) {
			const char* id = message->FindString("startup_id");
			Say(std::string("relaunch ") + (id != NULL ? id : "without an id"));
		}
		BApplication::DispatchMessage(message, handler);
	}
	void MessageReceived(BMessage* message) override
	{
		Say("message " + code_text(message->what)
			+ (message->IsSourceRemote() ? " remote" : " local"));
	}
	bool QuitRequested() override
	{
		Say("quit");
		return true;
	}

private:
	void Say(const std::string& line)
	{
		printf("%s\n", line.c_str());
		// Output to a pipe is normally held back in a buffer; flushing lets a reader waiting for
		// this line see it now.
		fflush(stdout);
	}
};

}  // namespace

int
main()
{
	ProbeApp app;
	if (app.InitCheck() != B_OK)
		return 1;
	app.Run();
	return 0;
}
