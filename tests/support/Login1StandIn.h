// The login1 stand-in (tests/system/login1StandIn.cpp), started for a test on
// the private system bus of tests/fixtures/with-system-bus.sh: it owns
// org.freedesktop.login1 from the constructor's return on, and emits
// PrepareForSleep as logind does before a sleep and after the resume. The
// program's path is in PELK_LOGIN1_STAND_IN.
#pragma once

#include "Command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace pelk::test {

class Login1StandIn {
public:
	Login1StandIn()
	{
		const char* program = std::getenv("PELK_LOGIN1_STAND_IN");
		if (program == NULL)
			throw std::runtime_error("PELK_LOGIN1_STAND_IN is not set");
		int in[2], out[2];
		if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
			throw std::runtime_error("pipe failed");
		fPid = fork();
		if (fPid == 0) {
			dup2(in[0], 0);
			dup2(out[1], 1);
			execl(program, program, (char*)NULL);
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		fInput = fdopen(in[1], "w");
		fOutput = fdopen(out[0], "r");
		expect("ready");
	}

	~Login1StandIn()
	{
		fclose(fInput);
		fclose(fOutput);
		waitCommand(fPid);
	}

	Login1StandIn(const Login1StandIn&) = delete;
	Login1StandIn& operator=(const Login1StandIn&) = delete;

	// Returns once the signal is on the bus.
	void prepareForSleep(bool sleeping)
	{
		fprintf(fInput, "%s\n", sleeping ? "true" : "false");
		fflush(fInput);
		expect("sent");
	}

private:
	void expect(const char* word)
	{
		char line[64] = "";
		if (fgets(line, sizeof line, fOutput) == NULL || strncmp(line, word, strlen(word)) != 0)
			throw std::runtime_error(std::string("the login1 stand-in did not say ") + word);
	}

	pid_t fPid;
	FILE* fInput;
	FILE* fOutput;
};

}  // namespace pelk::test
