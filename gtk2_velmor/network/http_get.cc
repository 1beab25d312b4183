/*
 * Fetches one URL at a time through libcurl into a growing heap block, and starts the
 * announcements ping on a thread of its own. get() points libcurl at two static callbacks:
 * write_function fills the body through a Sink on get()'s stack, header_function fills the header
 * map. The transfer runs in the calling thread; its libcurl result and HTTP status are kept apart,
 * and error() makes its text from both. The persist flag settles who frees a body: the http_get()
 * forms returning char* use a persisting handle and pass the block on, the string form copies it
 * before its handle frees it.
 */
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "zelt/curl_library.h"

#include "zelt/compose.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"

#include "utils/utils.h"

#include "network/http_get.h"
#include "program/program.h"

using namespace std;

namespace VelmorCurl {

// Empty until it is set, in which case a ping does nothing. The ping's thread reads it without a
// lock, so set it before calling pingback().
std::function<void (std::string const&, std::string const&)> news_fetcher;

namespace {

// Points at the handle's own _body and _size, so each chunk written shows in the handle at once;
// max is a copy taken when the request starts.
struct Sink {
	char** body;
	size_t* size;
	size_t max;
};

Sink& sink_of (void* d) { return *static_cast<Sink*> (d); }

} // namespace

HttpGet::HttpGet (bool p)
	: _persist (p)
	, _status (-1)
	, _result (-1)
	, _body (nullptr)
	, _size (0)
{
	_error[0] = 0;
	set_max_size (default_max_body);
	if (!curl ()) {
		/* libcurl is loaded with the first handle: the reason it could not be
		 * stays readable through error () */
		const std::string why = ZELT::Curl::handle_error ();
		// strncpy adds no terminator when it cuts the text, hence the explicit 0: at most 255
		// characters are kept.
		strncpy (_error, why.c_str (), sizeof (_error) - 1);
		_error[sizeof (_error) - 1] = 0;
		cerr << "HttpGet::HttpGet curl_easy_init() failed." << endl;
	}
}

HttpGet::~HttpGet ()
{
	if (!_persist) {
		free (_body);
	}
}

// libcurl calls this for each piece of the body and takes any return value other than the piece's
// size as a failure, so returning 0 ends the transfer. The limit itself still fits: with max 1000
// and 900 bytes held, 100 more are taken and 101 are refused.
size_t
HttpGet::write_function (void* ptr, size_t size, size_t nmemb, void* data)
{
	Sink& s (sink_of (data));
	const size_t chunk = size * nmemb;
	if (*s.size + chunk > s.max) {
		/* too big: the transfer stops */
		return 0;
	}
	// One byte more than the data leaves room for the closing 0, which _size does not count. The
	// result goes to a local first, so a failed realloc leaves the old block reachable.
	char* grown = static_cast<char*> (realloc (*s.body, *s.size + chunk + 1));
	if (!grown) {
		return 0;
	}
	*s.body = grown;
	memcpy (*s.body + *s.size, ptr, chunk);
	*s.size += chunk;
	(*s.body)[*s.size] = '\0';
	return chunk;
}

size_t
HttpGet::header_function (void* ptr, size_t size, size_t nmemb, void* data)
{
	std::map<std::string, std::string>& h (*static_cast<std::map<std::string, std::string>*> (data));
	const size_t len = size * nmemb;
	std::string line (static_cast<const char*> (ptr), len);
	// The status line has no colon and is skipped. "Content-Type: text/html\r\n" is stored as
	// "Content-Type" with "text/html"; splitting at the first colon leaves later ones in the
	// value. Names keep the case they were sent in, and a repeated name replaces the earlier
	// value.
	std::string::size_type colon = line.find (':');
	if (colon != std::string::npos) {
		auto trim = [] (std::string s) {
			while (!s.empty () && (s.back () == ' ' || s.back () == '\t' || s.back () == '\r' || s.back () == '\n')) {
				s.pop_back ();
			}
			return s;
		};
		std::string name = trim (line.substr (0, colon));
		std::string value = line.substr (colon + 1);
		if (!value.empty () && value[0] == ' ') {
			value.erase (0, 1);
		}
		h[name] = trim (value);
	}
	return len;
}

char*
HttpGet::get (const char* url, bool with_error_logging)
{
	_status = -1;
	_result = -1;

	CURL* c = curl ();
	if (!c || !url) {
		if (with_error_logging) {
			ZELT::error << "HttpGet::get() not initialized (or NULL url)" << endmsg;
		}
		return nullptr;
	}
	// strncmp gives 0 on a match, so this refuses a URL that has neither prefix. The test is
	// case-sensitive and runs before the handle is touched.
	if (strncmp ("http://", url, 7) && strncmp ("https://", url, 8)) {
		if (with_error_logging) {
			ZELT::error << "HttpGet::get() not a http[s] URL" << endmsg;
		}
		return nullptr;
	}

	// Without persist, the pointer from an earlier get() is dead from here on; with it, that block
	// belongs to the caller and is merely forgotten.
	if (!_persist) {
		free (_body);
	}
	_body = nullptr;
	_size = 0;
	_error[0] = 0;

	Sink sink { &_body, &_size, max_size () };
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEFUNCTION, write_function);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, &sink);
	ZELT::Curl::easy_setopt (c, CURLOPT_HEADERFUNCTION, header_function);
	ZELT::Curl::easy_setopt (c, CURLOPT_HEADERDATA, &_headers);
	ZELT::Curl::easy_setopt (c, CURLOPT_ERRORBUFFER, _error);
	// This stops a body whose announced length is over the limit; write_function catches one that
	// comes without a length.
	ZELT::Curl::easy_setopt (c, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) max_size ());
	ZELT::Curl::easy_setopt (c, CURLOPT_MAXREDIRS, 5L);
	if (!strncmp ("https://", url, 8)) {
		/* what was asked for over https never comes over plain http, whatever a
		 * caller lets redirects follow */
#if LIBCURL_VERSION_NUM >= 0x075500
		ZELT::Curl::easy_setopt (c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
		ZELT::Curl::easy_setopt (c, CURLOPT_REDIR_PROTOCOLS, (long) CURLPROTO_HTTPS);
#endif
	}
	ZELT::Curl::easy_setopt (c, CURLOPT_URL, url);

	CURLcode res = ZELT::Curl::easy_perform (c);
	long code = -1;
	ZELT::Curl::easy_getinfo (c, CURLINFO_RESPONSE_CODE, &code);
	_result = res;
	_status = code;

	// The sink lives on this stack frame, so the handle must not keep its address after the
	// return.
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, nullptr);
	ZELT::Curl::easy_setopt (c, CURLOPT_ERRORBUFFER, nullptr);

	if (res != CURLE_OK) {
		// libcurl does not fill the error buffer for every failure; the general text for the code
		// stands in.
		if (_error[0] == 0) {
			strncpy (_error, ZELT::Curl::easy_strerror (res), sizeof (_error) - 1);
			_error[sizeof (_error) - 1] = 0;
		}
		if (with_error_logging) {
			ZELT::error << string_compose (_("HTTP request failed: (%1) %2"), _result, _error) << endmsg;
		}
		if (!_persist) {
			free (_body);
		}
		_body = nullptr;
		_size = 0;
		return nullptr;
	}

	if (_status == 200) {
		return _body;
	}

	if (with_error_logging) {
		ZELT::error << string_compose (_("HTTP request status: %1"), _status) << endmsg;
	}
	/* the body of a refused request is handed to nobody: it goes here (a
	 * persisting handle would never free it) */
	free (_body);
	_body = nullptr;
	_size = 0;
	return nullptr;
}

