/*
 * Runs JSON texts through OAuthJson's two parsers and checks the return value together with the
 * fields filled in. Token answers go through a table that one test walks, and discovery documents
 * through a smaller table inside their own test. An OAuth error object counts as a parsed answer,
 * so a true result alone does not mean that a token arrived.
 */
#include <OAuthJson.h>

#include <gtest/gtest.h>

namespace {

// parsed is the expected return value. The fields after it are compared only when it is true, so
// rows that fail just leave them empty or 0.
struct TokenCase {
	const char* name;
	const char* json;
	bool parsed;
	const char* access;
	const char* refresh;
	int64_t expiresIn;
	const char* error;
};

// An expiry that is missing, negative, fractional or absurdly large does not fail the answer but
// comes out as 0, while digits in a string are taken: "3600" gives 3600. An access_token of the
// wrong type does fail it.
const TokenCase kTokenCases[] = {
	{"tokens",
		R"({"access_token":"a1","refresh_token":"r1","expires_in":3599,"token_type":"Bearer"})",
		true, "a1", "r1", 3599, ""},
	{"no refresh token", R"({"access_token":"a1","expires_in":30})", true, "a1", "", 30, ""},
	{"expiry as text", R"({"access_token":"a1","expires_in":"3600"})", true, "a1", "", 3600, ""},
	{"expiry missing", R"({"access_token":"a1"})", true, "a1", "", 0, ""},
	{"expiry negative", R"({"access_token":"a1","expires_in":-5})", true, "a1", "", 0, ""},
	{"expiry absurd", R"({"access_token":"a1","expires_in":9223372036854775807})", true, "a1", "",
		0, ""},
	{"expiry fractional", R"({"access_token":"a1","expires_in":1.5})", true, "a1", "", 0, ""},
	{"error", R"({"error":"invalid_grant","error_description":"grant request is invalid"})", true,
		"", "", 0, "invalid_grant"},
	{"token of another type", R"({"access_token":42})", false, "", "", 0, ""},
	{"array", R"([{"access_token":"a1"}])", false, "", "", 0, ""},
	{"not JSON", "<html>Bad gateway</html>", false, "", "", 0, ""},
	{"empty", "", false, "", "", 0, ""},
	{"cut short", R"({"access_token":"a1)", false, "", "", 0, ""},
};

}  // namespace

TEST(OAuthJsonTest, TokenAnswers)
{
	for (const TokenCase& c : kTokenCases) {
		// Fresh for each row, so that no value left by the row before can satisfy a comparison.
		OAuthTokenAnswer answer;
		EXPECT_EQ(OAuthJson::ParseTokenAnswer(c.json, &answer), c.parsed) << c.name;
		if (!c.parsed)
			continue;
		EXPECT_EQ(answer.accessToken, c.access) << c.name;
		EXPECT_EQ(answer.refreshToken, c.refresh) << c.name;
		EXPECT_EQ(answer.expiresIn, c.expiresIn) << c.name;
		EXPECT_EQ(answer.error, c.error) << c.name;
	}
}

TEST(OAuthJsonTest, ErrorDescription)
{
	OAuthTokenAnswer answer;
	ASSERT_TRUE(OAuthJson::ParseTokenAnswer(
		R"({"error":"invalid_client","error_description":"client authentication failed"})",
		&answer));
	EXPECT_EQ(answer.errorDescription, "client authentication failed");
}

TEST(OAuthJsonTest, DiscoveryNeedsBothEndpoints)
{
	// An endpoint that is null counts as missing, and "null" is valid JSON but no object, so both
	// must fail.
	struct {
		const char* json;
		bool parsed;
	} cases[] = {
		{R"({"issuer":"https://a","authorization_endpoint":"https://a/auth","token_endpoint":"https://a/token"})",
			true},
		{R"({"authorization_endpoint":"https://a/auth"})", false},
		{R"({"token_endpoint":"https://a/token"})", false},
		{R"({"authorization_endpoint":"https://a/auth","token_endpoint":null})", false},
		{"null", false},
	};
	for (const auto& c : cases) {
		OAuthEndpoints endpoints;
		EXPECT_EQ(OAuthJson::ParseEndpoints(c.json, &endpoints), c.parsed) << c.json;
		if (c.parsed) {
			EXPECT_EQ(endpoints.authorization, "https://a/auth");
			EXPECT_EQ(endpoints.token, "https://a/token");
		}
	}
}
