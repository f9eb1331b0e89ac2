/*
 * Speaks the client's side of IMAP for one mailbox check. After signIn() the caller either opens a
 * folder with examine() and counts or fetches in it, or asks status() of folders without opening
 * them. Each command goes out under a fresh tag and is waited for until the reply with that tag;
 * untagged responses met on the way go to Untagged(), which files them in the fields. fSearching,
 * fStatusOf and fWanted say which answer is awaited, and are set just around the command
 * concerned.
 */
#include "imapCheck.h"

#include "folderList.h"
#include "folderName.h"
#include "headerSummary.h"
#include "imapCommand.h"

#include <algorithm>

namespace {

uint32
ParseUidValidity(const std::string& text)
{
	uint64 value = 0;
	for (char c : text) {
		// The value is tested before each digit, so 64 bits cannot overflow. "4294967296" stops
		// past the 32-bit limit and gives 0, as does text that does not begin with a digit.
		if (c < '0' || c > '9' || value > 0xffffffffu)
			break;
		value = value * 10 + (c - '0');
	}
	return value > 0xffffffffu ? 0 : (uint32)value;
}

// The text a failed command's reply gives after its NO, BAD or BYE.
std::string
ReplyText(const imapResponse& response)
{
	return response.text.empty() ? response.name : response.text;
}

}  // namespace

imapCheck::imapCheck(mailLink* link, bigtime_t replyLimit)
	: fLink(link),
	  fWire(link, replyLimit,
		  [this](const imapResponse& response) { return WithinUidBound(response); }),
	  fSearching(false),
	  fPreauth(false),
	  fRefused(false),
	  fLoginRefused(false),
	  fTokenRefused(false),
	  fUtf8Accepted(false),
	  fRefusable(false),
	  fCountUnseen(false),
	  fExists(0),
	  fUidValidity(0)
{
}

// The order is the protocol's: TLS starts before the secret is sent, and ENABLE is allowed only
// once signed in. A server that greets with PREAUTH has already signed the user in, so no secret
// is sent.
bool
imapCheck::signIn(const std::string& user, const std::string& secret, bool startTls, Secret kind)
{
	fWire.keepSecret(secret);
	fTokenRefused = false;
	if (!Greeting() || !Capabilities() || (startTls && !StartTls()))
		return false;
	if (!fPreauth && !(kind == kAccessToken ? Authenticate(user, secret) : Login(user, secret)))
		return false;
	fUtf8Accepted = Has("UTF8=ACCEPT") && Command("ENABLE UTF8=ACCEPT");
	// A server that offers UTF8=ACCEPT but refuses to enable it fails the sign-in; one that does
	// not offer it is used with modified UTF-7 names.
	return fUtf8Accepted || !Has("UTF8=ACCEPT");
}

bool
imapCheck::open(const std::string& user, const std::string& secret, bool startTls, Secret kind)
{
	return signIn(user, secret, startTls, kind) && examine("INBOX");
}

bool
imapCheck::Greeting()
{
	imapResponse response;
	if (!fWire.receive(&response, true))
		return false;
	if (response.kind != imapResponse::kUntagged || !(response.is("OK") || response.is("PREAUTH")))
		return fWire.fail(ReplyText(response));
	fPreauth = response.is("PREAUTH");
	fCapabilities = response.capabilities;
	return true;
}

bool
imapCheck::Capabilities()
{
	// A greeting may carry the list, which saves a round trip. Otherwise the untagged answer fills
	// fCapabilities by way of Untagged().
	return !fCapabilities.empty() || Command("CAPABILITY");
}

// The capabilities from before TLS are forgotten, and whatever came after
// the server's OK, before TLS, is dropped unread.
bool
imapCheck::StartTls()
{
	// STARTTLS is allowed only before sign-in, so a PREAUTH session cannot get TLS any more and
	// fails here instead of going on in the clear.
	if (fPreauth || !Has("STARTTLS"))
		return fWire.fail("SERVER OFFERS NO STARTTLS");
	std::string tag = fWire.nextTag();
	if (!fWire.send(imapCommand::simple(tag, "STARTTLS")))
		return fWire.fail(fLink->failure());
	if (!WaitForTagged(tag, false))
		return fWire.fail("SERVER OFFERS NO STARTTLS");
	fWire.dropUnread();
	if (!fLink->startTls())
		return false;
	fCapabilities.clear();
	return Command("CAPABILITY");
}

