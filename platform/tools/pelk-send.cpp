// pelk-send: sends a message to the running application of a signature.
//
//   pelk-send SIGNATURE CODE [FILE...]
//
// CODE is a four-character code (SvSr, or 'SvSr' with its quotes) or the
// name of a platform code; files go with B_REFS_RECEIVED as "refs". It gives
// up after 5 seconds when the application takes no message or gives no
// answer (it is stopped or hanging), saying so.
#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

static const struct {
	const char* name;
	uint32 code;
} kNamedCodes[] = {
	{"B_QUIT_REQUESTED", B_QUIT_REQUESTED},
	{"B_REFS_RECEIVED", B_REFS_RECEIVED},
	{"B_ABOUT_REQUESTED", B_ABOUT_REQUESTED},
	{"B_PULSE", B_PULSE},
};

static int
usage()
{
	fprintf(stderr,
		"usage: pelk-send SIGNATURE CODE [FILE...]\n"
		"  CODE: a four-character code such as SvSr, or B_QUIT_REQUESTED,\n"
		"  B_REFS_RECEIVED (with the files to hand over), B_ABOUT_REQUESTED, B_PULSE\n");
	return 2;
}

static bool
parse_code(std::string text, uint32* code)
{
	for (const auto& named : kNamedCodes) {
		if (text == named.name) {
			*code = named.code;
			return true;
		}
	}
	if (text.size() == 6 && text.front() == '\'' && text.back() == '\'')
		text = text.substr(1, 4);
	if (text.size() != 4)
		return false;
	*code = 0;
	for (char c : text)
		*code = *code << 8 | (unsigned char)c;
	return true;
}

static std::string
absolute(const char* path)
{
	if (path[0] == '/')
		return path;
	char* cwd = getcwd(NULL, 0);
	std::string result = cwd != NULL ? std::string(cwd) + "/" + path : path;
	free(cwd);
	return result;
}

int
main(int argc, char** argv)
{
	if (argc < 3)
		return usage();
	const char* signature = argv[1];
	uint32 code;
	if (!parse_code(argv[2], &code)) {
		fprintf(stderr,
			"pelk-send: unknown message code %s (four characters, or a name "
			"such as B_QUIT_REQUESTED)\n",
			argv[2]);
		return 2;
	}
	BMessage message(code);
	if (code == B_REFS_RECEIVED) {
		if (argc == 3) {
			fprintf(stderr, "pelk-send: B_REFS_RECEIVED needs at least one file\n");
			return 2;
		}
		for (int i = 3; i < argc; i++) {
			entry_ref ref(absolute(argv[i]).c_str());
			message.AddRef("refs", &ref);
		}
	} else if (argc > 3) {
		fprintf(stderr, "pelk-send: files go only with B_REFS_RECEIVED\n");
		return 2;
	}

	status_t status;
	BMessenger target(signature, -1, &status);
	if (status == B_BAD_TEAM_ID) {
		fprintf(stderr, "pelk-send: no running application with signature %s\n", signature);
		return 1;
	}
	if (status == B_OK)
		status = target.SendMessage(&message);
	if (status != B_OK) {
		fprintf(stderr, "pelk-send: cannot send to %s: %s\n", signature, strstatus(status));
		return 1;
	}
	return 0;
}