std::string
HttpGet::get (std::string const& url, bool with_error_logging)
{
	char* b = get (url.c_str (), with_error_logging);
	return b ? std::string (b) : std::string ();
}

std::string
HttpGet::error () const
{
	// _result is -1 before the first transfer, so the reason the constructor left in _error comes
	// out here.
	if (_result != 0) {
		return string_compose (_("HTTP request failed: (%1) %2"), _result, _error);
	}
	if (_status == 200) {
		return _("No Error");
	}
	return string_compose (_("HTTP request status: %1"), _status);
}

char*
http_get (const char* url, int* status, bool with_error_logging)
{
	return http_get (url, status, nullptr, with_error_logging);
}

char*
http_get (const char* url, int* status, size_t* length, bool with_error_logging)
{
	HttpGet h (true);
	char* rv = h.get (url, with_error_logging);
	if (status) {
		*status = (int) h.status ();
	}
	if (length) {
		*length = rv ? h.data_size () : 0;
	}
	/* a failed request leaves no body for the caller */
	return rv;
}

std::string
http_get (std::string const& url, bool with_error_logging)
{
	HttpGet h (false);
	char* b = h.get (url.c_str (), with_error_logging);
	return b ? std::string (b) : std::string ();
}

} // namespace VelmorCurl

namespace {

struct PingRecord {
	std::string version;
	std::string announce_path;
};

void*
_pingback (void* arg)
{
	PingRecord* r = static_cast<PingRecord*> (arg);
	if (VelmorCurl::news_fetcher) {
		VelmorCurl::news_fetcher (r->version, r->announce_path);
	}
	delete r;
	return nullptr;
}

} // namespace

void
VELMOR::pingback (std::string const& version, std::string const& announce_path)
{
	if (VELMOR_UI_UTILS::running_from_source_tree () && !getenv ("VELMOR_PINGBACK")) {
		return;
	}
	PingRecord* r = new PingRecord { version, announce_path };
	pthread_t thread;
	// A nonzero result means that no thread took the record, so it is freed here; otherwise
	// _pingback deletes it.
	if (ZELT::pthread_create_and_store ("Pingback", &thread, _pingback, r, 524288)) {
		delete r;
	}
}
