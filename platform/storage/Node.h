// BNode: an open file system node.
#ifndef _NODE_H
#define _NODE_H

#include <StorageDefs.h>
#include <SupportDefs.h>

class BEntry;
struct entry_ref;

class BNode {
public:
	BNode();
	virtual ~BNode();

	// The outcome of the last open: B_OK, or the status code for its errno.
	status_t InitCheck() const { return fStatus; }
	void Unset();
	int _Descriptor() const { return fFd; }

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

protected:
	status_t fStatus;
	int fFd;
};

#endif
