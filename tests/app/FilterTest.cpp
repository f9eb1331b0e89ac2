/*
 * Runs a table of filter cases, plus tests of matching, hooks and self-removal, against real
 * loopers. Each table case builds a looper with two handlers, installs one filter, posts one
 * message to a handler's token and then a closing mark to the looper. The looper's thread runs the
 * filter and writes what gets through to a shared MessageLog. The test thread waits for the mark
 * there, so whatever came before it has already been handled or dropped. Only then does it compare
 * the log and take the looper down under its lock.
 */
#include <Autolock.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>

#include "MessageDelivery.h"
#include "MessageLog.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Posted last and to the looper itself, so a filter attached to the target handler does not see
// it.
const uint32 kMark = 'MARK';

enum class Place { Common, Handler };
enum class Action { Skip, Dispatch, ToOther, ToForeign };

// Common filters that act on every code would take the test's closing
// mark too; they name the code they act on.
struct FilterCase {
	const char* name;
	Place place;
	message_delivery delivery;
	message_source source;
	uint32 what;  // 0: any code
	Action action;
	uint32 sent;
	bool remote;
	const char* receiver;  // NULL: dropped
	bool filterRan;
};

// A filter that logs that it ran and acts as the case says.
class CaseFilter : public BMessageFilter {
public:
	// The base is copied from a temporary because the code decides which constructor applies: with
	// what 0 the filter has no code condition, otherwise it is limited to that code.
	CaseFilter(const FilterCase& c, BHandler* other, BHandler* foreign, bool* ran)
		: BMessageFilter(c.what == 0 ? BMessageFilter(c.delivery, c.source)
									 : BMessageFilter(c.delivery, c.source, c.what)),
		  fAction(c.action),
		  fOther(other),
		  fForeign(foreign),
		  fRan(ran)
	{
	}

	// Only the two retargeting actions write to target; Dispatch leaves the receiver as the caller
	// chose it. The flag is set first, so a skipped message still counts as a filter that ran.
	filter_result Filter(BMessage*, BHandler** target) override
	{
		*fRan = true;
		switch (fAction) {
			case Action::Skip: return B_SKIP_MESSAGE;
			case Action::ToOther: *target = fOther; break;
			case Action::ToForeign: *target = fForeign; break;
			case Action::Dispatch: break;
		}
		return B_DISPATCH_MESSAGE;
	}

private:
	Action fAction;
	BHandler* fOther;
	BHandler* fForeign;
	bool* fRan;
};

// In "common retargets" the message 'PASS' is posted to "target", the filter swaps in "other", and
// the log must hold "other" and then the mark. Cases with Place::Common and what 0 rely on their
// delivery or source condition to let the local, programmed mark through.
const FilterCase kCases[] = {
	{"common skips its code", Place::Common, B_ANY_DELIVERY, B_ANY_SOURCE, 'SKIP', Action::Skip,
		'SKIP', false, NULL, true},
	{"common passes other codes", Place::Common, B_ANY_DELIVERY, B_ANY_SOURCE, 'SKIP', Action::Skip,
		'PASS', false, "target", false},
	{"handler skips", Place::Handler, B_ANY_DELIVERY, B_ANY_SOURCE, 0, Action::Skip, 'PASS', false,
		NULL, true},
	{"handler dispatches", Place::Handler, B_ANY_DELIVERY, B_ANY_SOURCE, 0, Action::Dispatch,
		'PASS', false, "target", true},
	{"common retargets", Place::Common, B_ANY_DELIVERY, B_ANY_SOURCE, 'PASS', Action::ToOther,
		'PASS', false, "other", true},
	{"handler retargets", Place::Handler, B_ANY_DELIVERY, B_ANY_SOURCE, 0, Action::ToOther, 'PASS',
		false, "other", true},
	{"retarget outside the looper drops", Place::Common, B_ANY_DELIVERY, B_ANY_SOURCE, 'PASS',
		Action::ToForeign, 'PASS', false, NULL, true},
	{"remote-only filter skips remote", Place::Common, B_ANY_DELIVERY, B_REMOTE_SOURCE, 0,
		Action::Skip, 'PASS', true, NULL, true},
	{"remote-only filter ignores local", Place::Common, B_ANY_DELIVERY, B_REMOTE_SOURCE, 0,
		Action::Skip, 'PASS', false, "target", false},
	{"local-only filter ignores remote", Place::Handler, B_ANY_DELIVERY, B_LOCAL_SOURCE, 0,
		Action::Skip, 'PASS', true, "target", false},
	{"dropped-only filter ignores programmed", Place::Common, B_DROPPED_DELIVERY, B_ANY_SOURCE, 0,
		Action::Skip, 'PASS', false, "target", false},
	{"programmed-only filter skips programmed", Place::Handler, B_PROGRAMMED_DELIVERY, B_ANY_SOURCE,
		0, Action::Skip, 'PASS', false, NULL, true},
};

