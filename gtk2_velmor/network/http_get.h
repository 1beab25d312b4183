#pragma once

/* One blocking HTTP(S) GET with the body in memory. The handle keeps
 * certificate checks on, has connect and total time-outs, and refuses bodies
 * larger than a limit. */

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "zelt/ccurl.h"

namespace VelmorCurl {

// Made on the stack for one request (the news reader, http_get); get ()
// blocks the calling thread until the answer, an error or a time-out.
class HttpGet : public ZELT::CCurl
{
public:
	/* persist: the caller owns (and frees) every body `get` returns. Takes
	 * the handle (loading libcurl on first use); without one it says so on
	 * standard error and every get fails as not initialised. */
	HttpGet (bool persist = false);
	~HttpGet ();

	/* The body (0-terminated) on status 200 with a body; null otherwise. */
	char* get (const char* url, bool with_error_logging = false);
	std::string get (std::string const& url, bool with_error_logging = false);

	std::string error () const;

	int64_t status () const { return _status; }
	int64_t result () const { return _result; }
	size_t data_size () const { return _size; }
	std::map<std::string, std::string> const& headers () const { return _headers; }

	/* The largest body accepted (default 16 MiB); a larger one fails the request. */
	static const size_t default_max_body = 16 * 1024 * 1024;

private:
	bool _persist;
	int64_t _status;
	int64_t _result;
	char _error[256];
	char* _body;
	size_t _size;
	std::map<std::string, std::string> _headers;

	static size_t write_function (void* ptr, size_t size, size_t nmemb, void* data);
	static size_t header_function (void* ptr, size_t size, size_t nmemb, void* data);
};

/* The caller frees the result with free(). */
char* http_get (const char* url, int* status, bool with_error_logging);
/* As above; @p length (when not null) gets the number of bytes of the body,
 * 0 when there is none. Binary answers need it: the body may hold 0 bytes. */
char* http_get (const char* url, int* status, size_t* length, bool with_error_logging);
std::string http_get (std::string const& url, bool with_error_logging);

/* What the announcements ping runs on its thread (version, announcements
 * file); set by the news reader of the program. */
extern std::function<void (std::string const&, std::string const&)> news_fetcher;

} // namespace VelmorCurl

namespace VELMOR {
/* Starts the announcements fetch on a thread of its own. */
void pingback (std::string const& version, std::string const& announce_path);
}
