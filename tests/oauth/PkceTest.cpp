/*
 * Pins the PKCE challenge to the RFC's example pair and checks a hundred generated verifiers for
 * length, alphabet, uniqueness and a matching challenge.
 */
#include <Pkce.h>

#include <gtest/gtest.h>

#include <set>

TEST(PkceTest, ChallengeOfTheExampleInRfc7636)
{
	EXPECT_EQ(Pkce::ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
		"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifiersAreNewUnreservedTextOfTheRightLength)
{
	std::set<std::string> seen;
	for (int i = 0; i < 100; i++) {
		Pkce pkce;
		const std::string& verifier = pkce.Verifier();
		EXPECT_GE(verifier.size(), 43u);
		EXPECT_LE(verifier.size(), 128u);
		EXPECT_EQ(verifier.find_first_not_of(
					  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"),
			std::string::npos)
			<< verifier;
		// insert gives false in second for a value already in the set, so a repeated verifier
		// fails here.
		EXPECT_TRUE(seen.insert(verifier).second);
		EXPECT_EQ(pkce.Challenge(), Pkce::ChallengeOf(verifier));
	}
}
