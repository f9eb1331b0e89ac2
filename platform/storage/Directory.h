// Folders. Only the part the program uses: making a folder.
#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <SupportDefs.h>

#include <sys/types.h>

// Makes the folder path and its missing parents, each with mode (less the
// umask); B_OK also when it is there already, B_NOT_A_DIRECTORY when
// something else is.
status_t create_directory(const char* path, mode_t mode);

#endif
