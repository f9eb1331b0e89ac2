// The settings reader on damaged files, the main view built alone: no crash,
// every damaged file kept aside byte for byte (the user told), and what
// survives of a cut file used as it stands.
#include "AppRunner.h"
#include "pelkSettingsFile.h"
#include "Watchdog.h"

#include <atomic>
#include <random>
#include <thread>

using namespace pelk::test;
using namespace std::chrono_literals;

namespace {

const std::vector<Mailbox> kStored = {
	{"pop.example.com", "alice", "", 5, "/tmp/ding.wav", "echo hi"},
	{"mail.example.org", "bob", "", 12, "", "xterm &"},
	{"пошта.example.рф", "Jürgen", "", 61, "/home/j/♪.ogg", ""},
};

// Presses the alerts that show until done, as the user would; counts them.
int
pressAlertsUntil(const std::atomic<bool>& done)
{
	int pressed = 0;
	while (!done) {
		HeadlessWindow* alert = HeadlessBackend::Get()->WaitForWindow(
			[](HeadlessWindow* w) { return !w->IsPopup() && w->Title().empty(); }, 10000);
		if (alert == nullptr)
			continue;
		alert->Key("\n");
		waitFor([alert] {
			return HeadlessBackend::Get()->WaitForWindow(
					   [alert](HeadlessWindow* w) { return w == alert; }, 0)
				== nullptr;
		});
		pressed++;
	}
	return pressed;
}

// The rows a main view builds from the file, as mailboxes. A damaged file
// is set aside with an alert: it must hold the bytes, and it is removed
// again here.
std::vector<Mailbox>
loadRows(const std::filesystem::path& file, const std::string& bytes)
{
	writeFile(file, bytes);
	std::atomic<bool> built{false};
	pelkTopView* view = nullptr;
	answerAlerts();
	std::thread build([&] {
		view = new pelkTopView(BRect(0, 0, 200, 380), "mainView");
		pelkSettingsFile::tellLoadError();  // what the application does once it runs
		built = true;
	});
	int alerts = pressAlertsUntil(built);
	build.join();
	bool setAside = !std::filesystem::exists(file);
	EXPECT_EQ(alerts, setAside ? 1 : 0);
	for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
		if (entry.path().filename().string().starts_with("Pelk.conf.damaged-")) {
			EXPECT_EQ(readFile(entry.path()), bytes);
			std::filesystem::remove(entry.path());
		}
	}
	std::vector<Mailbox> rows;
	for (int32 i = 0; i < view->serverList->CountItems(); i++) {
		pelkMailServer* server = static_cast<pelkMailServer*>(view->serverList->ItemAt(i));
		rows.push_back(
			{server->hostName.String(), server->userName.String(), server->password.String(),
				server->interval, server->soundPath.String(), server->commandLine.String()});
	}
	while (view->serverList->CountItems() > 0)
		static_cast<pelkMailServer*>(view->serverList->RemoveItem((int32)0))->Release();
	delete view;
	return rows;
}

using Security = std::pair<std::string, std::string>;  // security, certificate

// Each row's security and pinned certificate, as the main view reads them.
std::vector<Security>
loadSecurity(const std::filesystem::path& file, const BMessage& settings)
{
	writeFile(file, flattened(settings));
	pelkTopView* view = new pelkTopView(BRect(0, 0, 200, 380), "mainView");
	std::vector<Security> rows;
	while (view->serverList->CountItems() > 0) {
		pelkMailServer* server =
			static_cast<pelkMailServer*>(view->serverList->RemoveItem((int32)0));
		rows.emplace_back(server->security.String(), server->certificate.String());
		server->Release();
	}
	delete view;
	return rows;
}

const std::string kPin = "00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff0123abcd";

struct SecurityCase {
	const char* name;
	std::vector<std::string> security;     // the "security" items; none: no array
	std::vector<std::string> certificate;  // the "certificate" items; none: no array
	std::vector<Security> expected;        // the three rows
};

