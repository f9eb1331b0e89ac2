// BString: a byte string that knows its length. Text is UTF-8 or any bytes;
// lengths and offsets count bytes.
#ifndef _B_STRING_H
#define _B_STRING_H

#include <SupportDefs.h>

#include <string>

// Wraps a std::string so that callers get byte counts as int32 and a C string without measuring
// the text again. The changing methods return a BString reference, which lets calls be chained, as
// in path << "/" << size. Comparisons between two BStrings work on the stored bytes and their
// count, while those with a plain pointer go through Compare.
class BString {
public:
	BString();
	BString(const char* text);
	BString(const char* text, int32 maxLength);
	BString(const BString& other);
	// Being noexcept lets std::vector move its strings instead of copying them when it grows.
	BString(BString&& other) noexcept;
	~BString();

	// The pointer belongs to this string: changing or destroying the string may leave it dangling.
	const char* String() const { return fData.c_str(); }
	// Counts bytes without the closing NUL, so the one character "é" in UTF-8 gives 2.
	int32 Length() const { return (int32)fData.size(); }
	int32 CountChars() const;  // UTF-8 characters
	bool IsEmpty() const { return fData.empty(); }

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* text);
	BString& operator=(char c);
	BString& SetTo(const char* text);
	BString& SetTo(const char* text, int32 maxLength);
	BString& SetTo(const BString& other);
	BString& SetTo(char c, int32 count);
	BString& Adopt(BString& from);

	BString& operator+=(const BString& other);
	BString& operator+=(const char* text);
	BString& operator+=(char c);
	BString& Append(const BString& other);
	BString& Append(const char* text);
	BString& Append(const char* text, int32 length);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* text);
	BString& Prepend(const BString& other);
	BString& Insert(const char* text, int32 position);
	BString& Insert(char c, int32 count, int32 position);

	BString& operator<<(const char* text);
	BString& operator<<(const BString& other);
	BString& operator<<(char c);
	// There is an overload for both long and long long because int64_t is one or the other
	// depending on the platform; without an exact match the call would be ambiguous.
	BString& operator<<(int value);
	BString& operator<<(unsigned int value);
	BString& operator<<(long value);
	BString& operator<<(unsigned long value);
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);
	BString& operator<<(float value);
	BString& operator<<(double value);

	BString& Truncate(int32 newLength, bool lazy = true);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const char* text);
	BString& RemoveAll(const char* text);
	BString& MoveInto(BString& into, int32 from, int32 length);
	void MoveInto(char* into, int32 from, int32 length);
	BString& CopyInto(BString& into, int32 from, int32 length) const;
	void CopyInto(char* into, int32 from, int32 length) const;  // adds no NUL

	int32 FindFirst(const char* text, int32 fromOffset = 0) const;
	int32 FindFirst(const BString& text, int32 fromOffset = 0) const;
	int32 FindFirst(char c, int32 fromOffset = 0) const;
	int32 FindLast(const char* text) const;
	int32 FindLast(char c) const;
	int32 IFindFirst(const char* text, int32 fromOffset = 0) const;

	BString& ReplaceFirst(const char* old, const char* with);
	BString& ReplaceAll(const char* old, const char* with);
	BString& ReplaceAll(char old, char with);
	BString& ToLower();
	BString& ToUpper();

	int Compare(const BString& other) const;
	int Compare(const char* text) const;
	int Compare(const char* text, int32 length) const;
	int ICompare(const char* text) const;

	// Bytes after an embedded NUL count too. The ordering below is by unsigned byte value, so "Z"
	// sorts before "a" and a prefix before the longer string.
	bool operator==(const BString& other) const { return fData == other.fData; }
	bool operator!=(const BString& other) const { return fData != other.fData; }
	bool operator<(const BString& other) const { return fData < other.fData; }
	bool operator<=(const BString& other) const { return fData <= other.fData; }
	bool operator>(const BString& other) const { return fData > other.fData; }
	bool operator>=(const BString& other) const { return fData >= other.fData; }
	// An exact match for a literal. Without it, string == "x" would be ambiguous between making a
	// BString and converting to const char*.
	bool operator==(const char* text) const { return Compare(text) == 0; }
	bool operator!=(const char* text) const { return Compare(text) != 0; }
	bool operator<(const char* text) const { return Compare(text) < 0; }

	// The index must lie between 0 and Length(); at Length() it gives the NUL. It returns a copy,
	// so the string cannot be changed through it.
	char operator[](int32 index) const { return fData[index]; }
	char ByteAt(int32 index) const;

	// Direct access to the bytes: LockBuffer(maxLength) gives a buffer of at
	// least maxLength + 1 bytes; UnlockBuffer(length) sets the length (-1:
	// up to the first NUL).
	char* LockBuffer(int32 maxLength);
	BString& UnlockBuffer(int32 length = -1);

	// Not applied to variadic arguments: printf needs an explicit String().
	operator const char*() const { return String(); }

private:
	std::string fData;
};

// A member operator cannot have a plain pointer on its left, hence these free ones.
bool operator==(const char* text, const BString& string);
bool operator!=(const char* text, const BString& string);

#endif
