/*
 * Puts a response back to its empty state before it is filled again, and tests it for a status
 * keyword, which must be given in capitals as the parser stores it.
 */
#include "imapResponse.h"

imapResponse::imapResponse()
{
	clear();
}

void
imapResponse::clear()
{
	kind = kUntagged;
	tag.clear();
	hasNumber = false;
	number = 0;
	name.clear();
	code.clear();
	codeText.clear();
	text.clear();
	capabilities.clear();
	numbers.clear();
	hasUid = false;
	uid = 0;
	hasBody = false;
	body.clear();
	hasStatus = false;
	mailbox.clear();
	messages = 0;
	uidNext = 0;
	unseen = 0;
	uidValidity = 0;
	hasFlags = false;
	seen = false;
	tooManyNumbers = false;
	size = 0;
}

bool
imapResponse::is(const char* status) const
{
	// A numbered response such as "* 3 EXISTS" never matches, whatever its name.
	return kind != kContinuation && !hasNumber && name == status;
}
