/* The program's entry point. */

#include "app/startup/praxel_main.h"

int
main (int argc, char* argv[])
{
	return praxel_main (argc, argv);
}
