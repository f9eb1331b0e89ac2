// app-icons DIR NAME: writes the application's icons, as linked into this
// command with its resources, for the desktop's icon theme: DIR/NAME-SIZE.png
// at each size the theme asks for and DIR/NAME.svg, its scalable icon.
#include <AppIcon.h>
#include <AppResources.h>
#include <String.h>

#include <cstdio>

static const int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The scalable icon's nominal size; it is drawn from the large design.
static const int kScalableSize = 128;

int
main(int argc, char** argv)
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
	for (int size : kThemeSizes) {
		BString path(argv[1]);
		path << "/" << argv[2] << "-" << size << ".png";
		if (save_app_icon_png(*resources, size, path.String()) != B_OK) {
			fprintf(stderr, "%s: cannot write %s\n", argv[0], path.String());
			return 1;
		}
	}
	BString path(argv[1]);
	path << "/" << argv[2] << ".svg";
	if (save_app_icon_svg(*resources, kScalableSize, path.String()) != B_OK) {
		fprintf(stderr, "%s: cannot write %s\n", argv[0], path.String());
		return 1;
	}
	return 0;
}
