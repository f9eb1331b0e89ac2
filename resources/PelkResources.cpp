// Pelk's application resources, read by the platform before the program
// runs: its signature, version, launch flags and icons.
#include "PelkIcons.h"

#include <AppResources.h>

const app_resources app_resources_of_program = {
	"application/x-vnd.QRV-Pelk",
	"application/x-vnd.QRV-Pelk",
	{0, 0, 1, B_DEVELOPMENT_VERSION, 0, "Pelk",
		"Utility to check multiple mailboxes for messages. "},
	{0, 0, 0, 0, 0, "", ""},
	B_SINGLE_LAUNCH,
	{32, 32, kPelkLargeIcon.data()},
	{16, 16, kPelkMiniIcon.data()},
	kPelkVectorIcon,
	kPelkMiniVectorIcon,
	PELK_BUILT_ICON_FILE,
};
