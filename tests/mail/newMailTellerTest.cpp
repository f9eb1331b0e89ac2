// The new-mail notification as a real dunst shows it: one line per new
// message, newest first, at most five and then how many more; the body's
// markup characters escaped by the layer (dunst's history keeps the body
// as sent, and its markup shows "&lt;" as "<"); the category hint.
// Without previews the body is the mailbox's totals, as before.
#include <Dunst.h>
#include <Watchdog.h>

#include <newMailTeller.h>
#include <pelkMailServer.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using pelk::test::Dunst;

namespace {

headerSummary
Summary(const std::string& from, const std::string& subject)
{
	std::string header = "From: " + from + "\r\nSubject: " + subject + "\r\n";
	return headerSummary::fromHeader(header.data(), header.size());
}

// Shows the record's notification and reads it back from dunst's history.
Dunst::Shown
ShownFor(pelkMailServer& record)
{
	newMailTeller::notifyNewMail(record, BMessenger());
	for (int i = 0; i < 2000 && Dunst::displayed() == 0; i++)
		snooze(10000);
	std::vector<Dunst::Shown> shown = Dunst::closeAndRead();
	return shown.empty() ? Dunst::Shown() : shown.front();
}

TEST(NewMailTeller, NamesEachNewMessageNewestFirst)
{
	pelk::test::Watchdog watchdog(60s);
	ASSERT_TRUE(Dunst::serviceRunning());
	struct Case {
		const char* what;
		std::vector<headerSummary> previews;
		int32 found;
		std::string body;
	};
	std::vector<headerSummary> seven;
	for (int i = 7; i >= 1; i--)
		seven.push_back(
			Summary("Sender " + std::to_string(i) + " <s@x>", "Nr. " + std::to_string(i)));
	const Case cases[] = {
		{"two", {Summary("Laura Lane <l@x>", "Lunch on Friday?"), Summary("k@x", "<b>&")}, 2,
			"Laura Lane — Lunch on Friday?\nk@x — &lt;b&gt;&amp;"},
		{"five shown of twelve", seven, 12,
			"Sender 7 — Nr. 7\nSender 6 — Nr. 6\nSender 5 — Nr. 5\nSender 4 — Nr. 4\n"
			"Sender 3 — Nr. 3\nand 7 more"},
		{"no previews", {}, 3, "mail.example.org: 9 in all"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		pelkMailServer record;
		record.hostName = "mail.example.org";
		record.newCount = c.found;
		record.totalCount = 9;
		record.previews = c.previews;
		Dunst::Shown shown = ShownFor(record);
		EXPECT_EQ(shown.summary, std::to_string(c.found) + " new messages");
		EXPECT_EQ(shown.body, c.body);
		EXPECT_EQ(shown.category, "email.arrived");
	}
}

// With "Keep mail new until seen", a check after which nothing is unseen
// (read elsewhere, or removed) withdraws the mailbox's notification; one
// that keeps mail unseen and counts nothing new leaves it as it is.
TEST(NewMailTeller, WithdrawsTheNotificationWhenNothingIsUnseen)
{
	pelk::test::Watchdog watchdog(60s);
	ASSERT_TRUE(Dunst::serviceRunning());
	Dunst::closeAndRead();
	pelkMailServer record;
	record.hostName = "mail.example.org";
	record.keepNew = true;
	record.newCount = 1;
	record.totalCount = 1;
	identifierList listing;
	listing.append(BString("1700000000.7"));
	record.unseen.update(listing, identifierList());
	newMailTeller::notifyNewMail(record, BMessenger());
	auto waitFor = [](int shown) {
		for (int i = 0; i < 2000 && Dunst::displayed() != shown; i++)
			snooze(10000);
		return Dunst::displayed();
	};
	ASSERT_EQ(waitFor(1), 1);

	record.newCount = 0;
	newMailTeller::notifyNewMail(record, BMessenger());
	snooze(200000);
	EXPECT_EQ(Dunst::displayed(), 1) << "withdrawn while mail was unseen";

	record.unseen.clear();
	newMailTeller::notifyNewMail(record, BMessenger());
	EXPECT_EQ(waitFor(0), 0);
	std::vector<Dunst::Shown> closed = Dunst::closeAndRead();
	ASSERT_FALSE(closed.empty());
	EXPECT_EQ(closed[0].summary, "1 new message");
}

}  // namespace
