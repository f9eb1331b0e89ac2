#include "pelkMailServer.h"

#include "classSound.h"
#include "imapCheck.h"
#include "identifierCache.h"
#include "pop3Reply.h"

#include <Alert.h>
#include <Application.h>
#include <Autolock.h>
#include <Font.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>
#include <LayerServerAddress.h>
#include <LayerDesktopNotifier.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const uint16 kPop3Port = 110;
const uint16 kPop3sPort = 995;
const uint16 kImapPort = 143;
const uint16 kImapsPort = 993;
// Capability names kept of a CAPA reply, in bytes: a server cannot make
// the check keep more.
const int32 kMaxCapabilities = 4096;
// A connection that ends in IDLE (dropped, or no OK after DONE) is replaced
// at once, unless it ended within this time of entering IDLE (a server that
// ends every IDLE): then the next due tick checks, as without IDLE.
const bigtime_t kShortestIdle = 10000000;
// Servers end an IDLE after 30 minutes (RFC 2177): it is renewed before,
// whatever the interval.
const bigtime_t kIdleRenewal = 25 * 60 * 1000000LL;
std::atomic<bigtime_t> sIdleRenewal{kIdleRenewal};
// Beyond these a listing ends the check: a server's listing decides how
// much memory it takes.
const int32 kMaxListingLines = 1000000;
const size_t kMaxListingBytes = 64 * 1024 * 1024;

// Dark red: 9.9:1 against the list's white, 4.8:1 against the selected
// row's grey (180), above the 4.5:1 that text needs.
const rgb_color kErrorColor = {139, 0, 0, 255};
const float kCellPadding = 4;
const float kMarkWidth = 11;  // the warning triangle, and a gap after it
const float kMarkGap = 4;

// Whether a capability list (names each followed by a space) has name.
bool
Offers(const BString& capabilities, const char* name)
{
	BString word(name);
	word << " ";
	return capabilities.FindFirst(word) == 0 || capabilities.FindFirst(BString(" ") << word) > 0;
}

void
Trace(const char* line)
{
	std::printf("%s\n", line);
	std::fflush(stdout);
}

// Reads and plays the alert's sound file, and keeps the sound alive until it
// has ended. The file is read here, never in the caller's thread: that one
// holds the main window's lock, and a file may be large or a FIFO.
int32
alert_player(void* data)
{
	BString* path = static_cast<BString*>(data);
	classSound sound(path->String(), "Pelk");
	delete path;
	sound.PlaySound();
	while (sound.IsPlaying())
		snooze(20000);
	return 0;
}

void
PlayAlert(const char* path)
{
	if (path[0] == '\0')
		return;
	BString* file = new BString(path);
	thread_id player = spawn_thread(alert_player, "alert_player", B_LOW_PRIORITY, file);
	if (player < 0)
		delete file;
	else
		resume_thread(player);
}

uint32
NextNotificationTag()
{
	static std::atomic<uint32> last{0};
	return ++last;
}

// Made once and never destroyed: check threads may still show one while
// the process exits.
LayerDesktopNotifier&
Notifier()
{
	static LayerDesktopNotifier* notifier = new LayerDesktopNotifier("Pelk", "pelk");
	return *notifier;
}

// The local time as "HH:MM".
BString
ClockTime()
{
	time_t now = time(NULL);
	struct tm local;
	char text[8] = "--:--";
	if (localtime_r(&now, &local) != NULL)
		strftime(text, sizeof text, "%H:%M", &local);
	return BString(text);
}

// A triangle with an exclamation mark cut out of it, at the left of cell.
void
DrawWarningMark(BView* owner, BRect cell, rgb_color background)
{
	float size = std::min(kMarkWidth, cell.Height() - 3);
	float left = cell.left + kCellPadding;
	float top = std::floor(cell.top + (cell.Height() - size) / 2);
	float middle = left + std::floor(size / 2);
	owner->SetHighColor(kErrorColor);
	owner->FillTriangle(BPoint(middle, top), BPoint(left, top + size),
		BPoint(left + 2 * std::floor(size / 2), top + size));
	owner->SetHighColor(background);
	owner->StrokeLine(BPoint(middle, top + 3), BPoint(middle, top + size - 4));
	owner->StrokeLine(BPoint(middle, top + size - 2), BPoint(middle, top + size - 2));
}

}  // namespace

pelkMailServer::pelkMailServer()
	: CLVEasyItem(0, false, false, 0.0),
	  notificationTag(NextNotificationTag())
{
	Init();
	interval = 0;
}

