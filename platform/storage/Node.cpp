// BNode owns the descriptor of an open node.
#include <Node.h>

#include <unistd.h>

BNode::BNode() : fStatus(B_NO_INIT), fFd(-1)
{
}

BNode::~BNode()
{
	Unset();
}

void
BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fStatus = B_NO_INIT;
}
