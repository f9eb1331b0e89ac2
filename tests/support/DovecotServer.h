// A real Dovecot POP3 server for a test, on a loopback address of its own,
// driven through tests/fixtures/dovecot.sh; IMAP on kImapPort of the same
// address where Dovecot's IMAP server is installed. User "test" with
// password "secret" exists from the start.
//
//   TEST(Check, CountsNewMail) {
//       PELK_REQUIRE_DOVECOT();
//       pelk::test::DovecotServer server;
//       server.start();
//       server.addMessages("test", 3);
//       ... check server.address():server.port() ...
//   }
//
// The test process must run as root (as ./test does). The server is killed
// when the thread that started it ends, so start it from the test's thread.
#pragma once

#include "Command.h"
#include "LineClient.h"
#include "LoopbackAddress.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Skips the test when Dovecot is not installed (./test installs it).
#define PELK_REQUIRE_DOVECOT()                                                                     \
	do {                                                                                           \
		if (!pelk::test::DovecotServer::installed())                                               \
			GTEST_SKIP()                                                                           \
				<< "Dovecot is not installed (apt-get install dovecot-core dovecot-pop3d)";        \
	} while (false)

// Skips the test when Dovecot's IMAP server is not installed.
#define PELK_REQUIRE_DOVECOT_IMAP()                                                                \
	do {                                                                                           \
		if (!pelk::test::DovecotServer::installed()                                                \
			|| !pelk::test::DovecotServer::imapInstalled())                                        \
			GTEST_SKIP()                                                                           \
				<< "Dovecot's IMAP server is not installed (apt-get install dovecot-imapd)";       \
	} while (false)

namespace pelk::test {

class DovecotServer {
public:
	static const int kImapPort = 143;
	// Where a TLS configuration (DovecotTls.h) adds POP3S and IMAPS.
	static const int kPop3sPort = 995;
	static const int kImapsPort = 993;

	static bool installed()
	{
		return access("/usr/sbin/dovecot", X_OK) == 0 && access("/usr/lib/dovecot/pop3", X_OK) == 0;
	}

	// With it, the server serves IMAP on kImapPort of the same address too.
	static bool imapInstalled() { return access("/usr/lib/dovecot/imap", X_OK) == 0; }

	DovecotServer() : fDir("pelk-dovecot") {}
	~DovecotServer() { stop(); }

	DovecotServer(const DovecotServer&) = delete;
	DovecotServer& operator=(const DovecotServer&) = delete;

	// Starts on a free loopback address (kept across stop() and start()).
	void start(int port = 110)
	{
		if (!fAddress || fPort != port)
			Reserve(std::make_unique<LoopbackAddress>(port), port);
		Launch();
	}

	// Starts on exactly ADDRESS:PORT.
	void start(const std::string& address, int port = 110)
	{
		if (!fAddress || fAddress->str() != address || fPort != port) {
			fAddress.reset();
			Reserve(std::make_unique<LoopbackAddress>(address, port), port);
		}
		Launch();
	}

	// From the next start on, listens on [::1] as well, on the same port:
	// start it on a port that is free there.
	void listenOnIPv6Too() { fIPv6 = true; }

	// Kills the server at once; mailboxes and users stay for a later start().
	void stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitCommand(fPid);
		fPid = -1;
		// Its children (log, config, anvil, auth, login processes) outlive
		// it until they notice, longer on a loaded machine, and hold its
		// sockets: the ports and those in DIR/run, which a new master finds
		// still served ("Socket already exists") or shares with them. They
		// are ended here, and the next start waits until they are gone (a
		// start after 10 s reports in Dovecot's log what still holds on).
		for (int tries = 0; tries < 1000 && !processesIn(dir() + "/run").empty(); tries++) {
			for (pid_t child : processesIn(dir() + "/run"))
				kill(child, SIGKILL);
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		// A master killed while it registers its instance (at start, when
		// a test restarts it at once) leaves that lock behind; the next
		// master would wait seconds for it before starting any process,
		// its ports open but never answered.
		std::filesystem::remove(fDir / "state" / "instances.lock");
	}

