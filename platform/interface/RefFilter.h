// BRefFilter: decides which entries a file panel lists.
#ifndef _REF_FILTER_H
#define _REF_FILTER_H

#include <sys/stat.h>

class BNode;
struct entry_ref;

class BRefFilter {
public:
	virtual ~BRefFilter() = default;

	// True to list the entry. The panel opens no node (node is NULL) and
	// knows no file types (mimeType is empty); st is the entry's own
	// status, a symbolic link's status being that of what it names.
	virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
		const char* mimeType) = 0;
};

#endif
