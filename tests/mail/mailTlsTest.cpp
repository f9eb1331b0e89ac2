// Secure checks against a real Dovecot that refuses plaintext logins: each
// security mode where it works and where it fails, the certificate causes,
// and trusting a self-signed certificate by its fingerprint through the
// alert the check shows (on the headless display).
#include "AppRunner.h"
#include "CheckRun.h"
#include "TestMailbox.h"

#include <DovecotServer.h>
#include <DovecotTls.h>
#include <Watchdog.h>

#include <certificateTrust.h>
#include <pelkMailServer.h>

#include <Alert.h>
#include <Application.h>
#include <Autolock.h>
#include <Button.h>
#include <headless/HeadlessBackend.h>
#include <headless/HeadlessWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using pelk::test::AppRunner;

namespace {

using Texts = std::vector<std::string>;
using pelk::test::Join;

const Texts kBefore = {"Checking Mail", "Opening Socket", "Connecting to Server"};
const Texts kSecured = {"Securing Connection", "USER", "PASS", "Getting Message Count"};
const Texts kAfter = {"Closing Socket", "Waiting..."};

// Stands in for the program's application: counts the saves asked of it.
class SaveCounter : public BApplication {
public:
	SaveCounter() : BApplication("application/x-vnd.QRV-Pelk-tls-test") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'SvSr')
			saves++;
		else
			BApplication::MessageReceived(message);
	}
	// Raised on the application's thread and read by the test, hence atomic.
	std::atomic<int> saves{0};
};

class MailTls : public testing::Test {
protected:
	void SetUp() override
	{
		PELK_REQUIRE_DOVECOT();
		setenv("PELK_DISPLAY", "headless", 1);
		HeadlessBackend::Get()->SetAttended(true);  // the test answers the alerts
		fSecure.start();
		fTls = std::make_unique<pelk::test::DovecotTls>(fSecure);
		fSecure.addMessages("test", 3);
		fPlain.start();
		fPlain.addMessages("test", 2);
		fApp = new SaveCounter;
		fAppThread = std::thread([this] { fApp->Run(); });
	}

	void TearDown() override
	{
		// Still null when SetUp() ended before it made the application; then there is no thread to
		// join either.
		if (fApp == nullptr)
			return;
		// Quit first, then join, then delete: the loop must have left the object before it is
		// destroyed.
		fApp->PostMessage(B_QUIT_REQUESTED);
		fAppThread.join();
		delete fApp;
	}

	static std::unique_ptr<pelkMailServer> Mailbox(const std::string& host, const char* security)
	{
		return pelk::test::TestMailbox{.security = security}.make(host);
	}

	// One tick; ANSWER deals with the alert that must come (none: no alert
	// may come).
	static pelk::test::CheckRun Tick(pelkMailServer* server,
		std::function<void(BAlert*)> answer = nullptr)
	{
		// Copied before the tick, as the trace is later picked out by this host name.
		server->locker.Lock();
		std::string host = server->hostName.String();
		server->locker.Unlock();
		testing::internal::CaptureStdout();
		// The check waits inside the tick until its alert is answered, so the tick runs on a
		// second thread and this one stays free to answer.
		std::thread check([server] { pelk::test::TickAndWait(server); });
		// With no answer given, this is a limited wait to see that no alert comes.
		BAlert* alert = AppRunner::waitForAlert(answer ? pelk::test::kWait : 300000);
		if (answer) {
			EXPECT_NE(alert, nullptr) << "no alert came";
			if (alert != nullptr)
				answer(alert);
		} else if (alert != nullptr) {
			ADD_FAILURE() << "an alert came: " << AppRunner::contentOf(alert).text;
			// The unexpected alert has to be closed, or the check would go on waiting for it and
			// the join() below would never return.
			AppRunner::press(alert);
		}
		check.join();
		return pelk::test::SplitTrace(testing::internal::GetCapturedStdout(), host);
	}

	static void Click(BAlert* alert, const char* label)
	{
		// The lock covers only the search for the button. It is released before the click is sent,
		// so that the alert's own thread can handle it.
		BPoint where;
		{
			BAutolock lock(alert);
			for (int32 i = 0; BView* view = alert->ChildAt(i); i++) {
				BButton* button = dynamic_cast<BButton*>(view);
				// A point five units in from the button's left top corner, turned from the
				// button's coordinates into the window's, which the click expects.
				if (button != nullptr && std::string(button->Label()) == label)
					where = button->ConvertToWindow(button->Bounds().LeftTop() + BPoint(5, 5));
			}
		}
		static_cast<HeadlessWindow*>(alert->Layer())->Click(where);
	}

