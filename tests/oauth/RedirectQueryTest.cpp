/*
 * Feeds raw HTTP request heads to RedirectQuery and checks the path, the decoded parameters and
 * which heads are refused.
 */
#include <RedirectQuery.h>

#include <gtest/gtest.h>

TEST(RedirectQueryTest, PathAndDecodedParameters)
{
	RedirectQuery query;
	ASSERT_TRUE(query.Parse("GET /?code=a%2Fb+c&state=x_y-z&iss=https%3A%2F%2Fp HTTP/1.1\r\nHost: "
							"127.0.0.1\r\n\r\n"));
	EXPECT_EQ(query.Path(), "/");
	EXPECT_EQ(query.Parameter("code"), "a/b c");
	EXPECT_EQ(query.Parameter("state"), "x_y-z");
	EXPECT_EQ(query.Parameter("iss"), "https://p");
	EXPECT_EQ(query.Parameter("missing"), "");
}

TEST(RedirectQueryTest, OtherPathsAndMalformedRequests)
{
	RedirectQuery query;
	ASSERT_TRUE(query.Parse("GET /favicon.ico HTTP/1.1\r\n"));
	EXPECT_EQ(query.Path(), "/favicon.ico");
	// The path is decoded as well: %63 is "c".
	ASSERT_TRUE(query.Parse("GET /%63allback?code=1 HTTP/1.1\r\n"));
	EXPECT_EQ(query.Path(), "/callback");

	// The second head lacks only its line end, so a request line cut short is refused and not half
	// used.
	for (const char* head :
		{"", "GET /?code=1 HTTP/1.1", "POST /?code=1 HTTP/1.1\r\n", "GET ?code=1 HTTP/1.1\r\n",
			"GET http://evil/?code=1 HTTP/1.1\r\n", "GET  HTTP/1.1\r\n", "GET /\r\n"})
		EXPECT_FALSE(query.Parse(head)) << head;
}

TEST(RedirectQueryTest, RepeatedParameterKeepsTheFirst)
{
	RedirectQuery query;
	ASSERT_TRUE(query.Parse("GET /?state=one&state=two&flag HTTP/1.1\r\n"));
	EXPECT_EQ(query.Parameter("state"), "one");
	// A parameter without a value reads the same as one that is absent: empty.
	EXPECT_EQ(query.Parameter("flag"), "");
}
