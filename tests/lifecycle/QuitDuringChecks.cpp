// Quits Pelk while its checks still run, and lets the process end with them
// running: the way out must not crash (no static destructor may pull
// anything from under a live check thread). The program exits 0 when all
// went well; a crash, a sanitizer report or the alarm fails it.
//
// Twenty mailboxes point at a server that logs in, answers STAT with a
// count, and then stalls in the middle of the UIDL listing; ten "TLS" ones
// at a TLS server that completes the handshake and then says nothing, so
// their checks wait inside live TLS sessions. "Check Now" starts the
// checks; once they are stalled, the application is asked to quit. The
// servers go when main returns, so the stalled checks wake up and go on
// (errors, statuses to a window that is gone, OpenSSL in use) while the
// process is on its way out.
#include "ScriptedServer.h"
#include "TcpListener.h"
#include "TempDir.h"
#include "TlsCertificates.h"

#include <openssl/ssl.h>

#include "pelkApp.h"

#include <File.h>
#include <Message.h>
#include <Window.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using S = pelk::test::ScriptedServer;

namespace {

const int kMailboxes = 20;
const int kTlsMailboxes = 10;

// Accepts TLS connections on ADDRESS:995, each in a thread of its own that
// completes the handshake and then stalls until the process ends.
class StallingTlsServer {
public:
	StallingTlsServer(const std::string& address, const pelk::test::TlsCertificates& certificates)
		: fListener(address, 995, 64)
	{
		// As the program does: no clean-up at exit under running threads.
		OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, NULL);
		fContext = SSL_CTX_new(TLS_server_method());
		SSL_CTX_use_certificate_chain_file(fContext, certificates.pem("server").c_str());
		SSL_CTX_use_PrivateKey_file(fContext, certificates.key("server").c_str(), SSL_FILETYPE_PEM);
		// Accepts until the listener has gone.
		std::thread([this] {
			for (int client; (client = fListener.accept()) >= 0 || errno == EINTR;) {
				if (client >= 0) {
					fAccepted++;
					std::thread([this, client] { Serve(client); }).detach();
				}
			}
		}).detach();
	}

	int accepted() const { return fAccepted; }

private:
	void Serve(int client)
	{
		SSL* tls = SSL_new(fContext);
		SSL_set_fd(tls, client);
		char byte;
		if (SSL_accept(tls) == 1) {
			while (SSL_read(tls, &byte, 1) > 0) {}
		}
	}

	pelk::test::TcpListener fListener;
	SSL_CTX* fContext;
	std::atomic<int> fAccepted{0};
};

void
writeSettings(const std::filesystem::path& file, const std::string& host,
	const std::string& tlsHost)
{
	BMessage settings('SvSr');
	settings.AddInt32("pelk:length", kMailboxes + kTlsMailboxes);
	for (int i = 0; i < kMailboxes + kTlsMailboxes; i++) {
		bool tls = i >= kMailboxes;
		settings.AddString("hostname", tls ? tlsHost.c_str() : host.c_str());
		settings.AddString("security", tls ? "tls" : "none");
		settings.AddString("certificate", "");
		settings.AddString("username", ("user" + std::to_string(i)).c_str());
		settings.AddString("password", "");
		settings.AddInt32("frequency", 1);
		settings.AddString("audio_file", "");
		settings.AddString("command", "");
	}
	BFile out(file.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	if (out.InitCheck() != B_OK || settings.Flatten(&out) != B_OK) {
		fprintf(stderr, "cannot write %s\n", file.c_str());
		exit(2);
	}
}

void
setUpEnvironment(const pelk::test::TempDir& dir)
{
	std::filesystem::create_directories(dir / "config");
	std::filesystem::create_directories(dir / "runtime");
	chmod((dir / "runtime").c_str(), 0700);
	setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
	setenv("PELK_DISPLAY", "headless", 1);
}

// Starts the checks, waits for them to stall, then asks the application
// to quit, as the "Quit" menu item would.
void
driveTheQuit(const S& server, const StallingTlsServer& tlsServer)
{
	BMessage checkNow('FlMn');
	checkNow.AddInt32("index", 0);
	while (be_app->CountWindows() == 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	be_app->WindowAt(0)->PostMessage(&checkNow);
	while (server.connections() < 1 || tlsServer.accepted() < kTlsMailboxes)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	be_app->PostMessage(B_QUIT_REQUESTED);
}

}  // namespace

int
main()
{
	alarm(60);
	pelk::test::TempDir dir("pelk-quit-during-checks");
	setUpEnvironment(dir);
	S server({S::reply("+OK ready"), S::receive(), S::reply("+OK"), S::receive(), S::reply("+OK"),
		S::receive(), S::reply("+OK 3 300"), S::receive(), S::reply("+OK"), S::reply("1 first"),
		S::stall()});
	pelk::test::LoopbackAddress tlsAddress(995);
	pelk::test::TlsCertificates certificates(tlsAddress.str());
	StallingTlsServer tlsServer(tlsAddress.str(), certificates);
	writeSettings(dir / "config" / "Pelk.conf", server.address() + ":110",
		tlsAddress.str() + ":995");

	pelkApp app;
	std::thread driver(driveTheQuit, std::cref(server), std::cref(tlsServer));
	app.Run();
	driver.join();
	printf("quit with checks still running\n");
	return 0;
}
