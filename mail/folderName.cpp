/*
 * Converts folder names between UTF-8 and the server's form, one code point at a time. Encoding
 * checks the whole name first, then gathers characters outside printable ASCII as UTF-16 units and
 * writes each run when a printable character or the end closes it. Decoding is strict: it refuses
 * runs that the encoder would not have written, such as printable characters in base64.
 */
#include "folderName.h"

#include "utf8Character.h"

#include <SupportDefs.h>

#include <vector>

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool
StandsForItself(uint32 codePoint)
{
	return codePoint >= 0x20 && codePoint <= 0x7e;
}

int
Base64Value(char c)
{
	for (int i = 0; i < 64; i++)
		if (kBase64[i] == c)
			return i;
	return -1;
}

bool
IsValid(const std::string& name)
{
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name.data());
	for (size_t i = 0; i < name.size();) {
		uint32 codePoint;
		int32 length = utf8Character::read(bytes + i, (int32)(name.size() - i), &codePoint);
		if (length == 0)
			return false;
		i += length;
	}
	return true;
}

void
AppendUtf16(uint32 codePoint, std::vector<uint16>* units)
{
	if (codePoint < 0x10000) {
		units->push_back((uint16)codePoint);
		return;
	}
	// A surrogate pair carries 20 bits, ten in each half. U+1F600 less 0x10000 is 0xf600, which
	// gives 0xd83d and 0xde00.
	codePoint -= 0x10000;
	units->push_back((uint16)(0xd800 | codePoint >> 10));
	units->push_back((uint16)(0xdc00 | (codePoint & 0x3ff)));
}

// "&" + the units in modified base64 + "-".
void
AppendShifted(const std::vector<uint16>& units, std::string* wire)
{
	*wire += '&';
	uint32 bits = 0;
	int count = 0;
	for (uint16 unit : units) {
		// At most 4 bits wait from the unit before, so 20 are pending at most; older ones may fall
		// off the top.
		bits = bits << 16 | unit;
		count += 16;
		while (count >= 6) {
			count -= 6;
			*wire += kBase64[(bits >> count) & 0x3f];
		}
	}
	// Zero bits fill up the last character: U+00E9 leaves 1001, sent as 100100, and the run is
	// "&AOk-".
	if (count > 0)
		*wire += kBase64[(bits << (6 - count)) & 0x3f];
	*wire += '-';
}

// The UTF-16 units of a shifted run's base64 (between "&" and "-"); false
// for a character outside the alphabet, a unit cut short or padding bits
// that are not zero.
bool
ReadUnits(const std::string& run, std::vector<uint16>* units)
{
	uint32 bits = 0;
	int count = 0;
	for (char c : run) {
		int value = Base64Value(c);
		if (value < 0)
			return false;
		bits = (bits << 6 | value) & 0xffffff;
		count += 6;
		if (count >= 16) {
			count -= 16;
			units->push_back((uint16)(bits >> count));
		}
	}
	// "AOk" is 18 bits: one unit and two zero bits left over. "AOl" leaves 01 and is refused, as
	// are six or more bits left over.
	return count < 6 && (bits & ((1u << count) - 1)) == 0;
}

// Appends the characters of the units; false for a lone surrogate or a
// character that should have stood for itself.
bool
AppendUnits(const std::vector<uint16>& units, std::string* name)
{
	for (size_t i = 0; i < units.size(); i++) {
		uint32 codePoint = units[i];
		if (codePoint >= 0xdc00 && codePoint <= 0xdfff)
			return false;
		if (codePoint >= 0xd800 && codePoint <= 0xdbff) {
			if (i + 1 == units.size() || units[i + 1] < 0xdc00 || units[i + 1] > 0xdfff)
				return false;
			codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (units[++i] - 0xdc00);
		}
		// "&AEE-" is refused, since it spells "A", which has to stand for itself.
		if (StandsForItself(codePoint))
			return false;
		utf8Character::append(codePoint, name);
	}
	return true;
}

}  // namespace

bool
folderName::encoded(const std::string& name, bool utf8Accepted, std::string* wire)
{
	if (!IsValid(name))
		return false;
	if (utf8Accepted) {
		*wire = name;
		return true;
	}
	wire->clear();
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name.data());
	std::vector<uint16> shifted;
	for (size_t i = 0; i < name.size();) {
		uint32 codePoint;
		// The check above keeps the length from being 0 here, which would hold the loop in place
		// for ever.
		i += utf8Character::read(bytes + i, (int32)(name.size() - i), &codePoint);
		if (!StandsForItself(codePoint)) {
			AppendUtf16(codePoint, &shifted);
			continue;
		}
		if (!shifted.empty())
			AppendShifted(shifted, wire);
		shifted.clear();
		*wire += codePoint == '&' ? "&-" : std::string(1, (char)codePoint);
	}
	if (!shifted.empty())
		AppendShifted(shifted, wire);
	return true;
}

bool
folderName::decoded(const std::string& wire, bool utf8Accepted, std::string* name)
{
	if (utf8Accepted) {
		if (!IsValid(wire))
			return false;
		*name = wire;
		return true;
	}
	name->clear();
	for (size_t i = 0; i < wire.size(); i++) {
		if (!StandsForItself((unsigned char)wire[i]))
			return false;
		if (wire[i] != '&') {
			*name += wire[i];
			continue;
		}
		size_t end = wire.find('-', i + 1);
		if (end == std::string::npos)
			return false;
		std::vector<uint16> units;
		if (end == i + 1)
			*name += '&';
		else if (!ReadUnits(wire.substr(i + 1, end - i - 1), &units) || !AppendUnits(units, name))
			return false;
		i = end;
	}
	return true;
}
