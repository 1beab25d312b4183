#pragma once

/* The video server process that the program launched. Deleting it ends the
 * server. */

#include <string>
#include <vector>

#include "zelt/system_exec.h"

// Kept by VELMOR_UI (video_server_process); launching a server again deletes
// the one before. GUI thread.
class HttpVideoServer : public ZELT::SystemExec
{
public:
	// `args` without the program name; the server is not started until start ()
	HttpVideoServer (std::string const& cmd, std::vector<std::string> const& args)
		: ZELT::SystemExec (cmd, args, true)
	{
	}
};
