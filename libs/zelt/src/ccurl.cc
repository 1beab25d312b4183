/*
 * Fetches http and https addresses through a libcurl that is opened with dlopen when first needed,
 * so the program can run without it. The Curl functions forward to pointers filled once by load();
 * without the library they return null or an error, or do nothing, and load_error() tells why.
 * CCurl builds on them: curl() makes and sets up a handle on demand, get() collects an answer in
 * memory up to a size limit, and download() writes a good answer to a file.
 */
#include "zelt/ccurl.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "zelt/curl_library.h"
#include "zelt/file_utils.h"

namespace ZELT {

/* libcurl, loaded on first use */

namespace Curl {
namespace {
std::once_flag load_once;
detail::Functions loaded;
bool load_failed = true;
std::string why_not;

template <typename F>
bool
resolve(void* lib, const char* name, F& fn)
{
	fn = reinterpret_cast<F>(dlsym(lib, name));
	if (!fn) {
		why_not = std::string("libcurl has no ") + name;
		return false;
	}
	return true;
}

// Runs once, through functions(), so a failure is final for the process. The pointers are copied
// to loaded only when every symbol was found and the global set-up worked; any failure leaves its
// reason in why_not.
void
load()
{
	const char* env = getenv("PRAXEL_CURL_LIBRARY");
	const std::string name = (env && *env) ? env : "libcurl.so.4";
	void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!lib) {
		const char* e = dlerror();
		why_not = "downloads and uploads need libcurl, which could not be loaded (" + (e ? std::string(e) : name) + ")";
		return;
	}
	detail::Functions f{};
	decltype(&::curl_global_init) global_init = nullptr;
	// The && chain stops at the first missing symbol, and resolve() names it in why_not; the
	// message below wraps that text.
	const bool all = resolve(lib, "curl_global_init", global_init) && resolve(lib, "curl_easy_init", f.easy_init)
	                 && resolve(lib, "curl_easy_cleanup", f.easy_cleanup)
	                 && resolve(lib, "curl_easy_setopt", f.easy_setopt)
	                 && resolve(lib, "curl_easy_perform", f.easy_perform)
	                 && resolve(lib, "curl_easy_getinfo", f.easy_getinfo)
	                 && resolve(lib, "curl_easy_strerror", f.easy_strerror)
	                 && resolve(lib, "curl_easy_escape", f.easy_escape)
	                 && resolve(lib, "curl_easy_unescape", f.easy_unescape) && resolve(lib, "curl_free", f.free)
	                 && resolve(lib, "curl_slist_append", f.slist_append)
	                 && resolve(lib, "curl_slist_free_all", f.slist_free_all)
	                 && resolve(lib, "curl_mime_init", f.mime_init) && resolve(lib, "curl_mime_free", f.mime_free)
	                 && resolve(lib, "curl_mime_addpart", f.mime_addpart)
	                 && resolve(lib, "curl_mime_name", f.mime_name) && resolve(lib, "curl_mime_data", f.mime_data)
	                 && resolve(lib, "curl_mime_filedata", f.mime_filedata);
	if (!all) {
		why_not = "downloads and uploads need libcurl, and " + name + " is not one that can be used: " + why_not;
		dlclose(lib);
		return;
	}
	if (global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
		why_not = "downloads and uploads need libcurl, which could not be set up (curl_global_init failed)";
		dlclose(lib);
		return;
	}
	/* the library stays loaded for the life of the process */
	loaded = f;
	why_not.clear();
	load_failed = false;
}
} // namespace

const detail::Functions*
detail::functions()
{
	std::call_once(load_once, load);
	return load_failed ? nullptr : &loaded;
}

bool
available()
{
	return detail::functions() != nullptr;
}

// Asks for the functions first, so that why_not is filled even if nothing has used libcurl yet;
// empty when the library loaded.
std::string
load_error()
{
	detail::functions();
	return why_not;
}

std::string
handle_error()
{
	return available() ? std::string("no curl handle") : load_error();
}

CURL*
easy_init()
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_init() : nullptr;
}