bool
imapCheck::Login(const std::string& user, const std::string& password)
{
	if (Has("LOGINDISABLED"))
		return fWire.fail("LOGIN DISABLED BY SERVER");
	fLink->sendStatus("LOGIN");
	std::string tag = fWire.nextTag();
	if (!SendPieces(imapCommand::login(tag, user, password, Has("LITERAL+")), tag))
		return false;
	// WaitForTagged() is false both for a refusal and for a lost link. It sets fRefused just for
	// the refusal, so clearing it first lets the next lines tell the two apart.
	fRefused = false;
	bool loggedIn = WaitForTagged(tag, true);
	fLoginRefused = !loggedIn && fRefused;
	return loggedIn;
}

bool
imapCheck::Authenticate(const std::string& user, const std::string& token)
{
	saslOAuth::Mechanism mechanism =
		saslOAuth::choose(Has("AUTH=OAUTHBEARER"), Has("AUTH=XOAUTH2"));
	if (mechanism == saslOAuth::kNone)
		return fWire.fail("SERVER OFFERS NO OAUTH2 SIGN-IN");
	fLink->sendStatus("LOGIN");
	std::string tag = fWire.nextTag();
	std::string command = tag + " AUTHENTICATE " + saslOAuth::name(mechanism);
	std::string response = saslOAuth::initialResponse(mechanism, user, token);
	// With SASL-IR the response goes on the command's own line; without it the server has to ask
	// with a continuation first.
	bool inCommand = Has("SASL-IR");
	if (!fWire.send(inCommand ? command + " " + response + "\r\n" : command + "\r\n"))
		return fWire.fail(fLink->failure());
	if (!inCommand && !WaitForContinuation(tag))
		return false;
	if (!inCommand && !fWire.send(response + "\r\n"))
		return fWire.fail(fLink->failure());
	return WaitForAuthentication(tag, mechanism);
}

// A refused token first gets a challenge (the server's error, JSON), which
// must be answered before the tagged NO comes; its text is the error. One
// challenge only: a server that sends more would be answered for ever.
bool
imapCheck::WaitForAuthentication(const std::string& tag, saslOAuth::Mechanism mechanism)
{
	imapResponse response;
	bool answered = false;
	while (fWire.receive(&response, true)) {
		if (response.kind == imapResponse::kContinuation) {
			if (answered)
				return fWire.fail("SERVER DID NOT END THE SIGN-IN");
			answered = true;
			if (!fWire.send(saslOAuth::errorAnswer(mechanism) + "\r\n"))
				return fWire.fail(fLink->failure());
			continue;
		}
		if (response.kind == imapResponse::kUntagged) {
			Untagged(response);
			continue;
		}
		if (response.tag != tag)
			continue;
		if (response.is("OK")) {
			if (!response.capabilities.empty())
				fCapabilities = response.capabilities;
			return true;
		}
		// Only NO speaks of the token. BAD says the command was not understood, and a new token
		// would not help there.
		fTokenRefused = response.is("NO");
		return fWire.fail(ReplyText(response));
	}
	return false;
}

bool
imapCheck::examine(const std::string& folder)
{
	// The last folder's numbers go first, so that they cannot pass for this one's when the command
	// fails. EXAMINE opens the folder read-only.
	fExists = 0;
	fUidValidity = 0;
	fFolder = folder;
	std::string mailbox;
	if (!folderName::encoded(folder, fUtf8Accepted, &mailbox))
		return fWire.fail("FOLDER NAME IS NOT UTF-8");
	std::string tag = fWire.nextTag();
	return SendPieces(imapCommand::withMailbox(tag, "EXAMINE", mailbox, "", Has("LITERAL+")), tag)
		&& WaitForTagged(tag, true);
}

imapCheck::FolderAnswer
imapCheck::status(const std::string& folder, folderStatus* status)
{
	std::string mailbox;
	if (!folderName::encoded(folder, fUtf8Accepted, &mailbox)) {
		fRefusal = "its name is not UTF-8";
		return kNoFolder;
	}
	std::string tag = fWire.nextTag();
	if (!SendPieces(imapCommand::withMailbox(tag, "STATUS", mailbox,
						fCountUnseen ? "(MESSAGES UIDNEXT UIDVALIDITY UNSEEN)"
									 : "(MESSAGES UIDNEXT UIDVALIDITY)",
						Has("LITERAL+")),
			tag))
		return kBroken;
	// The folder's STATUS response comes before the tagged reply, whose NO
	// is the folder's refusal, not the session's failure.
	fStatusOf = mailbox;
	// A server that says OK without a STATUS response thus leaves zeros, not the numbers of the
	// folder asked before.
	fStatus = folderStatus();
	fRefused = false;
	// While this is set, WaitForTagged() keeps a NO from failing the wire, so the caller can go on
	// to the next folder.
	fRefusable = true;
	bool answered = WaitForTagged(tag, true);
	fRefusable = false;
	fStatusOf.clear();
	*status = fStatus;
	return answered ? kAnswered : fRefused ? kNoFolder : kBroken;
}

