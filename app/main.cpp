#include "pelkApp.h"

int main()
{
	pelkApp app;
	app.Run();
	return 0;
}