void
easy_cleanup(CURL* h)
{
	const detail::Functions* f = detail::functions();
	if (f && h) {
		f->easy_cleanup(h);
	}
}

CURLcode
easy_perform(CURL* h)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_perform(h) : CURLE_FAILED_INIT;
}

const char*
easy_strerror(CURLcode code)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_strerror(code) : why_not.c_str();
}

char*
easy_escape(CURL* h, const char* s, int length)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_escape(h, s, length) : nullptr;
}

char*
easy_unescape(CURL* h, const char* s, int length, int* out_length)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_unescape(h, s, length, out_length) : nullptr;
}

// Text from easy_escape() and easy_unescape() must be released here, with libcurl's own function,
// not the C library's free().
void
free(void* p)
{
	const detail::Functions* f = detail::functions();
	if (f && p) {
		f->free(p);
	}
}

struct curl_slist*
slist_append(struct curl_slist* list, const char* s)
{
	const detail::Functions* f = detail::functions();
	return f ? f->slist_append(list, s) : nullptr;
}

void
slist_free_all(struct curl_slist* list)
{
	const detail::Functions* f = detail::functions();
	if (f && list) {
		f->slist_free_all(list);
	}
}

curl_mime*
mime_init(CURL* h)
{
	const detail::Functions* f = detail::functions();
	return f ? f->mime_init(h) : nullptr;
}

void
mime_free(curl_mime* m)
{
	const detail::Functions* f = detail::functions();
	if (f && m) {
		f->mime_free(m);
	}
}

curl_mimepart*
mime_addpart(curl_mime* m)
{
	const detail::Functions* f = detail::functions();
	return f ? f->mime_addpart(m) : nullptr;
}

CURLcode
mime_name(curl_mimepart* p, const char* name)
{
	const detail::Functions* f = detail::functions();
	return f ? f->mime_name(p, name) : CURLE_FAILED_INIT;
}

CURLcode
mime_data(curl_mimepart* p, const char* data, size_t size)
{
	const detail::Functions* f = detail::functions();
	return f ? f->mime_data(p, data, size) : CURLE_FAILED_INIT;
}

CURLcode
mime_filedata(curl_mimepart* p, const char* path)
{
	const detail::Functions* f = detail::functions();
	return f ? f->mime_filedata(p, path) : CURLE_FAILED_INIT;
}

} // namespace Curl

/* CCurl */

std::string CCurl::_ca_bundle;

namespace {
// What write_to_string() fills; too_big lets get() tell a stop made by the size limit from other
// write errors.
struct Sink
{
	std::string* body;
	size_t max;
	bool too_big;
};

size_t
write_to_string(char* data, size_t size, size_t nmemb, void* arg)
{
	Sink* s = static_cast<Sink*>(arg);
	size_t n = size * nmemb;
	// The limit itself is allowed: with max 100 and 60 bytes held, a block of 40 is taken and one
	// of 41 stops the transfer.
	if (s->body->size() + n > s->max) {
		s->too_big = true;
		return 0; /* stops the transfer */
	}
	s->body->append(data, n);
	return n;
}
} // namespace

void
CCurl::set_ca_bundle(const std::string& path)
{
	_ca_bundle = path;
}

// No handle yet, so making a CCurl does not load libcurl. The limit is 64 * 1024 * 1024 = 67108864
// bytes; the timeouts are in seconds.
CCurl::CCurl() : _curl(nullptr), _max_size(64 * 1024 * 1024), _connect_timeout(10), _total_timeout(60) {}

CCurl::~CCurl()
{
	if (_curl) {
		Curl::easy_cleanup(_curl);
	}
}

void
CCurl::setup() const
{
	// Without this libcurl may use signals for timeouts, which goes badly with threads.
	Curl::easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
	Curl::easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
	Curl::easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
	Curl::easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, _connect_timeout);
	Curl::easy_setopt(_curl, CURLOPT_TIMEOUT, _total_timeout);
	// Redirects are not followed: get() returns the 3xx status itself.
	Curl::easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 0L);
	Curl::easy_setopt(_curl, CURLOPT_MAXREDIRS, 5L);
