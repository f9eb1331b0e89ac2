// Byte streams. A BPositionIO reads and writes at its position through its
// ReadAt/WriteAt; the two memory streams keep their bytes in a buffer.
#include <DataIO.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

BDataIO::BDataIO() = default;

BDataIO::~BDataIO() = default;

BPositionIO::BPositionIO() = default;

BPositionIO::~BPositionIO() = default;

ssize_t
BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t read = ReadAt(position, buffer, size);
	if (read > 0)
		Seek(position + read, SEEK_SET);
	return read;
}

ssize_t
BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t written = WriteAt(position, buffer, size);
	if (written > 0)
		Seek(position + written, SEEK_SET);
	return written;
}

status_t
BPositionIO::SetSize(off_t /*size*/)
{
	return B_ERROR;
}

status_t
BPositionIO::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	// Seek is not const, but going to the end and back leaves the stream
	// as it was.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = Position();
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return (status_t)end;
	*size = end;
	return B_OK;
}

namespace {

// What a Seek of a memory stream does: moves *current to the place asked
// for, which must not lie before the start.
off_t
seek_in(off_t* current, off_t position, uint32 seekMode, size_t length)
{
	switch (seekMode) {
		case SEEK_SET: break;
		case SEEK_CUR: position += *current; break;
		case SEEK_END: position += (off_t)length; break;
		default: return B_BAD_VALUE;
	}
	if (position < 0)
		return B_BAD_VALUE;
	*current = position;
	return position;
}

// What a ReadAt of a memory stream does with its length bytes of data.
ssize_t
read_from(const char* data, size_t length, off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= length)
		return 0;
	size = std::min(size, length - (size_t)position);
	memcpy(buffer, data + position, size);
	return (ssize_t)size;
}

}  // namespace

// BMemoryIO: a caller's buffer of fixed size; the data may grow up to it.

BMemoryIO::BMemoryIO(void* data, size_t length)
	: fReadOnly(false),
	  fBuffer((char*)data),
	  fLength(length),
	  fBufferSize(length),
	  fPosition(0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
	: fReadOnly(true),
	  fBuffer((char*)data),
	  fLength(length),
	  fBufferSize(length),
	  fPosition(0)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t
BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return read_from(fBuffer, fLength, position, buffer, size);
}

ssize_t
BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if ((size_t)position >= fBufferSize)
		return 0;
	size = std::min(size, fBufferSize - (size_t)position);
	memcpy(fBuffer + position, buffer, size);
	fLength = std::max(fLength, (size_t)position + size);
	return (ssize_t)size;
}

off_t
BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	return seek_in(&fPosition, position, seekMode, fLength);
}

off_t
BMemoryIO::Position() const
{
	return fPosition;
}

status_t
BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || (size_t)size > fBufferSize)
		return B_BAD_VALUE;
	fLength = (size_t)size;
	return B_OK;
}

// BMallocIO: a buffer of its own that grows as it is written.

BMallocIO::BMallocIO() : fData(NULL), fLength(0), fAllocated(0), fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
	free(fData);
}

ssize_t
BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	return read_from(fData, fLength, position, buffer, size);
}

ssize_t
BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	size_t end = (size_t)position + size;
	if (end > fLength) {
		status_t status = SetSize((off_t)end);
		if (status != B_OK)
			return status;
	}
	memcpy(fData + position, buffer, size);
	return (ssize_t)size;
}

off_t
BMallocIO::Seek(off_t position, uint32 seekMode)
{
	return seek_in(&fPosition, position, seekMode, fLength);
}

off_t
BMallocIO::Position() const
{
	return fPosition;
}

// Growing fills the new bytes with zeros; the buffer at least doubles, so
// a stream written in small pieces is copied only a few times.
status_t
BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	size_t newLength = (size_t)size;
	if (newLength > fAllocated) {
		size_t allocated = std::max(newLength, fAllocated * 2);
		char* data = (char*)realloc(fData, allocated);
		if (data == NULL)
			return B_NO_MEMORY;
		fData = data;
		fAllocated = allocated;
	}
	if (newLength > fLength)
		memset(fData + fLength, 0, newLength - fLength);
	fLength = newLength;
	return B_OK;
}
