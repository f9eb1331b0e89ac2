#include "pelkMailServer.h"

#include "failedRowLook.h"
#include "folderList.h"
#include "newMailTeller.h"

#include <Message.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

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

}  // namespace

pelkMailServer::pelkMailServer()
	: CLVEasyItem(0, false, false, 0.0),
	  notificationTag(newMailTeller::nextNotificationTag()),
	  memory(*this),
	  checker(*this)
{
	Init();
	interval = 0;
}

pelkMailServer::pelkMailServer(BMessage* settings, int32 index)
	: CLVEasyItem(0, false, false, 0.0),
	  notificationTag(newMailTeller::nextNotificationTag()),
	  memory(*this),
	  checker(*this)
{
	Init();
	const char* text = NULL;
	// Files from before mailboxes had names have no "name".
	if (settings->FindString("name", index, &text) == B_OK)
		name = text;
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
	if (settings->FindString("account", index, &text) == B_OK)
		account = text;
	readSignIn(settings, index);
	// Files from before previews have no "preview": their mailboxes show them.
	bool shown;
	if (settings->FindBool("preview", index, &shown) == B_OK)
		preview = shown;
	// Files from before folders have no "folders": their mailboxes watch the INBOX.
	if (settings->FindString("folders", index, &text) == B_OK)
		folders = folderList::split(text);
	// Nor "keep_new": their mailboxes count new mail as they did.
	if (settings->FindBool("keep_new", index, &shown) == B_OK)
		keepNew = shown;
	identifierList cached, cachedUnseen;
	memory.readCached(&cached, &cachedUnseen);
	startAfresh(&cached, &cachedUnseen);
	updateColumns();
}

// Files from before sign-ins other than the password have none of these:
// their mailboxes sign in with the password. An unknown kind does too.
void
pelkMailServer::readSignIn(BMessage* settings, int32 index)
{
	const char* text = NULL;
	if (settings->FindString("signin", index, &text) == B_OK
		&& (strcmp(text, "browser") == 0 || strcmp(text, "command") == 0))
		signIn = text;
	const struct {
		const char* name;
		BString* value;
	} texts[] = {{"oauth_issuer", &oauthIssuer}, {"oauth_client", &oauthClient},
		{"oauth_scopes", &oauthScopes}, {"token_command", &tokenCommand}};
	for (const auto& item : texts) {
		if (settings->FindString(item.name, index, &text) == B_OK)
			*item.value = text;
	}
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
	failed = false;
	validityChanged = false;
	countedByTotal = false;
	// What every mailbox was before secure connections; a new one and one
	// read from the settings say otherwise.
	security = "none";
	preview = true;
	keepNew = false;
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
	settings->AddString("account", account);
	settings->AddInt32("protocol", protocol);
	settings->AddString("name", name);
	settings->AddString("signin", signIn.IsEmpty() ? "password" : signIn.String());
	settings->AddString("oauth_issuer", oauthIssuer);
	settings->AddString("oauth_client", oauthClient);
	settings->AddString("oauth_scopes", oauthScopes);
	settings->AddString("token_command", tokenCommand);
	settings->AddBool("preview", preview);
	settings->AddString("folders", folderList::joined(folders));
	settings->AddBool("keep_new", keepNew);
	locker.Unlock();
}

BString
pelkMailServer::shownName()
{
	locker.Lock();
	BString shown(name.IsEmpty() ? hostName : name);
	locker.Unlock();
	return shown;
}

void
pelkMailServer::updateColumns()
{
	BString host = shownName();
	locker.Lock();
	BString alert(soundPath);
	bool play = newCount > 0;
	BString newText, totalText;
	newText << (keepNew ? unseen.count() : newCount);
	totalText << totalCount;
	locker.Unlock();

	if (play)
		newMailTeller::playAlert(alert.String());
	SetColumnContent(0, host.String(), true);
	SetColumnContent(1, newText.String(), true);
	SetColumnContent(2, totalText.String(), true);
}

// The token goes in the command's environment, quoted for the shell, so
// that the mail program it starts may come to the front.
void
pelkMailServer::runCommand(const char* activationToken)
{
	locker.Lock();
	BString line(commandLine);
	locker.Unlock();
	if (line.Length() == 0)
		return;
	if (activationToken != NULL) {
		BString quoted(activationToken);
		quoted.ReplaceAll("'", "'\\''");
		BString exported("export XDG_ACTIVATION_TOKEN='");
		exported << quoted << "'; ";
		line.Prepend(exported);
	}
	system(line.String());
}

