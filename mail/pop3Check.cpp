#include "pop3Check.h"

#include "headerSummary.h"
#include "pop3Reply.h"

#include <cstdlib>

namespace {

// Capability names kept of a CAPA reply, in bytes: a server cannot make
// the check keep more.
const int32 kMaxCapabilities = 4096;
// The capability's name; for SASL each mechanism as "SASL=NAME" too.
void
AddCapability(const BString& text, BString* names)
{
	int32 start = 0;
	BString name;
	for (int32 end = 0; end <= text.Length(); end++) {
		if (end < text.Length() && text[end] != ' ')
			continue;
		if (end > start) {
			BString word(text.String() + start, end - start);
			if (name.IsEmpty()) {
				name = word;
				*names << name << " ";
			} else if (name == "SASL")
				*names << "SASL=" << word << " ";
		}
		start = end + 1;
	}
}

// Whether a capability list (names each followed by a space) has name.
bool
Offers(const BString& capabilities, const char* name)
{
	BString word(name);
	word << " ";
	return capabilities.FindFirst(word) == 0 || capabilities.FindFirst(BString(" ") << word) > 0;
}

}  // namespace

pop3Check::pop3Check(mailLink* link, bigtime_t replyLimit)
	: fLink(link),
	  fWire(link, replyLimit),
	  fPipelining(kNotAsked),
	  fTokenRefused(false)
{
}

bool
pop3Check::getMessages(const BString& user, const BString& secret, bool secured, bool startTls,
	bool pipeliningKnown, Secret kind)
{
	fUser.SetTo("user ") << user;
	fPass.SetTo("pass ") << secret;
	fPassword = secret;
	fTokenRefused = false;
	fWire.start(secret);

	BString line;
	if (!fWire.readReply(NULL, &line))
		return false;
	if (!secured)
		return ExchangeOneAtATime();
	if (startTls && !StartTlsIfAsked())
		return false;
	if (kind == kAccessToken)
		return ExchangeWithToken(user);
	// A server that offered PIPELINING last time gets CAPA with the
	// login; its reply decides for the next check.
	if (pipeliningKnown)
		return ExchangePipelined(true);
	BString capabilities;
	if (!ReadCapabilities(&capabilities))
		return false;
	RememberPipelining(capabilities);
	if (fPipelining == kOffered)
		return ExchangePipelined(false);
	return ExchangeOneAtATime();
}

// For a STARTTLS mailbox: CAPA, STLS, then TLS. Nothing goes on in the
// clear when the server does not offer it.
bool
pop3Check::StartTlsIfAsked()
{
	BString capabilities;
	if (!ReadCapabilities(&capabilities))
		return false;
	if (!Offers(capabilities, "STLS")) {
		fWire.fail("SERVER OFFERS NO STARTTLS");
		return false;
	}
	BString line("STLS");
	fWire.writeLine(line);
	line.SetTo("");
	if (!fWire.readLine(&line))
		return false;
	if (!pop3Reply::isPositive(line)) {
		fWire.fail("SERVER OFFERS NO STARTTLS");
		return false;
	}
	return fWire.readLineEnd() && fLink->startTls();
}

// CAPA (RFC 2449); a refusal means no capabilities. names gets the
// capability names, each followed by a space.
bool
pop3Check::ReadCapabilities(BString* names)
{
	BString line("CAPA");
	fWire.writeLine(line);
	return ReadCapabilityReply(names);
}

bool
pop3Check::ReadCapabilityReply(BString* names)
{
	names->SetTo("");
	BString line;
	if (!fWire.readLine(&line))
		return false;
	if (!pop3Reply::isPositive(line))
		return true;
	return fWire.readListing([names](const BString& listed) {
		BString text = pop3Reply::listingLine(listed);
		text.ToUpper();
		if (names->Length() < kMaxCapabilities)
			AddCapability(text, names);
	});
}

void
pop3Check::RememberPipelining(const BString& capabilities)
{
	fPipelining = Offers(capabilities, "PIPELINING") ? kOffered : kNotOffered;
}

bool
pop3Check::ExchangeOneAtATime()
{
	BString line;
	fLink->sendStatus("USER");
	if (!fWire.readReply(fUser.String(), &line))
		return false;
	fLink->sendStatus("PASS");
	return fWire.readReply(fPass.String(), &line) && CountAndList();
}

bool
pop3Check::ExchangeWithToken(const BString& user)
{
	BString capabilities;
	if (!ReadCapabilities(&capabilities))
		return false;
	saslOAuth::Mechanism mechanism = saslOAuth::choose(Offers(capabilities, "SASL=OAUTHBEARER"),
		Offers(capabilities, "SASL=XOAUTH2"));
	if (mechanism == saslOAuth::kNone) {
		fWire.fail("SERVER OFFERS NO OAUTH2 SIGN-IN");
		return false;
	}
	return Authenticate(user, mechanism) && CountAndList();
}

