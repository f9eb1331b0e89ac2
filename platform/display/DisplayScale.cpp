/*
 * Works out the drawing scale and the text factor from three settings given as text.
 * EnvironmentDisplayScale fetches the two GDK variables, passes them on with the caller's Xft.dpi,
 * and prints the complaints that come back. ChooseDisplayScale itself touches neither the
 * environment nor stderr, so it can be tried on any values.
 */
#include <DisplayScale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// A number with nothing after it, or false.
static bool
ReadNumber(const char* text, double* value)
{
	char* end = nullptr;
	*value = strtod(text, &end);
	// Blanks after the number are allowed: "2 " reads as 2, while "2x" fails. When strtod finds no
	// number, end stays at text.
	while (end != text && (*end == ' ' || *end == '\t' || *end == '\n'))
		end++;
	return end != text && *end == '\0' && std::isfinite(*value);
}

static void
Complain(std::vector<std::string>* complaints, const char* name, const char* value,
	const char* wanted)
{
	complaints->push_back(std::string("Pelk display: ") + name + " \"" + value + "\" is not "
		+ wanted + "; it is ignored");
}

DisplayScale
ChooseDisplayScale(const char* gdkScale, const char* gdkDpiScale, const char* xftDpi,
	std::vector<std::string>* complaints)
{
	DisplayScale chosen;
	double value = 0;
	bool whole = false;
	// An empty variable counts as unset, as a shell's VAR= leaves it.
	if (gdkScale != nullptr && gdkScale[0] == '\0')
		gdkScale = nullptr;
	if (gdkDpiScale != nullptr && gdkDpiScale[0] == '\0')
		gdkDpiScale = nullptr;
	if (gdkScale != nullptr) {
		whole =
			ReadNumber(gdkScale, &value) && value >= 1 && value == std::floor(value) && value <= 16;
		if (whole)
			chosen.scale = value;
		else
			Complain(complaints, "GDK_SCALE", gdkScale, "a whole number from 1 to 16");
	}
	// Also reached when GDK_SCALE was set but refused, so a "1.5" there leaves the choice to the
	// dpi.
	if (!whole && xftDpi != nullptr) {
		// Rounded in quarter steps: 110 / 96 * 4 is 4.58, which rounds to 5 and gives 1.25; 72
		// gives 0.75 and is raised to 1.
		if (ReadNumber(xftDpi, &value) && value > 0 && value <= 96 * 16)
			chosen.scale = std::max(1.0, std::round(value / 96 * 4) / 4);
		else
			Complain(complaints, "Xft.dpi", xftDpi, "a number of dots per inch");
	}
	if (gdkDpiScale != nullptr) {
		if (ReadNumber(gdkDpiScale, &value) && value > 0 && value <= 16)
			chosen.text = value;
		else
			Complain(complaints, "GDK_DPI_SCALE", gdkDpiScale, "a number above 0, up to 16");
	}
	return chosen;
}

DisplayScale
EnvironmentDisplayScale(const char* xftDpi)
{
	std::vector<std::string> complaints;
	DisplayScale chosen =
		ChooseDisplayScale(getenv("GDK_SCALE"), getenv("GDK_DPI_SCALE"), xftDpi, &complaints);
	for (const std::string& complaint : complaints)
		fprintf(stderr, "%s\n", complaint.c_str());
	return chosen;
}