pelkMailServer::pelkMailServer(BMessage* settings, int32 index)
	: CLVEasyItem(0, false, false, 0.0),
	  notificationTag(NextNotificationTag())
{
	Init();
	const char* text = NULL;
	if (settings->FindString("hostname", index, &text) == B_OK)
		hostName = text;
	if (settings->FindString("username", index, &text) == B_OK)
		userName = text;
	if (settings->FindString("password", index, &text) == B_OK)
		password = text;
	if (settings->FindInt32("frequency", index, &interval) != B_OK)
		interval = 0;
	if (settings->FindString("audio_file", index, &text) == B_OK)
		soundPath = text;
	if (settings->FindString("command", index, &text) == B_OK)
		commandLine = text;
	// Files from before IMAP have no "protocol": their mailboxes are POP3.
	int32 code;
	if (settings->FindInt32("protocol", index, &code) == B_OK && code == 'IMAP')
		protocol = 'IMAP';
	// A file from before secure connections has no "security": its
	// mailboxes were checked in the clear and still are. In a file that has
	// it, an item missing or unknown means TLS, never the clear.
	type_code type;
	security = settings->GetInfo("security", &type) == B_OK ? "tls" : "none";
	if (settings->FindString("security", index, &text) == B_OK
		&& (strcmp(text, "tls") == 0 || strcmp(text, "starttls") == 0 || strcmp(text, "none") == 0))
		security = text;
	if (settings->FindString("certificate", index, &text) == B_OK && strlen(text) == 64
		&& strspn(text, "0123456789abcdef") == 64)
		certificate = text;
	identifierList cached;
	identifierCache::read(cacheName(), &cached);
	startAfresh(&cached);
	updateColumns();
}

void
pelkMailServer::Init()
{
	protocol = 'POP3';
	newCount = 0;
	totalCount = 0;
	tickCounter = 0;
	connected = false;
	checkThread = -1;
	checking = false;
	idling = false;
	idleDue = false;
	hangingUp = false;
	receiveLimit = -1;
	failed = false;
	cacheStale = false;
	validityChanged = false;
	countedByTotal = false;
	checkAgain = false;
	idleSince = 0;
	inList = true;
	secured = false;
	// What every mailbox was before secure connections; a new one and one
	// read from the settings say otherwise.
	security = "none";
	useCount = 1;
}

pelkMailServer::~pelkMailServer()
{
}

void
pelkMailServer::Retain()
{
	useCount.fetch_add(1, std::memory_order_relaxed);
}