bool
pelkMailServer::markSeen()
{
	locker.Lock();
	bool emptied = keepNew && unseen.count() > 0;
	if (emptied) {
		unseen.clear();
		memory.noteChanged();
	}
	locker.Unlock();
	if (emptied) {
		SetColumnContent(1, "0", true);
		newMailTeller::withdraw(*this);
		memory.saveSeen();
	}
	return emptied;
}

bool
pelkMailServer::lastCheckFailed()
{
	locker.Lock();
	bool result = failed;
	locker.Unlock();
	return result;
}

bool
pelkMailServer::GetToolTip(BString* text)
{
	locker.Lock();
	bool shown = failed && result.Length() > 0;
	if (shown)
		*text = result;
	locker.Unlock();
	return shown;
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
	return memory.cacheName();
}

bool
pelkMailServer::keyChanged()
{
	return memory.keyChanged();
}

void
pelkMailServer::startAfresh(identifierList* cached, identifierList* cachedUnseen)
{
	newCount = 0;
	totalCount = 0;
	failed = false;
	result = "";
	validityChanged = false;
	countedByTotal = false;
	newInFolders.clear();
	memory.startKey();
	idList.swap(*cached);
	unseen.swap(*cachedUnseen);
}

BString
pelkMailServer::takeLeftCacheName()
{
	return memory.takeLeftCacheName();
}

void
pelkMailServer::leaveList()
{
	memory.leaveList();
}

void
pelkMailServer::DrawItemColumn(BView* owner, BRect itemColumnRect, int32 columnIndex, bool complete)
{
	if (lastCheckFailed())
		failedRowLook::drawCell(owner, itemColumnRect, columnIndex,
			GetColumnContentText(columnIndex), BackgroundColor(owner));
	else
		CLVEasyItem::DrawItemColumn(owner, itemColumnRect, columnIndex, complete);
}

void
pelkMailServer::Go()
{
	checker.Go();
}

bool
pelkMailServer::checking()
{
	return checker.checking();
}

void
pelkMailServer::forgetTrustAnswer()
{
	checker.forgetTrustAnswer();
}

void
pelkMailServer::hangUp()
{
	checker.hangUp();
}

void
pelkMailServer::checkNow()
{
	checker.checkNow();
}

bool
pelkMailServer::waitsInIdle()
{
	return checker.waitsInIdle();
}

void
pelkMailServer::storeResult(identifierList* list)
{
	storeResult(list, list->count(), false);
}

// The comparison runs with the record unlocked (drawing the row needs the
// lock): the list before is taken out of the record meanwhile. An edit of
// the key during the check drops the result.
void
pelkMailServer::storeResult(identifierList* list, int32 count, bool byGrowth,
	std::vector<headerSummary> newest, const identifierList* unread)
{
	identifierList before;
	locker.Lock();
	bool kept = memory.keyKept();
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
	if (memory.keyKept()) {
		int32 unseenBefore = unseen.count();
		// A check that found none new adds none: the listing is not
		// searched in the list before once more, with the lock held.
		if (keepNew)
			unseen.update(*list, before, byGrowth || found == 0 ? found : -1);
		else
			unseen.clear();
		if (keepNew && unread != NULL)
			unseen.keepOnly(*unread);
		changed = changed || unseen.count() != unseenBefore;
		if (changed)
			memory.noteChanged();
		newCount = found;
		totalCount = count;
		countedByTotal = byGrowth;
		idList.swap(*list);
		previews.swap(newest);
	}
	locker.Unlock();
}

int32
pelkMailServer::compareLists(const identifierList& list, const identifierList& before)
{
	BString trace("++ Old List's Lenghth is ");
	trace << before.count();
	checkStatus::trace(trace.String());
	return list.countMissingFrom(before);
}

// An edited row's result is its new mailbox's, which this check did not
// count.
void
pelkMailServer::keepResult(const BString& firstError)
{
	BString time = ClockTime();
	locker.Lock();
	if (memory.keyKept()) {
		failed = firstError.Length() > 0;
		result = time;
		if (failed)
			result << " " << firstError;
		else
			result.Prepend("Checked ") << ": " << newCount << " new of " << totalCount;
		if (!failed && countedByTotal)
			result << " (by the total: the server renumbers its messages)";
		if (!failed && newCount > 0 && !previews.empty())
			result << " \xE2\x80\x94 " << previews[0].sender.c_str() << ": "
				   << previews[0].subject.c_str() << previews[0].folderMark().c_str();
		else if (!failed && newCount > 0 && !newInFolders.empty())
			result << " (" << newInFolders.c_str() << ")";
	}
	locker.Unlock();
}
