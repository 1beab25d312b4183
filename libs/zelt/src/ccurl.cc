#include "zelt/ccurl.h"

#include <cstdlib>
#include <mutex>

#include <curl/curl.h>

#include "zelt/file_utils.h"

namespace ZELT {

std::string CCurl::_ca_bundle;

namespace {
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
	if (s->body->size() + n > s->max) {
		s->too_big = true;
		return 0; /* stops the transfer */
	}
	s->body->append(data, n);
	return n;
}

std::once_flag global_init_once;
} // namespace

void
CCurl::ccurl_global_init()
{
	std::call_once(global_init_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void
CCurl::ccurl_global_cleanup()
{
	curl_global_cleanup();
}

void
CCurl::set_ca_bundle(const std::string& path)
{
	_ca_bundle = path;
}

CCurl::CCurl() : _curl(nullptr), _max_size(64 * 1024 * 1024), _connect_timeout(10), _total_timeout(60)
{
	ccurl_global_init();
}

CCurl::~CCurl()
{
	if (_curl) {
		curl_easy_cleanup(_curl);
	}
}

void
CCurl::setup() const
{
	curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, _connect_timeout);
	curl_easy_setopt(_curl, CURLOPT_TIMEOUT, _total_timeout);
	curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 0L);
	curl_easy_setopt(_curl, CURLOPT_MAXREDIRS, 5L);
#if LIBCURL_VERSION_NUM >= 0x075500
	curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
	curl_easy_setopt(_curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
	curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
	const char* env_bundle = getenv("PRAXEL_CA_BUNDLE");
	std::string bundle = (env_bundle && *env_bundle) ? std::string(env_bundle) : _ca_bundle;
	if (!bundle.empty()) {
		curl_easy_setopt(_curl, CURLOPT_CAINFO, bundle.c_str());
	}
	if (_max_size > 0) {
		curl_easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_max_size));
	}
}

CURL*
CCurl::curl() const
{
	if (!_curl) {
		_curl = curl_easy_init();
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
		curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, _connect_timeout);
		curl_easy_setopt(_curl, CURLOPT_TIMEOUT, _total_timeout);
	}
}

long
CCurl::get(const std::string& url, std::string& body, std::string* error)
{
	CURL* c = curl();
	if (!c) {
		if (error) {
			*error = "no curl handle";
		}
		return -1;
	}
	std::string received;
	Sink sink{&received, _max_size > 0 ? _max_size : SIZE_MAX, false};
	char errbuf[CURL_ERROR_SIZE] = {0};
	curl_easy_setopt(c, CURLOPT_URL, url.c_str());
	curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
	curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_to_string);
	curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
	curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
	CURLcode rc = curl_easy_perform(c);
	curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
	curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
	if (sink.too_big || rc == CURLE_FILESIZE_EXCEEDED) {
		if (error) {
			*error = "the answer is larger than allowed";
		}
		return -2;
	}
	if (rc != CURLE_OK) {
		if (error) {
			*error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
		}
		return -1;
	}
	long status = 0;
	curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
	body.swap(received);
	return status;
}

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
	char* e = curl_easy_escape(nullptr, s.c_str(), static_cast<int>(s.size()));
	if (!e) {
		return std::string();
	}
	std::string r(e);
	curl_free(e);
	return r;
}

} // namespace ZELT