const SecurityCase kSecurityCases[] = {
	{"file from before: in the clear", {}, {}, {{"none", ""}, {"none", ""}, {"none", ""}}},
	{"each mode as stored", {"starttls", "none", "tls"}, {kPin, "", kPin},
		{{"starttls", kPin}, {"none", ""}, {"tls", kPin}}},
	{"missing items are TLS", {"none"}, {kPin}, {{"none", kPin}, {"tls", ""}, {"tls", ""}}},
	{"unknown items are TLS", {"TLS", "ssl", ""}, {}, {{"tls", ""}, {"tls", ""}, {"tls", ""}}},
	{"malformed pins are empty", {"tls", "tls", "tls"},
		{"00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF0123ABCD", kPin.substr(1),
			kPin + "0"},
		{{"tls", ""}, {"tls", ""}, {"tls", ""}}},
	{"a pin with a letter past f, or grouped", {"tls", "tls", "tls"},
		{kPin.substr(0, 63) + "g", "00:ff:00:ff:00:ff:00:ff:00:ff:00:ff:00:ff:00:ff", kPin},
		{{"tls", ""}, {"tls", ""}, {"tls", kPin}}},
};

}  // namespace

TEST(SettingsReader, SecurityAndPinnedCertificates)
{
	Watchdog watchdog(60s);
	AppEnvironment env;
	for (const SecurityCase& c : kSecurityCases) {
		SCOPED_TRACE(c.name);
		BMessage settings = settingsMessage(kStored, 3);
		for (const std::string& item : c.security)
			settings.AddString("security", item.c_str());
		for (const std::string& item : c.certificate)
			settings.AddString("certificate", item.c_str());
		EXPECT_EQ(loadSecurity(env.settingsFile(), settings), c.expected);
	}
	// An array of another type is still there: never the clear.
	BMessage settings = settingsMessage(kStored, 3);
	settings.AddInt32("security", 0);
	EXPECT_EQ(loadSecurity(env.settingsFile(), settings),
		(std::vector<Security>{{"tls", ""}, {"tls", ""}, {"tls", ""}}));
}

// Every cut of a good file: each field of a row is either what was stored
// or empty, and a longer file never gives less.
TEST(SettingsReader, TruncatedFilesKeepWhatWasReadWhole)
{
	Watchdog watchdog(120s);
	AppEnvironment env;
	const std::string whole = flattened(settingsMessage(kStored, 3));
	size_t itemsBefore = 0;
	for (size_t cut = 0; cut <= whole.size(); cut++) {
		SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
		std::vector<Mailbox> rows = loadRows(env.settingsFile(), whole.substr(0, cut));
		ASSERT_TRUE(rows.empty() || rows.size() == kStored.size());
		size_t items = 0;
		for (size_t i = 0; i < rows.size(); i++) {
			const Mailbox& got = rows[i];
			const Mailbox& stored = kStored[i];
			for (auto [value, expected] :
				{std::pair{got.host, stored.host}, {got.user, stored.user},
					{got.sound, stored.sound}, {got.command, stored.command}}) {
				EXPECT_TRUE(value == expected || value.empty()) << value;
				items += !value.empty();
			}
			EXPECT_TRUE(got.interval == stored.interval || got.interval == 0);
			items += got.interval != 0;
		}
		EXPECT_GE(items, itemsBefore);
		itemsBefore = items;
		if (cut == whole.size()) {
			EXPECT_EQ(rows, kStored);
		}
	}
}

// Random bytes, with and without a valid start: never a crash, an alert or
// more rows than the limit allows.
TEST(SettingsReader, RandomBytesNeverCrash)
{
	Watchdog watchdog(120s);
	AppEnvironment env;
	std::mt19937 random(20261222);
	const std::string whole = flattened(settingsMessage(kStored, 3));
	for (int round = 0; round < 300; round++) {
		std::string bytes(random() % 600, '\0');
		for (char& byte : bytes)
			byte = (char)random();
		if (round % 2 == 1) {
			// A proper header and fields, then damage.
			bytes = whole;
			for (int flips = 0; flips < 4; flips++)
				bytes[random() % bytes.size()] = (char)random();
		}
		SCOPED_TRACE("round " + std::to_string(round));
		EXPECT_LE(loadRows(env.settingsFile(), bytes).size(), 3u + 100u);
	}
}
