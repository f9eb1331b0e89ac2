/*
 * Checks how a BMessage question gets its answer, or a stated reason for having none. A test sends
 * a code to an Answerer running in its own thread, and the handler for that code replies, stays
 * silent, stalls, quits or asks back. What the handler learns from its own sends is kept in the
 * looper's fields. A handler runs with its looper locked, so a test that takes the lock after the
 * handler has begun reads those fields once it has finished.
 */
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "MessageLog.h"
#include "Watchdog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// Answers each question as its code says.
class Answerer : public BLooper {
public:
	Answerer() : BLooper("answerer") {}

	Latch started;
	Latch release;
	// Each status starts at a value its test does not expect, so a handler that never ran cannot
	// pass.
	std::atomic<status_t> lateReply{B_OK};
	std::atomic<status_t> replyToReplyStatus{B_ERROR};
	BMessage replyToReply;
	std::atomic<status_t> selfStatus{B_OK};
	std::atomic<status_t> secondReply{B_OK};

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case 'ECHO': {
				BMessage reply('RPLY');
				reply.AddString("text", message->FindString("text"));
				message->SendReply(&reply);
				// The question has had its answer, so this one must be refused.
				secondReply = message->SendReply('AGAN');
				break;
			}
			case 'SLOW':
				started.Open();
				release.Wait();
				lateReply = message->SendReply('LATE');
				break;
			case 'QUIT':
				Quit();  // without replying
				break;
			case 'SELF': {
				BMessage reply;
				selfStatus = BMessenger(this).SendMessage('ECHO', &reply);
				message->SendReply('DONE');
				break;
			}
			case 'TALK': {
				BMessage reply('ASKS');
				// Blocks this thread, with the looper locked, until the asker answers the reply or
				// destroys it.
				replyToReplyStatus = message->SendReply(&reply, &replyToReply);
				break;
			}
			case 'IGNR': break;
			default: BLooper::MessageReceived(message);
		}
	}
};

struct RunningAnswerer {
	Answerer* looper = new Answerer;
	BMessenger messenger{looper};
	RunningAnswerer() { looper->Run(); }
	~RunningAnswerer()
	{
		// After 'QUIT' the looper is already deleted, so it is reached through the messenger,
		// which fails to lock a dead target. On success the lock is held, as Quit() requires.
		if (messenger.LockTarget())
			looper->Quit();
	}
};

TEST(Reply, SenderGetsTheReplyOrWhyThereIsNone)
{
	pelk::test::Watchdog watchdog(30s);
	const struct {
		uint32 ask;
		uint32 answer;
	} cases[] = {
		{'ECHO', 'RPLY'},
		{'IGNR', B_NO_REPLY},
		{'HUH?', B_MESSAGE_NOT_UNDERSTOOD},
		{'QUIT', B_NO_REPLY},
	};
	for (const auto& c : cases) {
		RunningAnswerer running;
		BMessage ask(c.ask), reply;
		ask.AddString("text", "hello");
		// B_OK even where nobody answers: the reason then arrives as the reply's code.
		ASSERT_EQ(running.messenger.SendMessage(&ask, &reply), B_OK);
		EXPECT_EQ(reply.what, c.answer);
		if (c.answer == 'RPLY') {
			EXPECT_STREQ(reply.FindString("text"), "hello");
			EXPECT_TRUE(reply.IsReply());
			ASSERT_NE(reply.Previous(), nullptr);
			EXPECT_EQ(reply.Previous()->what, uint32('ECHO'));
			// The reply arrives before the handler has stored secondReply; the lock waits for the
			// handler to return.
			ASSERT_TRUE(running.messenger.LockTarget());
			EXPECT_EQ(running.looper->secondReply, B_DUPLICATE_REPLY);
			running.looper->Unlock();
		}
	}
}