	// The processes working in FOLDER or below (every Dovecot process runs
	// in its base_dir, or chrooted below it).
	static std::vector<pid_t> processesIn(const std::string& folder)
	{
		std::vector<pid_t> pids;
		for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
			std::string name = entry.path().filename().string();
			if (name.find_first_not_of("0123456789") != std::string::npos)
				continue;
			std::error_code error;
			std::string cwd = std::filesystem::read_symlink(entry.path() / "cwd", error).string();
			if (!error && (cwd == folder || cwd.rfind(folder + "/", 0) == 0))
				pids.push_back(std::stoi(name));
		}
		return pids;
	}

	// Waits until the running server listens on PORT of its address too
	// (a listener its settings add); throws when it ends or after 10 s.
	void waitForPort(int port)
	{
		for (int tries = 0; !Listening(port); tries++) {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fPid = -1;
				throw std::runtime_error("Dovecot ended at start (status "
					+ std::to_string(exitStatus(status)) + "); its log:\n" + log());
			}
			if (tries == 1000) {
				stop();
				throw std::runtime_error("Dovecot does not listen on " + address() + ":"
					+ std::to_string(port) + " after 10 s");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}

	bool running() const { return fPid > 0; }
	const std::string& address() const { return fAddress->str(); }
	int port() const { return fPort; }
	std::string dir() const { return fDir.str(); }

	void addUser(const std::string& user, const std::string& password)
	{
		Script({"user", dir(), user, password});
	}

	void addMessages(const std::string& user, int count)
	{
		Script({"add", dir(), user, std::to_string(count)});
	}

	// Delivers count messages into USER's FOLDER (its UTF-8 name, "/"
	// between levels), made when missing; the server must run.
	void addMessages(const std::string& user, int count, const std::string& folder)
	{
		Script({"add", dir(), user, std::to_string(count), folder});
	}

	void renameFolder(const std::string& user, const std::string& from, const std::string& to)
	{
		Script({"folder", dir(), user, "rename", from, to});
	}

	// From the next IMAP login on, the server records what its clients send.
	void recordImap()
	{
		std::filesystem::create_directories(fDir / "rawlog");
		runChecked({"chown", "nobody:nogroup", (fDir / "rawlog").string()});
	}

	// From the next start on, Dovecot's capabilities after login without
	// NOTIFY: a server that tells of the selected folder alone.
	void withoutNotify()
	{
		std::ofstream(fDir / "imap.conf")
			<< "imap_capability = IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE SORT "
			   "SORT=DISPLAY THREAD=REFERENCES THREAD=REFS THREAD=ORDEREDSUBJECT MULTIAPPEND "
			   "URL-PARTIAL CATENATE UNSELECT CHILDREN NAMESPACE UIDPLUS LIST-EXTENDED "
			   "I18NLEVEL=1 CONDSTORE QRESYNC ESEARCH ESORT SEARCHRES WITHIN CONTEXT=SEARCH "
			   "LIST-STATUS BINARY MOVE SNIPPET=FUZZY PREVIEW=FUZZY PREVIEW STATUS=SIZE "
			   "SAVEDATE LITERAL+\n";
	}

	// The lines the IMAP clients sent since recordImap() or the last call,
	// connection by connection (after their login), without the server's
	// time stamps.
	std::vector<std::vector<std::string>> takeImapRecord()
	{
		std::vector<std::filesystem::path> files;
		for (const auto& entry : std::filesystem::directory_iterator(fDir / "rawlog"))
			if (entry.path().extension() == ".in")
				files.push_back(entry.path());
		std::sort(files.begin(), files.end());
		std::vector<std::vector<std::string>> connections;
		for (const std::filesystem::path& file : files) {
			std::vector<std::string>& lines = connections.emplace_back();
			std::ifstream in(file);
			// Each line begins with the time it came: "1798789737.871554 ".
			for (std::string line; std::getline(in, line);)
				lines.push_back(
					line.substr(line.find(' ') + 1, line.find_last_not_of('\r') - line.find(' ')));
			std::filesystem::remove(file);
		}
		return connections;
	}

	// Delivers one message, header and body as given.
	void addMessage(const std::string& user, const std::string& message)
	{
		std::filesystem::path file = fDir / "next-message";
		std::ofstream(file, std::ios::binary) << message;
		Script({"addfile", dir(), user, file.string()});
		std::filesystem::remove(file);
	}

	// Deletes the message that a new session would number NUMBER (from 1).
	void deleteMessage(const std::string& user, int number)
	{
		std::vector<std::string> names = messageNames(user);
		if (number < 1 || number > static_cast<int>(names.size()))
			throw std::out_of_range("no message " + std::to_string(number) + " for " + user);
		Script({"delete", dir(), user, names[number - 1]});
	}

	// The maildir names of USER's messages, in the server's numbering order.
	std::vector<std::string> messageNames(const std::string& user) const
	{
		return Lines(Script({"list", dir(), user}));
	}

	// The unique ids the server gives USER's messages, in numbering order.
	std::vector<std::string> uidl(const std::string& user = "test",
		const std::string& password = "secret") const
	{
		LineClient client(address(), fPort);
		Expect(client.readLine(), "greeting");
		Expect(client.command("USER " + user), "USER");
		Expect(client.command("PASS " + password), "PASS");
		Expect(client.command("UIDL"), "UIDL");
		std::vector<std::string> ids;
		for (const std::string& line : client.readMultiline())
			ids.push_back(line.substr(line.find(' ') + 1));
		client.command("QUIT");
		return ids;
	}

	// What an IMAP check of USER's FOLDER (its name as sent: modified
	// UTF-7, quoted where it must be) should find: "NAME/UIDVALIDITY.UID"
	// per message, NAME the folder's name as the user gives it.
	std::vector<std::string> imapIds(const std::string& user = "test",
		const std::string& password = "secret", const std::string& folder = "INBOX",
		const std::string& name = "INBOX") const
	{
		LineClient client(address(), kImapPort);
		client.readLine();
		std::vector<std::string> lines = ImapCommand(client, "a1 LOGIN " + user + " " + password);
		lines = ImapCommand(client, "a2 EXAMINE " + folder);
		std::string validity;
		for (const std::string& line : lines)
			if (line.rfind("* OK [UIDVALIDITY ", 0) == 0)
				validity = line.substr(18, line.find(']') - 18);
		std::vector<std::string> ids;
		for (const std::string& line : ImapCommand(client, "a3 UID SEARCH ALL")) {
			if (line.rfind("* SEARCH", 0) != 0)
				continue;
			std::istringstream uids(line.substr(8));
			for (std::string uid; uids >> uid;)
				ids.push_back(name + "/" + validity + "." + uid);
		}
		ImapCommand(client, "a4 LOGOUT");
		return ids;
	}

	// Another mail program reads the message that a new session would
	// number NUMBER (from 1): Python's imaplib sets its \Seen flag.
	void markSeen(int number, const std::string& user = "test",
		const std::string& password = "secret") const
	{
		markSeenIn("INBOX", number, user, password);
	}
	// The same in FOLDER (as the server names it).
	void markSeenIn(const std::string& folder, int number, const std::string& user = "test",
		const std::string& password = "secret") const
	{
		runChecked({"python3", "-c",
			"import imaplib, sys\n"
			"m = imaplib.IMAP4(sys.argv[1], int(sys.argv[2]))\n"
			"m.login(sys.argv[3], sys.argv[4])\n"
			"status, _ = m.select(sys.argv[6])\n"
			"assert status == 'OK', status\n"
			"status, _ = m.store(sys.argv[5], '+FLAGS', '\\\\Seen')\n"
			"assert status == 'OK', status\n"
			"m.logout()\n",
			address(), std::to_string(kImapPort), user, password, std::to_string(number), folder});
	}

	// The file names in USER's maildir new/ and cur/ (flags included).
	std::vector<std::string> maildirFiles(const std::string& user) const
	{
		std::vector<std::string> names;
		for (const char* folder : {"new", "cur"})
			for (const auto& entry :
				std::filesystem::directory_iterator(fDir / "mail" / user / folder))
				names.push_back(std::string(folder) + "/" + entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	std::string log() const
	{
		std::ifstream file(fDir / "dovecot.log");
		std::stringstream text;
		text << file.rdbuf();
		return text.str();
	}

private:
	void Reserve(std::unique_ptr<LoopbackAddress> address, int port)
	{
		stop();
		fAddress = std::move(address);
		fPort = port;
	}

	void Launch()
	{
		if (fPid > 0)
			return;
		if (geteuid() != 0)
			throw std::runtime_error(
				"DovecotServer needs root: Dovecot serves the test mailboxes as nobody");
		// The server dies with this thread even when the test crashes.
		fPid = spawnCommand({"setpriv", "--pdeathsig", "KILL", "--", fixturePath("dovecot.sh"),
			"serve", dir(), fIPv6 ? address() + ", ::1" : address(), std::to_string(fPort)});
		waitForPort(fPort);
		if (imapInstalled())
			waitForPort(kImapPort);
	}

	// Whether ADDRESS:PORT (and [::1]:PORT) is in the LISTEN state (what
	// `ss -ltn` shows).
	bool Listening(int port) const
	{
		in_addr ip{};
		inet_pton(AF_INET, address().c_str(), &ip);
		char wanted[48];
		std::snprintf(wanted, sizeof wanted, "%08X:%04X", ip.s_addr, port);
		if (!InTable("/proc/net/tcp", wanted))
			return false;
		std::snprintf(wanted, sizeof wanted, "00000000000000000000000001000000:%04X", port);
		return !fIPv6 || InTable("/proc/net/tcp6", wanted);
	}

	static bool InTable(const char* path, const std::string& wanted)
	{
		std::ifstream table(path);
		std::string line;
		std::getline(table, line);
		while (std::getline(table, line)) {
			std::istringstream fields(line);
			std::string slot, local, remote, state;
			fields >> slot >> local >> remote >> state;
			if (local == wanted && state == "0A")
				return true;
		}
		return false;
	}

	std::string Script(std::vector<std::string> args) const
	{
		args.insert(args.begin(), fixturePath("dovecot.sh"));
		return runChecked(args);
	}

	static std::vector<std::string> Lines(const std::string& text)
	{
		std::vector<std::string> lines;
		std::istringstream stream(text);
		for (std::string line; std::getline(stream, line);)
			lines.push_back(line);
		return lines;
	}

	// Sends an IMAP command and reads up to its tagged reply, which must be OK.
	static std::vector<std::string> ImapCommand(LineClient& client, const std::string& command)
	{
		client.send(command);
		std::string tag = command.substr(0, command.find(' ') + 1);
		std::vector<std::string> lines;
		for (;;) {
			lines.push_back(client.readLine());
			if (lines.back().rfind(tag, 0) != 0)
				continue;
			if (lines.back().rfind(tag + "OK", 0) != 0)
				throw std::runtime_error("IMAP " + command + " answered: " + lines.back());
			return lines;
		}
	}

	static void Expect(const std::string& reply, const std::string& step)
	{
		if (reply.rfind("+OK", 0) != 0)
			throw std::runtime_error("POP3 " + step + " answered: " + reply);
	}

	TempDir fDir;
	std::unique_ptr<LoopbackAddress> fAddress;
	int fPort = 110;
	pid_t fPid = -1;
	bool fIPv6 = false;
};

}  // namespace pelk::test