#if LIBCURL_VERSION_NUM >= 0x075500
	// 0x075500 is libcurl 7.85.0 (0x55 = 85), the first with the _STR options; older headers take
	// the bit masks below.
	Curl::easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
	Curl::easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
	Curl::easy_setopt(_curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
	Curl::easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
	// The environment variable goes before set_ca_bundle(); with neither, libcurl keeps its own
	// default.
	const char* env_bundle = getenv("PRAXEL_CA_BUNDLE");
	std::string bundle = (env_bundle && *env_bundle) ? std::string(env_bundle) : _ca_bundle;
	if (!bundle.empty()) {
		Curl::easy_setopt(_curl, CURLOPT_CAINFO, bundle.c_str());
	}
	// Refuses early an answer whose announced size is too large; write_to_string() catches those
	// that announce none.
	if (_max_size > 0) {
		Curl::easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_max_size));
	}
}

// A failed easy_init() leaves _curl null, so the next call tries again.
CURL*
CCurl::curl() const
{
	if (!_curl) {
		_curl = Curl::easy_init();
		if (_curl) {
			setup();
		}
	}
	return _curl;
}

void
CCurl::set_timeouts(long connect_seconds, long total_seconds)
{
	_connect_timeout = connect_seconds;
	_total_timeout = total_seconds;
	if (_curl) {
		Curl::easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, _connect_timeout);
		Curl::easy_setopt(_curl, CURLOPT_TIMEOUT, _total_timeout);
	}
}

// Returns the HTTP status, also for codes such as 404, with the answer in body; -2 when it is too
// large and -1 for other failures, where body is left as it was.
long
CCurl::get(const std::string& url, std::string& body, std::string* error)
{
	CURL* c = curl();
	if (!c) {
		if (error) {
			*error = Curl::handle_error();
		}
		return -1;
	}
	std::string received;
	Sink sink{&received, _max_size > 0 ? _max_size : SIZE_MAX, false};
	char errbuf[CURL_ERROR_SIZE] = {0};
	Curl::easy_setopt(c, CURLOPT_URL, url.c_str());
	Curl::easy_setopt(c, CURLOPT_HTTPGET, 1L);
	Curl::easy_setopt(c, CURLOPT_WRITEFUNCTION, write_to_string);
	Curl::easy_setopt(c, CURLOPT_WRITEDATA, &sink);
	Curl::easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
	CURLcode rc = Curl::easy_perform(c);
	// errbuf and sink are locals while the handle lives on, so their addresses must not stay in
	// it.
	Curl::easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
	Curl::easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
	if (sink.too_big || rc == CURLE_FILESIZE_EXCEEDED) {
		if (error) {
			*error = "the answer is larger than allowed";
		}
		return -2;
	}
	if (rc != CURLE_OK) {
		if (error) {
			*error = errbuf[0] ? errbuf : Curl::easy_strerror(rc);
		}
		return -1;
	}
	long status = 0;
	Curl::easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
	body.swap(received);
	return status;
}

// A status outside 200 to 299 or a negative result is returned before the file is touched, so a
// 404 page does not replace an existing file.
long
CCurl::download(const std::string& url, const std::string& path, std::string* error)
{
	std::string body;
	long r = get(url, body, error);
	if (r < 200 || r >= 300) {
		return r;
	}
	if (!write_file_atomically(path, body)) {
		if (error) {
			*error = "cannot write " + path;
		}
		return -1;
	}
	return r;
}

std::string
CCurl::escape(const std::string& s)
{
	// A length of 0 makes libcurl measure the text itself, which for an empty s still gives an
	// empty result.
	char* e = Curl::easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
	if (!e) {
		return std::string();
	}
	std::string r(e);
	Curl::free(e);
	return r;
}

} // namespace ZELT
