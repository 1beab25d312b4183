#pragma once

/* The video server process that the program launched. Deleting it ends the
 * server. */

#include <string>
#include <vector>

#include "zelt/system_exec.h"

class HttpVideoServer : public ZELT::SystemExec
{
public:
	HttpVideoServer (std::string const& cmd, std::vector<std::string> const& args)
		: ZELT::SystemExec (cmd, args, true)
	{
	}
};
