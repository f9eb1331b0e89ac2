// A private folder under the temporary directory, removed with its contents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pelk::test {

// Creates a uniquely named folder when constructed and deletes it with everything inside when
// destroyed, so the object must outlive every use of its paths. Copying is disabled because two
// owners would delete the same folder.
class TempDir {
public:
	explicit TempDir(const std::string& prefix = "pelk-test")
	{
		std::string pattern =
			(std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
		// On success mkdtemp overwrites the six X characters in place, so pattern holds the real
		// name only after this call.
		if (!mkdtemp(pattern.data()))
			throw std::runtime_error("cannot make a temporary folder from " + pattern);
		fPath = pattern;
	}
	~TempDir()
	{
		// The error_code overload reports failures here instead of throwing from a destructor.
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
	TempDir(const TempDir&) = delete;
	TempDir& operator=(const TempDir&) = delete;

	const std::filesystem::path& path() const { return fPath; }
	std::string str() const { return fPath.string(); }
	std::filesystem::path operator/(const std::string& name) const { return fPath / name; }

private:
	std::filesystem::path fPath;
};

}  // namespace pelk::test