	pelk::test::Watchdog fWatchdog{120s};
	pelk::test::DovecotServer fSecure;
	pelk::test::DovecotServer fPlain;
	std::unique_ptr<pelk::test::DovecotTls> fTls;
	SaveCounter* fApp = nullptr;
	std::thread fAppThread;
};

TEST_F(MailTls, EachModeWhereItWorksAndWhereItFails)
{
	const std::string secure = fSecure.address(), plain = fPlain.address();
	// The server's own words, shown as they came. They answer USER, so PASS is not sent and the
	// password does not leave the client.
	const std::string refusal = "**ERROR -ERR [AUTH] Plaintext authentication disallowed on "
								"non-secure (SSL/TLS) connections.**";
	struct Case {
		const char* security;
		std::string host;
		Texts statuses;
		int32 total;
	};
	// Without a port the mode picks it: "tls" behaves as with :995 and "starttls" as with :110.
	// The "tls" case against the plain server names :110 because it needs a port that answers
	// without TLS. With "starttls" a server that does not offer it ends the check before USER;
	// there is no fall back to plaintext.
	const std::vector<Case> cases = {
		{"tls", secure, Join({kBefore, kSecured, kAfter}), 3},
		{"tls", secure + ":995", Join({kBefore, kSecured, kAfter}), 3},
		{"starttls", secure, Join({kBefore, kSecured, kAfter}), 3},
		{"starttls", secure + ":110", Join({kBefore, kSecured, kAfter}), 3},
		{"none", secure, Join({kBefore, {"USER", refusal}, kAfter}), 0},
		{"starttls", plain, Join({kBefore, {"**ERROR SERVER OFFERS NO STARTTLS**"}, kAfter}), 0},
		{"tls", plain + ":110",
			Join({kBefore, {"Securing Connection", "**ERROR TLS HANDSHAKE FAILED**"}, kAfter}), 0},
		{"none", plain, Join({kBefore, {"USER", "PASS", "Getting Message Count"}, kAfter}), 2},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(test.security) + " " + test.host);
		auto server = Mailbox(test.host, test.security);
		pelk::test::CheckRun run = Tick(server.get());
		EXPECT_EQ(run.statuses, test.statuses);
		EXPECT_EQ(server->totalCount, test.total);
		// Each case has a new record without earlier identifiers, so everything found is new: 3,
		// 2, or 0 after a failure.
		EXPECT_EQ(server->newCount, test.total);
	}
}

// Dovecot offers PIPELINING: the first check learns it from CAPA, the
// later one sends CAPA with the batch; both count right.
TEST_F(MailTls, PipelinedChecksCountRight)
{
	int32 total = 3;
	for (const char* security : {"tls", "starttls"}) {
		SCOPED_TRACE(security);
		auto server = Mailbox(fSecure.address(), security);
		for (int check = 0; check < 2; check++) {
			pelk::test::CheckRun run = Tick(server.get());
			EXPECT_EQ(run.statuses, Join({kBefore, kSecured, kAfter}));
			EXPECT_EQ(server->totalCount, total);
			EXPECT_EQ(server->newCount, check == 0 ? total : 2);
			EXPECT_STREQ(server->pipeliningHost.String(), fSecure.address().c_str());
			fSecure.addMessages("test", 2);
			total += 2;
		}
	}
}