TEST(MessageFilter, FiltersDropDispatchAndRetarget)
{
	pelk::test::Watchdog watchdog(60s);
	for (const FilterCase& c : kCases) {
		SCOPED_TRACE(c.name);
		MessageLog log;
		auto* looper = new LoggingLooper("looper", log);
		auto* target = new LoggingHandler("target", log);
		auto* other = new LoggingHandler("other", log);
		// This looper is never run. It exists so that "foreign" belongs to a looper other than the
		// one dispatching.
		BLooper foreignLooper;
		auto* foreign = new LoggingHandler("foreign", log);
		foreignLooper.AddHandler(foreign);
		looper->AddHandler(target);
		looper->AddHandler(other);
		bool ran = false;
		auto* filter = new CaseFilter(c, other, foreign, &ran);
		// The filter goes in before Run, so it is in place for the first message.
		if (c.place == Place::Common)
			looper->AddCommonFilter(filter);
		else
			target->AddFilter(filter);
		looper->Run();

		auto message = new BMessage(c.sent);
		// The delivery record is what makes the message count as remote or local, so one process
		// can play both kinds of sender.
		auto delivery = std::make_shared<BMessage::Delivery>();
		delivery->remote = c.remote;
		message->_SetDelivery(delivery);
		// The token names "target" as the first receiver, which is what the filters see before any
		// retargeting.
		ASSERT_EQ(looper->_PostDelivered(message, target->_Token()), B_OK);
		looper->PostMessage(kMark);
		std::vector<LogEntry> entries = log.WaitFor(kMark);

		// The lock is needed for removing the handlers and for Quit below.
		ASSERT_TRUE(looper->Lock());
		EXPECT_EQ(ran, c.filterRan);
		// A dropped message leaves the mark alone in the log, one entry; a delivered one comes
		// before the mark, which makes two.
		if (c.receiver == NULL) {
			EXPECT_EQ(entries.size(), 1u);
		} else {
			ASSERT_EQ(entries.size(), 2u);
			EXPECT_EQ(entries[0].receiver, c.receiver);
			EXPECT_EQ(entries[0].remote, c.remote);
		}
		// Handlers are detached before they are deleted, and while the looper still exists,
		// because Quit ends its life.
		looper->RemoveHandler(target);
		looper->RemoveHandler(other);
		delete target;
		delete other;
		looper->Quit();
		foreignLooper.RemoveHandler(foreign);
		delete foreign;
	}
}

TEST(MessageFilter, HookAndMatchingByCode)
{
	// The hook decides by content, not by code: a message without "keep" is skipped.
	auto hook = [](BMessage* message, BHandler**, BMessageFilter*) {
		return message->HasInt32("keep") ? B_DISPATCH_MESSAGE : B_SKIP_MESSAGE;
	};
	BMessageFilter filter('CODE', hook);
	BMessage matching('CODE'), other('OTHR'), kept('CODE');
	kept.AddInt32("keep", 1);
	BHandler* target = NULL;
	EXPECT_TRUE(filter._Matches(&matching));
	EXPECT_FALSE(filter._Matches(&other));
	// Filter is called directly here, so this checks the hook's answer separately from the
	// matching above.
	EXPECT_EQ(filter.Filter(&matching, &target), B_SKIP_MESSAGE);
	EXPECT_EQ(filter.Filter(&kept, &target), B_DISPATCH_MESSAGE);
	EXPECT_FALSE(filter.FiltersAnyCommand());
	EXPECT_EQ(filter.Command(), uint32('CODE'));

	BMessageFilter any(B_ANY_DELIVERY, B_ANY_SOURCE);
	EXPECT_TRUE(any.FiltersAnyCommand());
	EXPECT_TRUE(any._Matches(&other));
	// With no hook given, the filter lets the message through.
	EXPECT_EQ(any.Filter(&other, &target), B_DISPATCH_MESSAGE);
}

TEST(MessageFilter, FilterRemovingItselfWhileRunning)
{
	pelk::test::Watchdog watchdog(30s);
	class OneShot : public BMessageFilter {
	public:
		OneShot() : BMessageFilter('ONCE') {}
		filter_result Filter(BMessage*, BHandler** target) override
		{
			(*target)->Looper()->RemoveCommonFilter(this);
			// After this no member may be touched; the return value is a constant, so it needs
			// nothing from the object.
			delete this;
			return B_SKIP_MESSAGE;
		}
	};
	MessageLog log;
	auto* looper = new LoggingLooper("looper", log);
	looper->AddCommonFilter(new OneShot);
	looper->Run();
	looper->PostMessage('ONCE');
	looper->PostMessage('ONCE');
	looper->PostMessage(kMark);
	std::vector<LogEntry> entries = log.WaitFor(kMark);
	// Three messages were posted. The first 'ONCE' is skipped by the filter, the second finds no
	// filter and is logged, and the mark follows.
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].what, uint32('ONCE'));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

}  // namespace