TEST(Reply, TimeOutThenTheLateReplyFindsNobody)
{
	pelk::test::Watchdog watchdog(30s);
	RunningAnswerer running;
	BMessage ask('SLOW'), reply;
	EXPECT_EQ(running.messenger.SendMessage(&ask, &reply, B_INFINITE_TIMEOUT, 1000), B_TIMED_OUT);
	// The question is in its handler (which holds the looper's lock) before
	// it may answer.
	running.looper->started.Wait();
	// Opened only after the send has timed out, so the reply is certain to be late.
	running.looper->release.Open();
	ASSERT_TRUE(running.messenger.LockTarget());
	EXPECT_EQ(running.looper->lateReply, B_TIMED_OUT);
	running.looper->Unlock();
}

TEST(Reply, QueuedQuestionsOfAQuittingLooperGetNoReply)
{
	pelk::test::Watchdog watchdog(30s);
	Answerer* looper = new Answerer;
	BMessenger messenger(looper);
	looper->Run();
	// Taken before the asker starts, so 'ECHO' cannot be dispatched and answered before the quit.
	ASSERT_TRUE(looper->Lock());
	std::atomic<status_t> status{B_ERROR};
	std::atomic<uint32> answer{0};
	std::thread asker([&] {
		BMessage reply;
		status = messenger.SendMessage('ECHO', &reply);
		answer = reply.what;
	});
	// Whether the question was queued before the quit or came after it,
	// the asker is told, and never waits for ever.
	looper->Quit();
	asker.join();
	if (status == B_OK) {
		EXPECT_EQ(answer, uint32(B_NO_REPLY));
	} else {
		EXPECT_EQ(status, B_BAD_PORT_ID);
	}
}

TEST(Reply, SendingToItsOwnLooperDoesNotWaitForItself)
{
	pelk::test::Watchdog watchdog(30s);
	RunningAnswerer running;
	BMessage reply;
	ASSERT_EQ(running.messenger.SendMessage('SELF', &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('DONE'));
	// Needs no lock: the handler stores this before it sends 'DONE'.
	EXPECT_EQ(running.looper->selfStatus, B_MESSAGE_TO_SELF);
}

TEST(Reply, ReplyToAReplyHandler)
{
	pelk::test::Watchdog watchdog(30s);
	MessageLog log;
	auto* asker = new LoggingLooper("asker", log);
	asker->Run();
	RunningAnswerer running;
	BMessage ask('ECHO');
	ask.AddString("text", "by post");
	// The third argument names who receives the reply, so no thread waits here.
	ASSERT_EQ(running.looper->PostMessage(&ask, running.looper, asker), B_OK);
	std::vector<LogEntry> entries = log.WaitFor('RPLY');
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].receiver, "asker");
	ASSERT_TRUE(asker->Lock());
	asker->Quit();
}

TEST(Reply, RepliesNeedSomeoneToReplyTo)
{
	BMessage never('NEVR');
	EXPECT_EQ(never.SendReply('RPLY'), B_BAD_REPLY);
	EXPECT_FALSE(never.IsSourceWaiting());
	EXPECT_FALSE(never.WasDelivered());
	EXPECT_FALSE(never.ReturnAddress().IsValid());
}

TEST(Reply, ReplierWaitsForTheAnswerToItsReply)
{
	pelk::test::Watchdog watchdog(30s);
	const struct {
		bool answer;
		uint32 got;
	} cases[] = {{true, 'THNX'}, {false, B_NO_REPLY}};
	for (const auto& c : cases) {
		RunningAnswerer running;
		{
			// Must be destroyed before the lock below. Left unanswered, its destruction gives the
			// waiting looper B_NO_REPLY; while it lived, the handler would keep the looper locked.
			BMessage reply;
			ASSERT_EQ(running.messenger.SendMessage('TALK', &reply), B_OK);
			EXPECT_EQ(reply.what, uint32('ASKS'));
			EXPECT_TRUE(reply.IsSourceWaiting());
			if (c.answer) {
				EXPECT_EQ(reply.SendReply('THNX'), B_OK);
			}
		}
		ASSERT_TRUE(running.messenger.LockTarget());
		EXPECT_EQ(running.looper->replyToReplyStatus, B_OK);
		EXPECT_EQ(running.looper->replyToReply.what, c.got);
		running.looper->Unlock();
	}
}

}  // namespace