bool
imapCheck::count()
{
	fLink->sendStatus("Getting Message Count");
	// Emptied even when unread mail is not counted, so no older list is left. fUids changes only
	// when its search succeeds.
	fUnseen.clear();
	return Search("UID SEARCH ALL", &fUids)
		&& (!fCountUnseen || Search("UID SEARCH UNSEEN", &fUnseen));
}

// Untagged() gathers the numbers in fSearch while fSearching is set, since a server may spread
// them over several responses. uids is replaced only after the tagged OK.
bool
imapCheck::Search(const char* command, std::vector<uint32>* uids)
{
	fSearch.clear();
	fSearching = true;
	bool searched = Command(command);
	fSearching = false;
	if (!searched)
		return false;
	// A UID the server repeats is still one message. Servers list them in
	// order: sorting is then a pass that finds nothing to do.
	if (!std::is_sorted(fSearch.begin(), fSearch.end()))
		std::sort(fSearch.begin(), fSearch.end());
	// unique() drops only neighbours that are equal, hence the sort: 5 3 5 becomes 3 5 5, then 3
	// 5.
	fSearch.erase(std::unique(fSearch.begin(), fSearch.end()), fSearch.end());
	uids->swap(fSearch);
	// After the swap fSearch holds the caller's former list; swapping with an empty vector frees
	// its memory, which clear() would not.
	std::vector<uint32>().swap(fSearch);
	return true;
}

bool
imapCheck::fetchHeaders(const std::vector<uint32>& uids)
{
	fHeaders.clear();
	// UID FETCH needs at least one UID, and the comma replaced below exists only when there is
	// one.
	if (uids.empty())
		return true;
	std::string command = "UID FETCH ";
	for (uint32 uid : uids)
		command.append(std::to_string(uid)).append(",");
	// The last comma becomes the space before the items: 7 and 9 give "UID FETCH 7,9 (UID". PEEK
	// keeps the fetch from marking the messages as read.
	command.back() = ' ';
	command += "(UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])";
	fWanted = uids;
	bool fetched = Command(command.c_str());
	fWanted.clear();
	return fetched;
}

void
imapCheck::logout()
{
	std::string tag = fWire.nextTag();
	if (fWire.send(imapCommand::simple(tag, "LOGOUT")))
		WaitForTagged(tag, false);
}

bool
imapCheck::offersIdle() const
{
	return Has("IDLE");
}

// After kChanged, kDue or kStopped the IDLE is still running, and endIdle() has to come before the
// next command. After kRefused there is none to end, and after kDropped the session is over.
imapCheck::IdleEnd
imapCheck::idle()
{
	if (!Has("IDLE"))
		return kRefused;
	fIdleTag = fWire.nextTag();
	if (!fWire.send(imapCommand::simple(fIdleTag, "IDLE")))
		return kDropped;
	bool changed = false;
	imapResponse response;
	for (;;) {
		if (!fWire.receive(&response, false))
			return kDropped;
		if (response.kind == imapResponse::kContinuation)
			break;
		// Untagged() stands first so that it runs for every response, even when a change is
		// already known. The change is returned only after the continuation, as DONE may not be
		// sent before it.
		if (response.kind == imapResponse::kUntagged)
			changed = Untagged(response) || changed;
		else if (response.tag == fIdleTag)
			return kRefused;
	}
	if (changed)
		return kChanged;
	for (;;) {
		switch (fLink->idleWaitEnd()) {
			case mailLink::kWaitDue: return kDue;
			case mailLink::kWaitStopped: return kStopped;
			case mailLink::kWaitOn: break;
		}
		// Waits until data comes or the link is woken. Silence is no error: the loop goes back to
		// ask whether the wait should end.
		imapWire::Got got = fWire.next(&response, mailLink::kUntilWoken);
		if (got == imapWire::kLost)
			return kDropped;
		if (got == imapWire::kSilent)
			continue;
		if (response.kind == imapResponse::kUntagged && Untagged(response))
			return kChanged;
		// The server ended the IDLE on its own.
		if (response.kind == imapResponse::kTagged && response.tag == fIdleTag)
			return kDropped;
	}
}

bool
imapCheck::endIdle()
{
	// DONE has no tag of its own; the server answers it with the tagged reply to the IDLE.
	return fWire.send("DONE\r\n") && WaitForTagged(fIdleTag, false);
}

