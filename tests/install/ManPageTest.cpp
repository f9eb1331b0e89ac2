// The manual pages pelk(1) and pelk-send(1), as built and as installed
// (compressed): groff and man render them without a warning, and they name
// what the commands themselves say they take.
#include "InstalledPelk.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

using namespace pelk::test;

namespace {

fs::path
Page(const std::string& name)
{
	return fs::path(std::getenv("PELK_BINARY_DIR")) / "man" / name;
}

const char* const kPages[] = {"pelk.1", "pelk-send.1", "pelk.1.gz", "pelk-send.1.gz"};

TEST(ManPages, RenderWithoutWarnings)
{
	std::vector<std::string> man = environmentWith({"LC_ALL=C.UTF-8", "MANWIDTH=80"});
	for (const char* name : kPages) {
		SCOPED_TRACE(name);
		std::string page = Page(name).string();
		ASSERT_TRUE(fs::is_regular_file(page));
		Outputs rendered =
			runWithOutputs({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page}, man);
		EXPECT_EQ(rendered.status, 0);
		EXPECT_EQ(rendered.err, "");
		EXPECT_GT(rendered.out.size(), 1000u);
		if (Page(name).extension() != ".gz") {
			Outputs checked = runWithOutputs({"groff", "-ww", "-man", "-Tutf8", "-z", page});
			EXPECT_EQ(checked.status, 0);
			EXPECT_EQ(checked.out + checked.err, "");
		}
	}
}

// The page as plain text on one long line per paragraph (no hyphenation),
// so words can be looked for.
std::string
Text(const std::string& page)
{
	return runChecked(
		{"groff", "-man", "-Tascii", "-P-cbou", "-rHY=0", "-rLL=1000n", Page(page).string()});
}

// The words of TEXT (letters, digits, "_" and "-") that begin with PREFIX.
std::set<std::string>
WordsStartingWith(const std::string& text, const std::string& prefix)
{
	std::set<std::string> found;
	std::string word;
	for (char c : text + " ") {
		if (std::isalnum((unsigned char)c) || c == '_' || c == '-') {
			word += c;
			continue;
		}
		if (word.size() > prefix.size() && word.rfind(prefix, 0) == 0)
			found.insert(word);
		word.clear();
	}
	return found;
}

TEST(ManPages, NameWhatTheCommandsTake)
{
	std::string pelk = Text("pelk.1");
	std::set<std::string> options = WordsStartingWith(runChecked({PELK_PROGRAM, "--help"}), "--");
	EXPECT_EQ(options, (std::set<std::string>{"--help", "--version"}));
	for (const std::string& option : options)
		EXPECT_NE(pelk.find(option), std::string::npos) << option;
	EXPECT_NE(pelk.find("Pelk " PELK_VERSION), std::string::npos);

	// pelk-send's usage, on standard error when it is given nothing.
	std::string send = Text("pelk-send.1");
	Outputs usage = runWithOutputs({PELK_SEND});
	EXPECT_EQ(usage.status, 2);
	std::set<std::string> codes = WordsStartingWith(usage.err, "B_");
	EXPECT_GE(codes.size(), 4u);
	for (const std::string& code : codes)
		EXPECT_NE(send.find(code), std::string::npos) << code;
	for (const char* message :
		{"SvSr", "B_QUIT_REQUESTED", "B_REFS_RECEIVED FILE", "application/x-vnd.QRV-Pelk"})
		EXPECT_NE(send.find(message), std::string::npos) << message;
}

}  // namespace
