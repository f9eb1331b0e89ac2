// Messages and hand-made flattened bytes shared by the message tests.
#pragma once

#include <Message.h>

#include <cstring>
#include <string>

namespace message_test {

// Builds flattened bytes by hand, for inputs Flatten would never write.
class FlatBytes {
public:
	FlatBytes& UInt32(uint32 value)
	{
		fBytes.append((const char*)&value, sizeof(value));
		return *this;
	}
	FlatBytes& Bytes(const std::string& bytes)
	{
		fBytes += bytes;
		return *this;
	}
	// A header: magic, version 1, total size, what, field count.
	FlatBytes& Header(uint32 totalSize, uint32 what, uint32 fieldCount)
	{
		return Bytes("PlkM").UInt32(1).UInt32(totalSize).UInt32(what).UInt32(fieldCount);
	}
	// A field start: type, name, item count.
	FlatBytes& Field(type_code type, const std::string& name, uint32 count)
	{
		return UInt32(type).UInt32((uint32)name.size()).Bytes(name).UInt32(count);
	}
	FlatBytes& Item(const std::string& bytes) { return UInt32((uint32)bytes.size()).Bytes(bytes); }
	// Writes the real total size into the header.
	std::string Finished() const
	{
		std::string bytes = fBytes;
		uint32 size = (uint32)bytes.size();
		memcpy(&bytes[8], &size, sizeof(size));
		return bytes;
	}
	const std::string& Raw() const { return fBytes; }

private:
	std::string fBytes;
};

inline std::string
int32_bytes(int32 value)
{
	return std::string((const char*)&value, sizeof(value));
}

inline std::string
flatten(const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	message.Flatten(bytes.data(), (ssize_t)bytes.size());
	return bytes;
}

// A message like the settings file's, with a nested message and one field
// of every other type as well.
inline BMessage
rich_message()
{
	BMessage message('SvSr');
	message.AddInt32("pelk:length", 2);
	message.AddString("hostname", "pop.example.org");
	message.AddString("hostname", "");
	message.AddString("username", "anna");
	message.AddString("username", "b\xC3\xA9la");
	message.AddInt32("frequency", 5);
	message.AddInt32("frequency", 60);
	BMessage nested('nest');
	nested.AddString("inner", "deep");
	nested.AddInt64("big", INT64_MAX);
	message.AddMessage("nested", &nested);
	message.AddBool("flag", true);
	message.AddInt8("int8", -8);
	message.AddInt16("int16", -1600);
	message.AddFloat("float", 1.25f);
	message.AddDouble("double", -2.5e300);
	message.AddPoint("point", BPoint(3, 4));
	message.AddRect("rect", BRect(1, 2, 3, 4));
	message.AddData("raw", B_RAW_TYPE, "\0\1\2", 3);
	return message;
}

}  // namespace message_test