// AUTH, then the initial response on its own line: the form every server
// takes (Microsoft's needs it). A refused token first gets a challenge (the
// server's error), answered before the -ERR comes.
bool
pop3Check::Authenticate(const BString& user, saslOAuth::Mechanism mechanism)
{
	fLink->sendStatus("AUTH");
	BString line("AUTH ");
	line << saslOAuth::name(mechanism);
	fWire.writeLine(line);
	BString reply;
	if (!fWire.readLine(&reply))
		return false;
	if (!pop3Reply::isContinuation(reply)) {
		fWire.refused(reply);
		return false;
	}
	line.SetTo(saslOAuth::initialResponse(mechanism, user.String(), fPassword.String()).c_str());
	fWire.writeLine(line);
	for (int32 answered = 0;; answered++) {
		reply.SetTo("");
		if (!fWire.readLine(&reply))
			return false;
		if (pop3Reply::isPositive(reply))
			return true;
		if (!pop3Reply::isContinuation(reply) || answered > 0)
			break;
		line.SetTo(saslOAuth::errorAnswer(mechanism).c_str());
		fWire.writeLine(line);
	}
	fTokenRefused = true;
	fWire.refused(reply);
	return false;
}

// STAT, then, unless the mailbox is empty, the UIDL listing.
bool
pop3Check::CountAndList()
{
	BString line;
	if (!fWire.readReply("stat", &line))
		return false;
	fLink->sendStatus("Getting Message Count");

	// The listing, not STAT, says what the mailbox holds; STAT only says
	// whether to ask for it.
	return pop3Reply::messageCount(line) == 0
		|| (fWire.readReply("uidl", &line) && ReadIdentifiers());
}

// The commands in two writes (RFC 2449 PIPELINING): USER and PASS (after
// CAPA when asked), then STAT and UIDL once PASS is accepted. Nothing goes
// past the login in one write: a server's login process may read all it
// was sent, log in and hand the connection over to another process, which
// never sees the rest (Courier). The replies are read in their order with
// the status texts of the one-at-a-time exchange. UIDL goes out whatever
// STAT will say; after a count of 0 its reply is read and ignored, so the
// result is the one-at-a-time check's.
bool
pop3Check::ExchangePipelined(bool withCapabilities)
{
	BString login;
	if (withCapabilities)
		login << "CAPA\r\n";
	login << fUser << "\r\n" << fPass << "\r\n";
	// A failed write shows at the read of the first reply.
	fLink->sendBytes(login.String(), login.Length());
	if (withCapabilities) {
		BString capabilities;
		if (!ReadCapabilityReply(&capabilities))
			return false;
		RememberPipelining(capabilities);
	}

	BString line;
	fLink->sendStatus("USER");
	if (!ReadBatchReply(&line, 1, false))
		return false;
	fLink->sendStatus("PASS");
	if (!ReadBatchReply(&line, 0, false))
		return false;
	const char counting[] = "stat\r\nuidl\r\n";
	fLink->sendBytes(counting, sizeof counting - 1);
	if (!ReadBatchReply(&line, 1, true))
		return false;
	fLink->sendStatus("Getting Message Count");

	if (pop3Reply::messageCount(line) == 0) {
		fWire.dropReplies(1, true);
		return true;
	}
	return ReadBatchReply(&line, 0, true) && ReadIdentifiers();
}

// The reply to one command of a batch, which must be positive; after a
// refusal the replies to the repliesAfter commands still to come in the
// batch (the last of them UIDL when endsWithListing) are read and dropped,
// so the connection ends with nothing left unread.
bool
pop3Check::ReadBatchReply(BString* line, int32 repliesAfter, bool endsWithListing)
{
	line->SetTo("");
	if (!fWire.readLine(line))
		return false;
	if (pop3Reply::isPositive(*line))
		return true;
	fWire.refused(*line);
	fWire.dropReplies(repliesAfter, endsWithListing);
	return false;
}

// Reads the identifier lines up to the listing's closing "." line; a line
// that holds no identifier is passed over.
bool
pop3Check::ReadIdentifiers()
{
	BString identifier;
	return fWire.readListing([this, &identifier](const BString& line) {
		if (pop3Reply::identifier(line, &identifier)) {
			fIdentifiers.append(identifier);
			fNumbers.push_back(strtoul(pop3Reply::listingLine(line).String(), NULL, 10));
		}
	});
}

bool
pop3Check::fetchHeaders(const std::vector<int32>& indexes)
{
	fHeaders.clear();
	bool together = fPipelining == kOffered;
	BString commands;
	for (int32 index : indexes)
		commands << "top " << fNumbers[index] << " 0\r\n";
	if (together && !indexes.empty())
		fLink->sendBytes(commands.String(), commands.Length());
	for (int32 index : indexes) {
		if (!together) {
			BString command("top ");
			command << fNumbers[index] << " 0";
			fWire.writeLine(command);
		}
		if (!ReadHeader(index))
			return false;
	}
	return true;
}

// The reply to one TOP, read to its ".": the header lines kept under
// index; a refusal keeps nothing and is no failure.
bool
pop3Check::ReadHeader(int32 index)
{
	BString line;
	if (!fWire.readLine(&line))
		return false;
	if (!pop3Reply::isPositive(line))
		return true;
	std::string header;
	bool read = fWire.readListing([&header](const BString& listed) {
		if (header.size() >= headerSummary::kMaxHeader)
			return;
		// A line without the LF before it went on after a lone CR, which
		// the header keeps (and the summary drops).
		if (!header.empty() && (listed.Length() == 0 || listed[0] != '\n')) {
			header.pop_back();
			header.append(listed.String(), listed.Length()).append("\r\n");
			return;
		}
		BString text = pop3Reply::listingLine(listed);
		header.append(text.String(), text.Length()).append("\r\n");
	});
	if (read)
		fHeaders[index].swap(header);
	return read;
}
