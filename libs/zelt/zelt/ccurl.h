#pragma once

#include <string>

typedef void CURL;

namespace ZELT {

/** Owner of a libcurl easy handle with safe defaults: certificate and host checks on,
 *  connect time-out 10 s, total time-out 60 s (0: none), no redirects unless a caller
 *  turns them on, only http and https, and a size limit for what is received.
 *
 *  libcurl is loaded and set up by the first handle made (or the first call of
 *  zelt/curl_library.h), from any thread; without it, `curl()` gives null and `get` and
 *  `download` fail with the reason. */
class CCurl
{
public:
	CCurl();
	~CCurl();

	CCurl(const CCurl&) = delete;
	CCurl& operator=(const CCurl&) = delete;

	/** The handle (made on first use); callers may set more options on it. */
	CURL* curl() const;

	/** Sets the time-outs (seconds; 0 disables the total time-out). */
	void set_timeouts(long connect_seconds, long total_seconds);
	/** Largest body that `get` accepts (bytes). */
	void set_max_size(size_t bytes) { _max_size = bytes; }
	size_t max_size() const { return _max_size; }

	/** Fetches @p url into @p body. Returns the HTTP status (200 …), or -1 on a transfer
	 *  failure (message in @p error when given), or -2 when the body exceeded the size
	 *  limit (the transfer is stopped). */
	long get(const std::string& url, std::string& body, std::string* error = nullptr);

	/** Fetches @p url into the file @p path (written through a temporary file). Same
	 *  results as get(). */
	long download(const std::string& url, const std::string& path, std::string* error = nullptr);

	/** The text of @p s with URL escapes. */
	static std::string escape(const std::string& s);

	/** Certificate bundle to use (environment PRAXEL_CA_BUNDLE overrides; "" = system). */
	static void set_ca_bundle(const std::string& path);

private:
	void setup() const;
	mutable CURL* _curl;
	size_t _max_size;
	long _connect_timeout;
	long _total_timeout;
	static std::string _ca_bundle;
};

} // namespace ZELT
