/*
 * Builds the SASL messages as plain strings: a mechanism is chosen from what the server offers,
 * and that choice then decides the name, the first response and the answer to an error. Fields are
 * separated by the byte 1, and two of them end a response.
 */
#include "saslOAuth.h"

#include <cstdint>

namespace {

// A user name in a GS2 header: ',' and '=' are written =2C and =3D.
std::string
SaslName(const std::string& user)
{
	std::string escaped;
	for (char c : user) {
		if (c == ',')
			escaped += "=2C";
		else if (c == '=')
			escaped += "=3D";
		else
			escaped += c;
	}
	return escaped;
}

}  // namespace

saslOAuth::Mechanism
saslOAuth::choose(bool offersOAuthBearer, bool offersXOAuth2)
{
	if (offersOAuthBearer)
		return kOAuthBearer;
	return offersXOAuth2 ? kXOAuth2 : kNone;
}

const char*
saslOAuth::name(Mechanism mechanism)
{
	// kNone gives XOAUTH2 here too, so the caller has to rule it out first.
	return mechanism == kOAuthBearer ? "OAUTHBEARER" : "XOAUTH2";
}

std::string
saslOAuth::initialResponse(Mechanism mechanism, const std::string& user, const std::string& token)
{
	// Only this form escapes the user name, because a bare comma would end the name early in its
	// header.
	if (mechanism == kOAuthBearer)
		return base64("n,a=" + SaslName(user) + ",\001auth=Bearer " + token + "\001\001");
	return base64("user=" + user + "\001auth=Bearer " + token + "\001\001");
}

std::string
saslOAuth::errorAnswer(Mechanism mechanism)
{
	return mechanism == kOAuthBearer ? base64("\001") : std::string();
}

std::string
saslOAuth::base64(const std::string& bytes)
{
	static const char kDigits[] =
		"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string text;
	for (size_t i = 0; i < bytes.size(); i += 3) {
		// The cast keeps bytes from 0x80 up from being sign-extended over the rest of the group.
		uint32_t group = (unsigned char)bytes[i] << 16;
		if (i + 1 < bytes.size())
			group |= (unsigned char)bytes[i + 1] << 8;
		if (i + 2 < bytes.size())
			group |= (unsigned char)bytes[i + 2];
		text += kDigits[(group >> 18) & 63];
		text += kDigits[(group >> 12) & 63];
		// A missing byte becomes padding: the single byte 1 makes the digits 0 and 16, so the text
		// is "AQ==".
		text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
		text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
	}
	return text;
}
