// How many device pixels a unit of the program's coordinates is, and how
// much larger text is drawn, as the desktop asks for it. Read once at start
// from GDK_SCALE, GDK_DPI_SCALE and the X server's Xft.dpi; see the README
// ("How large Pelk is drawn").
#ifndef _DISPLAY_SCALE_H
#define _DISPLAY_SCALE_H

#include <string>
#include <vector>

struct DisplayScale {
	double scale = 1;  // device pixels per unit
	double text = 1;   // multiplies every font size

	bool operator==(const DisplayScale& other) const
	{
		return scale == other.scale && text == other.text;
	}
};

// The rule, on the values as they stand (NULL when unset): a whole
// GDK_SCALE of at least 1 wins; else Xft.dpi / 96 to the nearest 0.25, at
// least 1; else 1. A GDK_DPI_SCALE above 0 multiplies the text. A value
// that cannot be read is ignored, and a line saying so is added to
// complaints.
DisplayScale ChooseDisplayScale(const char* gdkScale, const char* gdkDpiScale, const char* xftDpi,
	std::vector<std::string>* complaints);

// The rule on this process's environment, with the Xft.dpi given (NULL
// when there is none); the complaints go to standard error.
DisplayScale EnvironmentDisplayScale(const char* xftDpi);

#endif
