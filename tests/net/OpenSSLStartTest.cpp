// OpenSSL is set up when the program starts, without its exit-time
// clean-up, so another library that starts it later (with the clean-up)
// cannot make it end under a thread that still uses it. A program of its
// own: nothing may have started OpenSSL before the test.
#include <LayerConnection.h>

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs at exit after every clean-up registered later: OpenSSL must work.
void
UseOpenSSLAtExit()
{
	SSL_CTX* context = SSL_CTX_new(TLS_client_method());
	if (context == nullptr) {
		fputs("OpenSSL was cleaned up before the process ended\n", stderr);
		_exit(3);
	}
	SSL_CTX_free(context);
}

TEST(OpenSSLStart, AnotherLibrarysLaterStartLeavesItUpUntilTheEnd)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		atexit(UseOpenSSLAtExit);
		// What another library does: start OpenSSL with the defaults.
		OPENSSL_init_ssl(0, nullptr);
		LayerConnection connection;
		exit(connection.IsOpen() ? 1 : 0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