void
pelkMailServer::Release()
{
	if (useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

void
pelkMailServer::saveToMessage(BMessage* settings)
{
	locker.Lock();
	settings->AddString("hostname", hostName);
	settings->AddString("username", userName);
	// The password lives in the credential store, never in the file.
	settings->AddString("password", "");
	settings->AddInt32("frequency", interval);
	settings->AddString("audio_file", soundPath);
	settings->AddString("command", commandLine);
	settings->AddString("security", security);
	settings->AddString("certificate", certificate);
	settings->AddInt32("protocol", protocol);
	locker.Unlock();
}

void
pelkMailServer::updateColumns()
{
	locker.Lock();
	BString host(hostName);
	BString alert(soundPath);
	bool play = newCount > 0;
	BString newText, totalText;
	newText << newCount;
	totalText << totalCount;
	locker.Unlock();

	if (play)
		PlayAlert(alert.String());
	SetColumnContent(0, host.String(), true);
	SetColumnContent(1, newText.String(), true);
	SetColumnContent(2, totalText.String(), true);
}

void
pelkMailServer::runCommand()
{
	locker.Lock();
	BString line(commandLine);
	locker.Unlock();
	if (line.Length() > 0)
		system(line.String());
}

bool
pelkMailServer::lastCheckFailed()
{
	locker.Lock();
	bool result = failed;
	locker.Unlock();
	return result;
}

BString
pelkMailServer::lastResult()
{
	locker.Lock();
	BString text(result);
	locker.Unlock();
	return text;
}

BString
pelkMailServer::cacheName()
{
	locker.Lock();
	BString name = identifierCache::nameFor(protocol, hostName, userName);
	locker.Unlock();
	return name;
}

bool
pelkMailServer::keyChanged()
{
	return cacheName() != keyCache;
}

void
pelkMailServer::startAfresh(identifierList* cached)
{
	newCount = 0;
	totalCount = 0;
	failed = false;
	result = "";
	validityChanged = false;
	countedByTotal = false;
	BString name = cacheName();
	if (keyCache.Length() > 0 && name != keyCache)
		leftCache = keyCache;
	keyCache = name;
	idList.swap(*cached);
	cacheStale = false;
}

BString
pelkMailServer::takeLeftCacheName()
{
	locker.Lock();
	BString name(leftCache);
	leftCache = "";
	locker.Unlock();
	return name;
}

// Waits for a cache write under way: once the row has left, none is made.
void
pelkMailServer::leaveList()
{
	BAutolock writing(cacheLocker);
	locker.Lock();
	inList = false;
	checkAgain = false;
	locker.Unlock();
}

void
pelkMailServer::DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex, bool complete)
{
	if (lastCheckFailed())
		drawFailedCell(owner, itemColumnRect, columnIndex);
	else
		CLVEasyItem::DrawItemColumn(owner, itemColumnRect, columnIndex, complete);
}

void
pelkMailServer::drawFailedCell(BView* owner, BRect cell, int32 columnIndex)
{
	rgb_color background = BackgroundColor(owner);
	owner->SetHighColor(background);
	owner->FillRect(cell);
	float left = cell.left + kCellPadding;
	if (columnIndex == 0) {
		DrawWarningMark(owner, cell, background);
		left += kMarkWidth + kMarkGap;
	}
	const char* text = GetColumnContentText(columnIndex);
	if (text == NULL || text[0] == '\0')
		return;
	BFont font;
	owner->GetFont(&font);
	BString shown(text);
	font.TruncateString(&shown, B_TRUNCATE_END, cell.right + 1 - kCellPadding - left);
	font_height height;
	font.GetHeight(&height);
	float baseline =
		std::floor(cell.top + (cell.Height() + 1 + height.ascent - height.descent) / 2);
	owner->SetHighColor(kErrorColor);
	owner->SetLowColor(background);
	owner->DrawString(shown.String(), BPoint(left, baseline));
}

void
pelkMailServer::Go()
{
	// The thread's use of the record; it gives it back when it ends.
	Retain();
	thread_id thread = spawn_thread(thread_func, "check_mail_thread", B_NORMAL_PRIORITY, this);
	locker.Lock();
	checkThread = thread;
	// Go runs in the main window's thread, where the window surely exists;
	// the check thread reaches it only through this messenger, which fails
	// safely once the window has closed.
	mainWindow = BMessenger(be_app != NULL ? be_app->WindowAt(0) : NULL);
	locker.Unlock();
	if (thread < 0) {
		Release();
		return;
	}
	resume_thread(thread);
}

int32
pelkMailServer::thread_func(void* data)
{
	pelkMailServer* server = static_cast<pelkMailServer*>(data);
	server->checkMail();
	server->Release();
	return 0;
}

void
pelkMailServer::checkMail()
{
	Trace("checkMail()");
	if (!startCheckIfDue())
		return;
	sendStatus("Checking Mail");
	// Again when the user has just trusted the server's certificate, on a
	// new connection when the one kept for IDLE was lost, and with the new
	// settings after an edit.
	while (runCheck() || takeCheckAgain()) {}

	locker.Lock();
	tickCounter = 0;
	locker.Unlock();
	keepResult();
	sendStatus("Waiting...");
	locker.Lock();
	checking = false;
	locker.Unlock();
}

// After an edit asked for it (restartCheck): the check runs once more.
bool
pelkMailServer::takeCheckAgain()
{
	locker.Lock();
	bool again = checkAgain && inList;
	checkAgain = false;
	if (again)
		hangingUp = false;
	locker.Unlock();
	return again;
}

// One connection: true when it ended on a certificate the user then chose
// to trust, or when the connection kept for IDLE was lost.
bool
pelkMailServer::runCheck()
{
	openSocket();
	locker.Lock();
	BString host(hostName);
	checkKey = identifierCache::nameFor(protocol, hostName, userName);
	refusedCertificate = "";
	bool imap = protocol == 'IMAP';
	checkError = "";
	locker.Unlock();

	connectToServer(host.String());
	locker.Lock();
	bool isConnected = connected;
	locker.Unlock();
	bool again = false;
	if (isConnected && imap)
		again = checkImap();
	else if (isConnected && getMessages()) {
		refreshRow();
		saveCache();
	}
	closeSocket();
	return askToTrust() || again;
}

// Counts the tick; true when it makes a check due and none runs.
bool
pelkMailServer::startCheckIfDue()
{
	locker.Lock();
	tickCounter++;
	bool due = tickCounter >= interval && !checking;
	if (due) {
		checking = true;
		hangingUp = false;
	}
	if (tickCounter >= interval && idling)
		idleDue = true;
	locker.Unlock();
	return due;
}

// The connection of this check takes the time limits in force now and the
// mailbox's pinned certificate.
void
pelkMailServer::openSocket()
{
	sendStatus("Opening Socket");
	Trace("openSocket()");
	locker.Lock();
	BString pin(certificate);
	// Anything but "none" is secured: an unknown word never means the clear.
	secured = security != "none";
	locker.Unlock();
	connection.SetLimits(LayerConnection::DefaultLimits());
	connection.SetPinnedCertificate(pin.String());
}

void
pelkMailServer::connectToServer(const char* host)
{
	sendStatus("Connecting to Server");
	BString trace("connectToServer for ");
	trace << host;
	Trace(trace.String());

	locker.Lock();
	bool implicitTLS = secured && security != "starttls";
	locker.Unlock();
	LayerServerAddress address = LayerServerAddress::parse(host, defaultPort(implicitTLS));
	if (!address.isValid()) {
		fail("BAD SERVER ADDRESS");
		return;
	}
	bool success = connection.Connect(address.host.String(), address.port) == B_OK;
	if (!success)
		fail(connection.ErrorText());
	else if (implicitTLS)
		success = secureConnection();
	locker.Lock();
	connected = success;
	locker.Unlock();
}

bool
pelkMailServer::secureConnection()
{
	sendStatus("Securing Connection");
	if (connection.StartTLS() == B_OK)
		return true;
	fail(connection.ErrorText());
	if (connection.CertificateRefused()) {
		locker.Lock();
		refusedCertificate = connection.Fingerprint();
		refusedCause = connection.ErrorText();
		locker.Unlock();
	}
	return false;
}

// CAPA (RFC 2449); a refusal means no capabilities. names gets the
// capability names, each followed by a space.
bool
pelkMailServer::readCapabilities(BString* names)
{
	BString line("CAPA");
	sock_writeline(&line);
	return readCapabilityReply(names);
}

bool
pelkMailServer::readCapabilityReply(BString* names)
{
	names->SetTo("");
	BString line;
	if (!sock_readline(&line))
		return false;
	if (!pop3Reply::isPositive(line))
		return true;
	for (;;) {
		line.SetTo("");
		if (!readLine(&line, false))
			return false;
		if (pop3Reply::isListingEnd(line))
			return true;
		BString name = pop3Reply::text(line);
		int32 space = name.FindFirst(' ');
		if (space >= 0)
			name.Truncate(space);
		name.ToUpper();
		if (names->Length() < kMaxCapabilities)
			*names << name << " ";
	}
}

// For a STARTTLS mailbox: CAPA, STLS, then TLS. Nothing goes on in the
// clear when the server does not offer it.
bool
pelkMailServer::startTLSIfAsked()
{
	locker.Lock();
	bool asked = security == "starttls";
	locker.Unlock();
	if (!asked)
		return true;
	BString capabilities;
	if (!readCapabilities(&capabilities))
		return false;
	if (!Offers(capabilities, "STLS")) {
		fail("SERVER OFFERS NO STARTTLS");
		return false;
	}
	BString line("STLS");
	sock_writeline(&line);
	line.SetTo("");
	if (!sock_readline(&line))
		return false;
	if (!pop3Reply::isPositive(line)) {
		fail("SERVER OFFERS NO STARTTLS");
		return false;
	}
	// What came in the clear after "+OK" is dropped; the next line starts
	// after the line end, as every reply line does.
	reader.reset();
	reader.append("\n", 1);
	return secureConnection();
}

// Whether the server of this mailbox offered PIPELINING at the last check.
bool
pelkMailServer::pipeliningRemembered()
{
	locker.Lock();
	bool remembered = !pipeliningHost.IsEmpty() && pipeliningHost == hostName;
	locker.Unlock();
	return remembered;
}

void
pelkMailServer::rememberPipelining(const BString& capabilities)
{
	locker.Lock();
	pipeliningHost = Offers(capabilities, "PIPELINING") ? hostName : BString();
	locker.Unlock();
}

// After a check that ended on a certificate, with its connection closed:
// asks the user, once for each certificate, whether to trust it for this
// mailbox. Trust pins it, saves the list at once and checks again.
bool
pelkMailServer::askToTrust()
{
	locker.Lock();
	BString fingerprint(refusedCertificate), cause(refusedCause), host(hostName);
	bool ask = !fingerprint.IsEmpty() && fingerprint != trustAsked;
	if (ask)
		trustAsked = fingerprint;
	locker.Unlock();
	if (!ask)
		return false;

	BString text(host);
	text << ": " << cause << "\n\nSHA-256 fingerprint of its certificate:\n";
	for (int32 i = 0; i < fingerprint.Length(); i += 4) {
		text.Append(fingerprint.String() + i, 4);
		text << (i % 32 == 28 ? "\n" : " ");
	}
	text << "\nTrust this certificate for this mailbox?";
	BAlert* alert =
		new BAlert("", text.String(), "Trust", "Cancel", NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->SetShortcut(1, B_ESCAPE);
	if (alert->Go() != 0)
		return false;

	locker.Lock();
	certificate = fingerprint;
	locker.Unlock();
	be_app_messenger.SendMessage('SvSr');
	return true;
}

bool
pelkMailServer::getMessages()
{
	Trace("getMessages() ");
	locker.Lock();
	BString user("user "), pass("pass ");
	user << userName;
	pass << password;
	locker.Unlock();
	reader.reset();

	BString line;
	if (!readReply(NULL, &line))
		return false;
	if (!secured)
		return exchangeOneAtATime(user, pass);
	if (!startTLSIfAsked())
		return false;
	// A server that offered PIPELINING last time gets CAPA with the
	// others; its reply decides for the next check.
	if (pipeliningRemembered())
		return exchangeInOneWrite(user, pass, true);
	BString capabilities;
	if (!readCapabilities(&capabilities))
		return false;
	rememberPipelining(capabilities);
	if (Offers(capabilities, "PIPELINING"))
		return exchangeInOneWrite(user, pass, false);
	return exchangeOneAtATime(user, pass);
}

bool
pelkMailServer::exchangeOneAtATime(const BString& user, const BString& pass)
{
	BString line;
	sendStatus("USER");
	if (!readReply(user.String(), &line))
		return false;
	sendStatus("PASS");
	if (!readReply(pass.String(), &line) || !readReply("stat", &line))
		return false;
	sendStatus("Getting Message Count");

	// The listing, not STAT, says what the mailbox holds; STAT only says
	// whether to ask for it.
	identifierList list;
	if (pop3Reply::messageCount(line) > 0 && (!readReply("uidl", &line) || !readIdentifiers(&list)))
		return false;
	storeResult(&list);
	return true;
}

// The commands in one write (RFC 2449 PIPELINING), the replies read in
// their order with the status texts of the one-at-a-time exchange. UIDL
// goes out whatever STAT will say; after a count of 0 its reply is read
// and ignored, so the result is the one-at-a-time check's.
bool
pelkMailServer::exchangeInOneWrite(const BString& user, const BString& pass, bool withCapabilities)
{
	BString batch;
	if (withCapabilities)
		batch << "CAPA\r\n";
	batch << user << "\r\n" << pass << "\r\nstat\r\nuidl\r\n";
	// A failed write shows at the read of the first reply.
	connection.Write(batch.String(), batch.Length());
	if (withCapabilities) {
		BString capabilities;
		if (!readCapabilityReply(&capabilities))
			return false;
		rememberPipelining(capabilities);
	}

	BString line;
	sendStatus("USER");
	if (!readBatchReply(&line, 3))
		return false;
	sendStatus("PASS");
	if (!readBatchReply(&line, 2) || !readBatchReply(&line, 1))
		return false;
	sendStatus("Getting Message Count");

	identifierList list;
	if (pop3Reply::messageCount(line) == 0) {
		storeResult(&list);
		dropReplies(1);
		return true;
	}
	if (!readBatchReply(&line, 0) || !readIdentifiers(&list))
		return false;
	storeResult(&list);
	return true;
}

// The reply to one command of a batch, which must be positive; after a
// refusal the replies to the repliesAfter commands still to come (the last
// of them UIDL) are read and dropped, so the connection ends with nothing
// left unread.
bool
pelkMailServer::readBatchReply(BString* line, int32 repliesAfter)
{
	line->SetTo("");
	if (!sock_readline(line))
		return false;
	if (pop3Reply::isPositive(*line))
		return true;
	fail(withoutPassword(pop3Reply::text(*line)).String());
	dropReplies(repliesAfter);
	return false;
}

// Reads count replies, the last one UIDL's, and keeps none; a failure
// ends the dropping without a word, the check's result is already known.
void
pelkMailServer::dropReplies(int32 count)
{
	BString line, cause;
	for (int32 i = 0; i < count; i++) {
		line.SetTo("");
		if (!receiveLine(&line, true, &cause))
			return;
		if (i < count - 1 || !pop3Reply::isPositive(line))
			continue;
		for (int32 lines = 0; lines <= kMaxListingLines; lines++) {
			line.SetTo("");
			if (!receiveLine(&line, false, &cause) || pop3Reply::isListingEnd(line))
				return;
		}
	}
}

// Sends command (none: only read, for the greeting) and reads its reply,
// which must be positive.
bool
pelkMailServer::readReply(const char* command, BString* line)
{
	if (command != NULL) {
		BString text(command);
		sock_writeline(&text);
	}
	line->SetTo("");
	if (!sock_readline(line))
		return false;
	if (pop3Reply::isPositive(*line))
		return true;
	fail(withoutPassword(pop3Reply::text(*line)).String());
	return false;
}

// Reads the identifier lines up to the listing's closing "." line.
bool
pelkMailServer::readIdentifiers(identifierList* list)
{
	BString line;
	size_t bytes = 0;
	for (;;) {
		line.SetTo("");
		if (!readLine(&line, false))
			return false;
		if (pop3Reply::isListingEnd(line))
			return true;
		bytes += line.Length() + 1;  // and its CR
		if (list->count() == kMaxListingLines || bytes > kMaxListingBytes) {
			fail("LISTING TOO LARGE");
			return false;
		}
		list->append(pop3Reply::identifier(line));
	}
}

void
pelkMailServer::storeResult(identifierList* list)
{
	storeResult(list, list->count(), false);
}

// count: the message count, the listing's or (IMAP) the server's EXISTS.
// byGrowth: the new count is the growth of the total, as the identifiers
// cannot tell. The comparison runs with the record unlocked (drawing the
// row needs the lock): the list before is taken out of the record
// meanwhile. An edit of the key during the check drops the result.
void
pelkMailServer::storeResult(identifierList* list, int32 count, bool byGrowth)
{
	identifierList before;
	locker.Lock();
	bool kept = keyKept();
	if (kept)
		before.swap(idList);
	int32 totalBefore = totalCount;
	locker.Unlock();
	if (!kept)
		return;

	// Nothing to compare before the first check that found messages (or
	// the identifiers cached from the last run), and nothing to count after
	// one that found none.
	int32 found;
	if (byGrowth)
		found = std::max(count - totalBefore, 0);
	else
		found = count == 0 || before.isEmpty() ? count : compareLists(*list, before);
	bool changed = found > 0 || before.count() != list->count();

	locker.Lock();
	// An edit meanwhile has put the new key's identifiers in the record.
	if (keyKept()) {
		cacheStale = cacheStale || changed;
		newCount = found;
		totalCount = count;
		countedByTotal = byGrowth;
		idList.swap(*list);
	}
	locker.Unlock();
}

// Whether the key is still the one the check began with; with the record
// locked.
bool
pelkMailServer::keyKept()
{
	return identifierCache::nameFor(protocol, hostName, userName) == checkKey;
}

// Whether what the check found is still the row's to show and keep: the row
// is in the list and its key is the one the check began with.
bool
pelkMailServer::resultWanted()
{
	locker.Lock();
	bool wanted = inList && keyKept();
	locker.Unlock();
	return wanted;
}

int32
pelkMailServer::compareLists(const identifierList& list, const identifierList& before)
{
	BString trace("++ Old List's Lenghth is ");
	trace << before.count();
	Trace(trace.String());
	return list.countMissingFrom(before);
}

void
pelkMailServer::closeSocket()
{
	sendStatus("Closing Socket");
	Trace("closeSocket() ");
	locker.Lock();
	connected = false;
	locker.Unlock();
	connection.Close();
}

void
pelkMailServer::sock_writeline(BString* line)
{
	// One write for the line and its CR LF: the same bytes, one segment. A
	// failed write shows at the read of its reply.
	BString data(*line);
	data << "\r\n";
	connection.Write(data.String(), data.Length());
}

bool
pelkMailServer::sock_readline(BString* line)
{
	return readLine(line, true);
}

// A line cut off by the end of the connection counts as a line only where
// acceptCut says so.
bool
pelkMailServer::readLine(BString* line, bool acceptCut)
{
	BString cause;
	if (receiveLine(line, acceptCut, &cause))
		return true;
	fail(cause.String());
	return false;
}

// As readLine, but a failure only gives its cause and posts nothing.
bool
pelkMailServer::receiveLine(BString* line, bool acceptCut, BString* cause)
{
	char buffer[16384];
	while (!reader.nextLine(line)) {
		ssize_t received = connection.Read(buffer, sizeof buffer);
		if (received > 0) {
			reader.append(buffer, (int32)received);
			continue;
		}
		if (received == 0 && acceptCut && reader.lastLine(line))
			return true;
		cause->SetTo(received == 0 ? "CONNECTION CLOSED BY SERVER" : connection.ErrorText());
		return false;
	}
	return true;
}

// A server may repeat the password in a reply; it is never shown.
BString
pelkMailServer::withoutPassword(const BString& text)
{
	BString shown(text);
	locker.Lock();
	if (!password.IsEmpty())
		shown.ReplaceAll(password.String(), "***");
	locker.Unlock();
	return shown;
}

void
pelkMailServer::fail(const char* cause)
{
	BString status("**ERROR ");
	status << cause << "**";
	sendStatus(status.String());
}

void
pelkMailServer::sendStatus(const char* text)
{
	noteError(text);
	locker.Lock();
	BString trace("||| ");
	trace << hostName << " " << text;
	locker.Unlock();
	Trace(trace.String());

	BMessenger window = mainWindowOfCheck();
	if (!window.IsValid())
		return;
	BMessage status('StMg');
	status.AddString("pelk:status", text);
	window.SendMessage(&status);
}

// Sets the cells after a check; they belong to the main window, so its
// lock comes first (the record lock is taken inside updateColumns).
// A removed row plays and tells nothing (the window removes rows with its
// lock held, so it is asked under that lock); an edited one shows its new
// mailbox, which this check did not count.
void
pelkMailServer::refreshRow()
{
	BMessenger window = mainWindowOfCheck();
	bool wanted;
	if (window == BMessenger()) {
		// No window at all: nobody else reads the cells.
		wanted = resultWanted();
		if (wanted)
			updateColumns();
	} else {
		if (!window.LockTarget())
			return;
		wanted = resultWanted();
		if (wanted)
			updateColumns();
		BLooper* looper = NULL;
		window.Target(&looper);
		looper->Unlock();
	}
	if (wanted)
		notifyNewMail();
}

BMessenger
pelkMailServer::mainWindowOfCheck()
{
	locker.Lock();
	BMessenger window = mainWindow;
	locker.Unlock();
	return window;
}

uint16
pelkMailServer::defaultPort(bool implicitTLS)
{
	locker.Lock();
	bool imap = protocol == 'IMAP';
	locker.Unlock();
	if (imap)
		return implicitTLS ? kImapsPort : kImapPort;
	return implicitTLS ? kPop3sPort : kPop3Port;
}

void
pelkMailServer::hangUp()
{
	locker.Lock();
	hangingUp = true;
	checkAgain = false;
	locker.Unlock();
}

void
pelkMailServer::restartCheck()
{
	locker.Lock();
	hangingUp = true;
	checkAgain = checking;
	locker.Unlock();
}

void
pelkMailServer::SetIdleRenewal(bigtime_t period)
{
	sIdleRenewal = period;
}

bool
pelkMailServer::waitsInIdle()
{
	locker.Lock();
	bool waiting = idling;
	locker.Unlock();
	return waiting;
}

bool
pelkMailServer::checkImap()
{
	locker.Lock();
	std::string user(userName.String(), userName.Length());
	std::string secret(password.String(), password.Length());
	bool startTls = security == "starttls";
	locker.Unlock();
	receiveLimit = -1;

	imapCheck session(this, LayerConnection::DefaultLimits().reply);
	if (!session.open(user, secret, startTls) || !session.count())
		return false;
	storeImap(session);
	refreshRow();
	saveCache();
	return watchImap(&session);
}

// Waits in IDLE and counts at each change and each due tick, until the
// connection is lost or hung up.
bool
pelkMailServer::watchImap(imapCheck* session)
{
	if (!session->offersIdle()) {
		session->logout();
		return false;
	}
	for (;;) {
		setIdling(true);
		imapCheck::IdleEnd end = session->idle();
		setIdling(false);
		if (end == imapCheck::kRefused)
			session->logout();
		if (end == imapCheck::kRefused || end == imapCheck::kStopped)
			return false;
		if (end == imapCheck::kDropped || !session->endIdle()) {
			locker.Lock();
			bool again = !hangingUp && system_time() - idleSince >= kShortestIdle;
			locker.Unlock();
			return again;
		}
		if (!session->count())
			return false;
		storeImap(*session);
		refreshRow();
		saveCache();
	}
}

// Entering IDLE ends a check as far as the ticks and the status line go.
// Each round in IDLE has the connection's whole time limit again.
void
pelkMailServer::setIdling(bool waiting)
{
	locker.Lock();
	idling = waiting;
	if (waiting)
		tickCounter = 0;
	locker.Unlock();
	if (waiting) {
		idleSince = system_time();
		connection.RenewDeadline();
		keepResult();
		sendStatus("Waiting...");
	}
}

// The identifiers are "UIDVALIDITY.UID": a new UIDVALIDITY makes every
// message new, once. A server that renews it at every check (one that
// keeps no UIDs for a folder never opened read-write) would make every
// message new at every check: after a second change in a row, the new
// count is the growth of the total.
void
pelkMailServer::storeImap(const imapCheck& session)
{
	identifierList list;
	char id[24];
	char* afterValidity = std::to_chars(id, id + sizeof id, session.uidValidity()).ptr;
	*afterValidity++ = '.';
	for (uint32 uid : session.uids()) {
		char* end = std::to_chars(afterValidity, id + sizeof id, uid).ptr;
		list.append(id, (int32)(end - id));
	}
	locker.Lock();
	uint32 before = validityOf(idList);
	bool changed = before != 0 && before != session.uidValidity();
	bool byGrowth = changed && validityChanged;
	if (keyKept())
		validityChanged = changed;
	locker.Unlock();
	storeResult(&list, (int32)session.total(), byGrowth);
}

// The UIDVALIDITY of a list of IMAP identifiers; 0 (never a UIDVALIDITY)
// for an empty list.
uint32
pelkMailServer::validityOf(const identifierList& list)
{
	int32 length;
	const char* id = list.isEmpty() ? NULL : list.itemAt(0, &length);
	uint32 validity = 0;
	if (id != NULL)
		std::from_chars(id, id + length, validity);
	return validity;
}

bool
pelkMailServer::sendBytes(const char* bytes, size_t length)
{
	return connection.Write(bytes, length) == B_OK;
}

// The IMAP check's waits take their limit from the call: the reply limit,
// or a slice of the wait in IDLE.
ssize_t
pelkMailServer::receiveBytes(char* buffer, size_t size, bigtime_t limit)
{
	if (limit != receiveLimit) {
		LayerConnection::Limits limits = LayerConnection::DefaultLimits();
		limits.reply = limit;
		connection.SetLimits(limits);
		receiveLimit = limit;
	}
	ssize_t received = connection.Read(buffer, size);
	if (received >= 0)
		return received;
	return strcmp(connection.ErrorText(), "TIMED OUT") == 0 ? kTimedOut : kFailed;
}

// STARTTLS has been accepted: TLS on the connection (causes posted).
bool
pelkMailServer::startTls()
{
	return secureConnection();
}

const char*
pelkMailServer::failure()
{
	return connection.ErrorText();
}

// Each slice of the wait has the whole time limit again: the wait in IDLE
// has none.
imapLink::WaitEnd
pelkMailServer::idleWaitEnd()
{
	connection.RenewDeadline();
	locker.Lock();
	WaitEnd end = hangingUp ? kWaitStopped : idleDue ? kWaitDue : kWaitOn;
	idleDue = false;
	locker.Unlock();
	if (end == kWaitOn && system_time() - idleSince >= sIdleRenewal)
		end = kWaitDue;
	return end;
}

// The check's first error is its result.
void
pelkMailServer::noteError(const char* status)
{
	if (strncmp(status, "**ERROR", 7) != 0)
		return;
	locker.Lock();
	if (checkError.Length() == 0)
		checkError = status;
	locker.Unlock();
}

// An edited row's result is its new mailbox's, which this check did not
// count.
void
pelkMailServer::keepResult()
{
	BString time = ClockTime();
	locker.Lock();
	if (keyKept()) {
		failed = checkError.Length() > 0;
		result = time;
		if (failed)
			result << " " << checkError;
		else
			result.Prepend("Checked ") << ": " << newCount << " new of " << totalCount;
		if (!failed && countedByTotal)
			result << " (by the total: the server renumbers its messages)";
	}
	locker.Unlock();
}

// After a good check whose identifiers changed: they replace the cached
// ones of the mailbox's key. The list is formatted out of the record (the
// row's drawing needs its lock), and the file written under the cache lock
// alone, which a row that leaves the list waits for.
void
pelkMailServer::saveCache()
{
	identifierList saved;
	locker.Lock();
	bool save = cacheStale && inList && keyKept();
	if (save)
		saved.swap(idList);
	cacheStale = false;
	locker.Unlock();
	if (!save)
		return;
	std::string bytes = identifierCache::format(saved);
	locker.Lock();
	// An edit meanwhile has put the new key's identifiers in the record.
	save = keyKept();
	if (save)
		idList.swap(saved);
	locker.Unlock();
	if (!save)
		return;

	BAutolock writing(cacheLocker);
	if (resultWanted() && identifierCache::write(checkKey, bytes) != B_OK) {
		locker.Lock();
		cacheStale = true;
		locker.Unlock();
	}
}

// Besides the sound: "N new messages", "HOST: M in all", and an "Open"
// that runs the command line when the mailbox has one.
void
pelkMailServer::notifyNewMail()
{
	locker.Lock();
	int32 found = newCount;
	BString body(hostName);
	body << ": " << totalCount << " in all";
	bool canOpen = commandLine.Length() > 0;
	locker.Unlock();
	if (found <= 0)
		return;
	BString summary;
	summary << found << (found == 1 ? " new message" : " new messages");
	BMessage open('NtOp');
	open.AddInt32("pelk:mailbox", (int32)notificationTag);
	Notifier().Show(notificationTag, summary.String(), body.String(), canOpen ? "Open" : NULL,
		mainWindowOfCheck(), &open);
}