bool
imapCheck::Command(const char* command)
{
	std::string tag = fWire.nextTag();
	if (!fWire.send(imapCommand::simple(tag, command)))
		return fWire.fail(fLink->failure());
	return WaitForTagged(tag, true);
}

bool
imapCheck::SendPieces(const std::vector<std::string>& pieces, const std::string& tag)
{
	for (size_t i = 0; i < pieces.size(); i++) {
		// A piece after the first is sent only once the server has asked for it with a
		// continuation; a tagged reply instead means that it refused the command.
		if (i > 0 && !WaitForContinuation(tag))
			return false;
		if (!fWire.send(pieces[i]))
			return fWire.fail(fLink->failure());
	}
	return true;
}

bool
imapCheck::WaitForContinuation(const std::string& tag)
{
	imapResponse response;
	while (fWire.receive(&response, true)) {
		if (response.kind == imapResponse::kContinuation)
			return true;
		if (response.kind == imapResponse::kUntagged)
			Untagged(response);
		else if (response.tag == tag)
			return fWire.fail(ReplyText(response));
	}
	return false;
}

bool
imapCheck::WaitForTagged(const std::string& tag, bool report)
{
	imapResponse response;
	while (fWire.receive(&response, report)) {
		if (response.kind == imapResponse::kUntagged) {
			Untagged(response);
			continue;
		}
		// Replies under another tag and stray continuations are passed over, so the wait ends only
		// with this command's reply or a failed receive.
		if (response.kind != imapResponse::kTagged || response.tag != tag)
			continue;
		if (response.is("OK")) {
			if (!response.capabilities.empty())
				fCapabilities = response.capabilities;
			return true;
		}
		fRefused = true;
		fRefusal = ReplyText(response);
		return report && !(fRefusable && response.is("NO")) ? fWire.fail(fRefusal) : false;
	}
	return false;
}

// True when the response tells of a change in a mailbox, which is what ends the wait in idle().
// The other callers need only what it files in the fields.
bool
imapCheck::Untagged(const imapResponse& response)
{
	if (response.hasNumber) {
		if (response.name == "EXISTS") {
			fExists = response.number;
			return true;
		}
		if (response.name == "EXPUNGE") {
			// The count is unsigned: an EXPUNGE too many would turn 0 into a huge number.
			if (fExists > 0)
				fExists--;
			return true;
		}
		if (response.name == "FETCH")
			KeepHeader(response);
		return response.name == "FETCH" && response.seen;
	}
	if (!response.capabilities.empty())
		fCapabilities = response.capabilities;
	// The folder asked of STATUS (the INBOX's name in any case); any other
	// is NOTIFY's word of a change.
	if (response.hasStatus) {
		bool asked = response.mailbox == fStatusOf
			|| (fStatusOf == "INBOX" && folderList::isInbox(response.mailbox));
		if (asked)
			fStatus = {response.messages, response.uidNext, response.uidValidity, response.unseen};
		return !asked;
	}
	if (response.code == "UIDVALIDITY")
		fUidValidity = ParseUidValidity(response.codeText);
	if (TakesSearch(response))
		fSearch.insert(fSearch.end(), response.numbers.begin(), response.numbers.end());
	if (response.name == "BYE")
		fWire.noteBye(ReplyText(response));
	return false;
}

void
imapCheck::KeepHeader(const imapResponse& response)
{
	// Only headers asked for are kept, so a server cannot fill fHeaders with others.
	if (!response.hasUid || !response.hasBody
		|| std::find(fWanted.begin(), fWanted.end(), response.uid) == fWanted.end())
		return;
	fHeaders[response.uid] = response.body.substr(0, headerSummary::kMaxHeader);
}

// The UIDs of one UID SEARCH, all its responses together, are at most
// kMaxIdentifiers.
bool
imapCheck::WithinUidBound(const imapResponse& response) const
{
	// Tested against what fSearch already holds, so many small responses are bounded just like one
	// large one.
	return !TakesSearch(response)
		|| (!response.tooManyNumbers
			&& fSearch.size() + response.numbers.size() <= kMaxIdentifiers);
}

// Both the bound and Untagged() ask this, so the responses counted are the ones kept. A SEARCH
// response outside Search() is ignored.
bool
imapCheck::TakesSearch(const imapResponse& response) const
{
	return fSearching && response.kind == imapResponse::kUntagged && response.is("SEARCH");
}

bool
imapCheck::Has(const char* capability) const
{
	return std::find(fCapabilities.begin(), fCapabilities.end(), capability) != fCapabilities.end();
}
