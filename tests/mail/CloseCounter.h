// Counts the sockets (and descriptors not open) that check threads close. The test program is
// linked with -Wl,--wrap=close, so every close() of the code under test
// passes through here first.
#pragma once

namespace pelk::test {

// close() calls made by threads named "check_mail_thread" since the last
// reset, and how many of them named a descriptor that was not open.
int checkThreadCloses();
int checkThreadBadCloses();
void resetCloseCounts();

}  // namespace pelk::test
