// saslOAuth: the client's messages of the two OAuth2 SASL mechanisms
// servers offer: OAUTHBEARER (RFC 7628) and Google's and Microsoft's
// XOAUTH2. Both carry the user and the access token; the sessions send
// them base64-encoded. Pure: values in, bytes out.
#ifndef PELK_SASL_OAUTH_H
#define PELK_SASL_OAUTH_H

#include <string>

class saslOAuth {
public:
	enum Mechanism { kNone, kOAuthBearer, kXOAuth2 };

	// OAUTHBEARER where the server offers it, else XOAUTH2.
	static Mechanism choose(bool offersOAuthBearer, bool offersXOAuth2);
	static const char* name(Mechanism mechanism);
	// The initial client response, base64. OAUTHBEARER's GS2 header names
	// the user ("n,a=USER,"): Dovecot refuses it without.
	static std::string initialResponse(Mechanism mechanism, const std::string& user,
		const std::string& token);
	// What answers the server's error challenge (its JSON) so that it sends
	// its refusal: %x01 for OAUTHBEARER, an empty response for XOAUTH2.
	static std::string errorAnswer(Mechanism mechanism);

	static std::string base64(const std::string& bytes);
};

#endif
