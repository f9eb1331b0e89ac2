// Writes valid flattened messages into a folder, as the fuzzer's seeds.
#include <Message.h>

#include <Entry.h>

#include <cstdio>
#include <string>

namespace {

// Flattens into a buffer of exactly the size the message reports and writes those bytes as they
// are, with no header or terminator. An existing file of that name is replaced; one that cannot be
// opened is reported and skipped.
void
write_seed(const std::string& folder, const char* name, const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	message.Flatten(bytes.data(), (ssize_t)bytes.size());
	FILE* file = fopen((folder + "/" + name).c_str(), "wb");
	if (file == NULL) {
		perror(name);
		return;
	}
	fwrite(bytes.data(), 1, bytes.size(), file);
	fclose(file);
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
		return 2;
	}
	std::string folder = argv[1];

	write_seed(folder, "empty", BMessage('SvSr'));

	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", 2);
	// Adding to an existing name appends a value, so after two rounds each of these fields holds
	// two, in step with the length of 2 above. The second entry has an empty host name.
	for (const char* host : {"pop.example.org", ""}) {
		settings.AddString("hostname", host);
		settings.AddString("username", "anna");
		settings.AddString("password", "");
		settings.AddInt32("frequency", 5);
		settings.AddString("audio_file", "/usr/share/sounds/new-mail.wav");
		settings.AddString("command", "xterm -e mutt &");
	}
	write_seed(folder, "settings", settings);

	BMessage every('evry');
	every.AddBool("bool", true);
	every.AddInt8("int8", -1);
	every.AddInt16("int16", 300);
	every.AddInt64("int64", -5);
	every.AddFloat("float", 0.5f);
	every.AddDouble("double", 1e100);
	every.AddPointer("pointer", &every);
	every.AddPoint("point", BPoint(1, 2));
	every.AddRect("rect", BRect(100, 100, 300, 480));
	entry_ref ref("/tmp/sound.wav");
	every.AddRef("refs", &ref);
	// The length is given explicitly because the data begins with a zero byte.
	every.AddData("raw", B_RAW_TYPE, "\0\1\2\3", 4);
	write_seed(folder, "every-type", every);

	// Builds messages within messages: the field "nested" holds two values, and the first contains
	// the settings message one level further down.
	BMessage nested('nest');
	nested.AddMessage("settings", &settings);
	BMessage outer('outr');
	outer.AddMessage("nested", &nested);
	outer.AddMessage("nested", &every);
	write_seed(folder, "nested", outer);
	return 0;
}
