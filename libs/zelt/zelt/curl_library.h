#pragma once

#include <string>
#include <type_traits>

#include <curl/curl.h>

namespace ZELT {

/** libcurl, loaded the first time a transfer is asked for rather than with the program.
 *
 *  No library of ours links libcurl: its shared object and the two dozen it brings
 *  (TLS, IDN, SSH, LDAP, ...) would otherwise be loaded and bound at every start. The
 *  first call of any function here dlopen()s "libcurl.so.4" (the environment variable
 *  PRAXEL_CURL_LIBRARY names another file, for tests of a missing library), resolves the
 *  functions below and runs curl_global_init() once, from whichever thread comes first.
 *
 *  When the library cannot be loaded, nothing crashes: easy_init() and the mime and list
 *  makers return null, the calls on a handle return CURLE_FAILED_INIT, easy_strerror()
 *  of any code gives load_error(), and the escapes give null.
 *
 *  Use these in place of the curl_* functions of the same names, which are declared by
 *  <curl/curl.h> but are not linked. */
namespace Curl {

/** Loads the library if that was not tried yet; false when it could not be loaded. */
bool available();
/** Why the library could not be loaded ("" when it was). */
std::string load_error();
/** Why a handle could not be made (easy_init() gave null): load_error() when the library
 *  could not be loaded, else "no curl handle". */
std::string handle_error();

namespace detail {
struct Functions
{
	decltype(&::curl_easy_init) easy_init;
	decltype(&::curl_easy_cleanup) easy_cleanup;
	decltype(&::curl_easy_setopt) easy_setopt;
	decltype(&::curl_easy_perform) easy_perform;
	decltype(&::curl_easy_getinfo) easy_getinfo;
	decltype(&::curl_easy_strerror) easy_strerror;
	decltype(&::curl_easy_escape) easy_escape;
	decltype(&::curl_easy_unescape) easy_unescape;
	decltype(&::curl_free) free;
	decltype(&::curl_slist_append) slist_append;
	decltype(&::curl_slist_free_all) slist_free_all;
	decltype(&::curl_mime_init) mime_init;
	decltype(&::curl_mime_free) mime_free;
	decltype(&::curl_mime_addpart) mime_addpart;
	decltype(&::curl_mime_name) mime_name;
	decltype(&::curl_mime_data) mime_data;
	decltype(&::curl_mime_filedata) mime_filedata;
};
/** The resolved functions, or null when the library could not be loaded. */
const Functions* functions();

/* An option's value goes through "..." as libcurl reads it: integers as long. */
template <typename T>
auto
vararg(T v)
{
	if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
		return static_cast<long>(v);
	} else {
		return v;
	}
}
} // namespace detail

CURL* easy_init();
void easy_cleanup(CURL*);
CURLcode easy_perform(CURL*);
const char* easy_strerror(CURLcode);
char* easy_escape(CURL*, const char*, int length);
char* easy_unescape(CURL*, const char*, int length, int* out_length);
void free(void*);
struct curl_slist* slist_append(struct curl_slist*, const char*);
void slist_free_all(struct curl_slist*);
curl_mime* mime_init(CURL*);
void mime_free(curl_mime*);
curl_mimepart* mime_addpart(curl_mime*);
CURLcode mime_name(curl_mimepart*, const char*);
CURLcode mime_data(curl_mimepart*, const char*, size_t);
CURLcode mime_filedata(curl_mimepart*, const char*);

template <typename T>
CURLcode
easy_setopt(CURL* h, CURLoption option, T value)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_setopt(h, option, detail::vararg(value)) : CURLE_FAILED_INIT;
}

template <typename T>
CURLcode
easy_getinfo(CURL* h, CURLINFO info, T* out)
{
	const detail::Functions* f = detail::functions();
	return f ? f->easy_getinfo(h, info, out) : CURLE_FAILED_INIT;
}

} // namespace Curl
} // namespace ZELT
