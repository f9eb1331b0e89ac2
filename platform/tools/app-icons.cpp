// app-icons DIR NAME: writes the application's icons, as linked into this
// command with its resources, to DIR/NAME-32.png and DIR/NAME-16.png for the
// desktop's icon theme.
#include <AppIcon.h>
#include <AppResources.h>
#include <String.h>

#include <cstdio>

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
		return 2;
	}
	const app_resources* resources = be_app_resources();
	if (resources == NULL) {
		fprintf(stderr, "%s: no application resources are linked in\n", argv[0]);
		return 1;
	}
	const struct {
		const app_icon& icon;
		int size;
	} icons[] = {{resources->large_icon, 32}, {resources->mini_icon, 16}};
	for (const auto& entry : icons) {
		BString path(argv[1]);
		path << "/" << argv[2] << "-" << entry.size << ".png";
		if (save_app_icon_png(entry.icon, path.String()) != B_OK) {
			fprintf(stderr, "%s: cannot write %s\n", argv[0], path.String());
			return 1;
		}
	}
	return 0;
}