TEST_F(MailTls, CertificateCausesAndTrustByFingerprint)
{
	auto server = Mailbox(fSecure.address(), "tls");
	auto refused = [](const char* cause) {
		return Join({kBefore, {"Securing Connection", std::string("**ERROR ") + cause + "**"},
			{"Closing Socket"}});
	};
	// Each cause, answered with Escape, with Enter and by quitting: each
	// is "Cancel".
	struct Case {
		const char* certificate;
		const char* cause;
		const char* key;  // none: the alert is asked to quit
	};
	for (const Case& test : {Case{"expired", "CERTIFICATE EXPIRED", "\x1b"},
			 Case{"other", "CERTIFICATE IS FOR ANOTHER HOST", "\n"},
			 Case{"self", "CERTIFICATE NOT TRUSTED", nullptr}}) {
		SCOPED_TRACE(test.certificate);
		fTls->use(test.certificate);
		std::string fingerprint = fTls->opensslFingerprint(test.certificate);
		pelk::test::CheckRun run = Tick(server.get(), [&](BAlert* alert) {
			EXPECT_EQ(std::string(alert->Title()), "Pelk: certificate of " + fSecure.address());
			pelk::test::AlertContent content = AppRunner::contentOf(alert);
			EXPECT_EQ(content.buttons, (Texts{"Trust", "Cancel"}));
			EXPECT_NE(content.text.find(
						  "The mailbox test on " + fSecure.address() + " (POP3): " + test.cause),
				std::string::npos)
				<< content.text;
			// As openssl prints it, over the alert's lines.
			std::string joined = content.text;
			joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
			EXPECT_NE(joined.find(fingerprint), std::string::npos) << content.text;
			if (test.key != nullptr)
				static_cast<HeadlessWindow*>(alert->Layer())->Key(test.key);
			else
				alert->PostMessage(B_QUIT_REQUESTED);
		});
		EXPECT_EQ(run.statuses, Join({refused(test.cause), {"Waiting..."}}));
		EXPECT_STREQ(server->certificate.String(), "");
		EXPECT_EQ(server->totalCount, 0);
		// Asked once: the next check fails without asking, and the row
		// says how to be asked again.
		run = Tick(server.get());
		EXPECT_EQ(run.statuses, Join({refused(test.cause), {"Waiting..."}}));
		std::string result = server->lastResult().String();
		EXPECT_NE(result.find(" certificate not trusted (Edit the mailbox to be asked again)"),
			std::string::npos)
			<< result;
		EXPECT_TRUE(server->lastCheckFailed());
	}
	// "Ok" in the mailbox's editor forgets the Cancel: the next check asks.
	server->forgetTrustAnswer();
	Tick(server.get(), [](BAlert* alert) { Click(alert, "Cancel"); });

	// Trust: pinned, saved at once, checked again at once. The "self" one
	// was refused above: a new run of the program asks again.
	server = Mailbox(fSecure.address(), "tls");
	pelk::test::CheckRun run = Tick(server.get(), [](BAlert* alert) { Click(alert, "Trust"); });
	EXPECT_EQ(run.statuses,
		Join({refused("CERTIFICATE NOT TRUSTED"), {"Opening Socket", "Connecting to Server"},
			kSecured, kAfter}));
	EXPECT_EQ(server->certificate.String(), fTls->fingerprint("self"));
	EXPECT_TRUE(pelk::test::waitFor([this] { return fApp->saves == 1; }));
	EXPECT_EQ(server->totalCount, 3);
	run = Tick(server.get());
	EXPECT_EQ(run.statuses, Join({kBefore, kSecured, kAfter}));

	// Another self-signed certificate is refused again, and asked about once.
	fTls->use("renewed");
	run = Tick(server.get(), [](BAlert* alert) { Click(alert, "Cancel"); });
	EXPECT_EQ(run.statuses, Join({refused("CERTIFICATE NOT TRUSTED"), {"Waiting..."}}));
	EXPECT_EQ(server->certificate.String(), fTls->fingerprint("self"));
	run = Tick(server.get());
	EXPECT_EQ(run.statuses, Join({refused("CERTIFICATE NOT TRUSTED"), {"Waiting..."}}));

	// A certificate that verifies is taken whatever the pin.
	fTls->use("server");
	run = Tick(server.get());
	EXPECT_EQ(run.statuses, Join({kBefore, kSecured, kAfter}));
	EXPECT_EQ(fApp->saves, 1);
}

// The alert's fingerprint against openssl's, for each certificate of the
// test server: the same pairs, broken into lines of at most 16.
TEST_F(MailTls, TheFingerprintReadsAsOpensslPrintsIt)
{
	for (const char* certificate : {"server", "expired", "other", "self", "renewed"}) {
		SCOPED_TRACE(certificate);
		std::string openssl = fTls->opensslFingerprint(certificate);
		BString hex(fTls->fingerprint(certificate).c_str());
		EXPECT_STREQ(certificateTrust::opensslFingerprint(hex, 32).String(), openssl.c_str());
		std::string wrapped = certificateTrust::opensslFingerprint(hex, 16).String();
		std::vector<std::string> lines;
		std::istringstream in(wrapped);
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		ASSERT_EQ(lines.size(), 2u) << wrapped;
		EXPECT_EQ(lines[0].size(), 16u * 3);  // 16 pairs, each with its ":"
		EXPECT_EQ(lines[0] + lines[1], openssl);
	}
}

}  // namespace
