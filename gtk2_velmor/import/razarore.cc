/* The online sound library's client. */

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "zelt/curl_library.h"
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audio_library.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/util/utils.h"

#include "widgets/dialogs.h"
#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "import/razarore.h"

using ZELT::string_compose;

// Searches the online sound library, logs in by OAuth and downloads one sound per object on a
// detached thread. Searches go through doRequest with the API key; a download needs the access
// token, which get_oauth_token obtains when there is none yet. fetchAudioFile checks path and
// address, connects the two signals and starts the thread, which writes, checks and renames the
// file and then fetches its tags. The finishing handler deletes the object, so after a successful
// start the caller must not touch it. One curl handle serves the requests, so each of them sets
// and resets its options.
std::function<bool (std::string const&)> Razarore::uri_opener;
// When set, it answers in place of the login dialog: it fills in the string, and false ends the
// login quietly.
std::function<bool (std::string&)> Razarore::code_prompt;

namespace {

char const* const settings_node = "OnlineSoundLibrary";
char const* const default_base = "https://freesound.org/apiv2";
char const* const default_licence_host = "creativecommons.org";
// Both searches ask for this same list, so a result has the same parts whichever way it was found.
char const* const fields = "id,name,duration,filesize,samplerate,license,download,previews";
// 16777216 bytes, the most that write_to_string gathers for one answer.
size_t const max_answer = 16 * 1024 * 1024;

/* scheme, host and port of an address ("" when it is none) */
std::string
origin_of (std::string const& url)
{
	size_t const s = url.find ("://");
	if (s == std::string::npos) {
		return std::string ();
	}
	std::string scheme = url.substr (0, s);
	for (char& c : scheme) {
		c = (char) std::tolower ((unsigned char) c);
	}
	// The host ends at the first slash, question mark or hash. An address that goes straight from
	// host to query, with no path, is therefore still cut in the right place.
	size_t const end = url.find_first_of ("/?#", s + 3);
	std::string host = url.substr (s + 3, end == std::string::npos ? std::string::npos : end - s - 3);
	// A user name before an @ could pass for the host to a reader, so such an address counts as
	// having no origin.
	if (host.empty () || host.find ('@') != std::string::npos) {
		return std::string ();
	}
	for (char& c : host) {
		c = (char) std::tolower ((unsigned char) c);
	}
	if (host.find (':') == std::string::npos || host[0] == '[') {
		if (host.back () != ']' || host.find ("]:") == std::string::npos) {
			host += scheme == "https" ? ":443" : ":80";
		}
	}
	return scheme + "://" + host;
}

/* https, or http on this machine: nothing on the way sees the key */
bool
secure_base (std::string const& base)
{
	std::string const o = origin_of (base);
	if (o.compare (0, 8, "https://") == 0) {
		return true;
	}
	return o.compare (0, 17, "http://127.0.0.1:") == 0 || o.compare (0, 17, "http://localhost:") == 0 || o.compare (0, 13, "http://[::1]:") == 0;
}

// libcurl passes a size of 1, so the item count fwrite returns is also the byte count. A smaller
// count, as on a full disk, makes libcurl end the transfer with a write error.
size_t
write_to_file (void* data, size_t size, size_t n, void* f)
{
	return fwrite (data, size, n, static_cast<FILE*> (f));
}

size_t
write_to_string (void* data, size_t size, size_t n, void* s)
{
	std::string* out = static_cast<std::string*> (s);
	// Taking fewer bytes than offered makes libcurl fail the transfer, so an oversized answer
	// arrives as an error and never as a cut-off body.
	if (out->size () + size * n > max_answer) {
		return 0;
	}
	out->append (static_cast<char*> (data), size * n);
	return size * n;
}

/* the string value of `key` in a flat JSON object, or "" (with `found` false) */
std::string
json_string (std::string const& text, std::string const& key, bool& found)
{
	found = false;
	std::string const k = "\"" + key + "\"";
	size_t p = text.find (k);
	while (p != std::string::npos) {
		size_t q = text.find_first_not_of (" \t\r\n", p + k.size ());
		// Only a quoted word followed by a colon is a key. In
		// {"a":"token_type","token_type":"Bearer"} the first hit is a value with a comma after it,
		// so the search goes on to the second.
		if (q != std::string::npos && text[q] == ':') {
			q = text.find_first_not_of (" \t\r\n", q + 1);
			// A number, null or nested object as the value ends the search with `found` still
			// false.
			if (q == std::string::npos || text[q] != '"') {
				return std::string ();
			}
			std::string v;
			for (size_t i = q + 1; i < text.size (); ++i) {
				// The character after a backslash is taken as it stands, so an escaped quote does
				// not end the value.
				if (text[i] == '\\' && i + 1 < text.size ()) {
					v += text[++i];
				} else if (text[i] == '"') {
					found = true;
					return v;
				} else {
					v += text[i];
				}
			}
			// The text ended before the closing quote: a truncated answer gives no value at all,
			// not a partial one.
			return std::string ();
		}
		p = text.find (k, p + 1);
	}
	return std::string ();
}

// Gives 32 hex digits of four random bits each, 128 bits in all. get_oauth_token sends them along
// and expects them back in a pasted address.
std::string
random_state ()
{
	std::random_device rd;
	static char const hex[] = "0123456789abcdef";
	std::string s;
	for (int i = 0; i < 32; ++i) {
		s += hex[rd () & 15];
	}
	return s;
}

} // namespace

// Read afresh on each call, so a change made through set_settings holds from the next request on.
// Without a configuration, or with empty entries, the default address and licence host apply.
Razarore::Settings
Razarore::settings ()
{
	Settings s;
	if (VELMOR::Config) {
		if (XMLNode* n = VELMOR::Config->extra_xml (settings_node)) {
			n->get_property ("base-url", s.base_url);
			n->get_property ("client-id", s.client_id);
			n->get_property ("api-key", s.api_key);
			n->get_property ("licence-host", s.licence_host);
		}
	}
	if (s.base_url.empty ()) {
		s.base_url = default_base;
	}
	if (s.licence_host.empty ()) {
		s.licence_host = default_licence_host;
	}
	while (!s.base_url.empty () && s.base_url.back () == '/') {
		s.base_url.pop_back ();
	}
	return s;
}

// Stores the values as given; defaults and the trimming of slashes are applied on reading. An
// empty address stored here therefore brings the default back. Without a configuration nothing is
// kept.
void
Razarore::set_settings (Settings const& s)
{
	if (VELMOR::Config) {
		XMLNode* n = VELMOR::Config->extra_xml (settings_node, true);
		n->set_property ("base-url", s.base_url);
		n->set_property ("client-id", s.client_id);
		n->set_property ("api-key", s.api_key);
		n->set_property ("licence-host", s.licence_host);
	}
}

Razarore::Razarore (std::string const& token)
	: _access_token (token)
	, cancel_requested (false)
	, _progress_row (false, 0)
	, _cancel_button (_("Cancel"))
{
	/* a slow service gets half a minute to answer the connection */
	curl_handle.set_timeouts (30, 60);
	// The row is only put together here; fetchAudioFile packs it into a page once a download is
	// about to start.
	_progress_row.pack_start (_download_bar, true, true);
	_progress_row.pack_end (_cancel_button, false, false);
	_download_bar.show ();
	_cancel_button.show ();
	_cancel_button.signal_clicked ().connect (sigc::mem_fun (*this, &Razarore::cancelDownload));
}

Razarore::~Razarore ()
{
	drop_connections ();
	// The row is a member and dies with this object, so it is taken out of the page that shows it
	// first.
	if (Gtk::Container* parent = _progress_row.get_parent ()) {
		parent->remove (_progress_row);
	}
}

// Only raises a flag. The download thread sees it at its next progress callback, makes curl abort
// and removes the partial file; the finishing handler still runs after that.
void
Razarore::cancelDownload ()
{
	cancel_requested = true;
	_progress_row.hide ();
}

void
Razarore::updateProgress (double received, double expected)
{
	// curl reports a total of 0 while the size is unknown; the bar then stays where it is, which
	// also avoids a division by zero.
	if (expected <= 0) {
		return;
	}
	// 50 of 200 bytes gives 0.25. The limits keep the fraction within the 0 to 1 a progress bar
	// takes.
	_download_bar.set_fraction (std::max (0.0, std::min (1.0, received / expected)));
}

std::string
Razarore::sortMethodString (sortMethod m)
{
	switch (m) {
	case sort_none: return std::string ();
	case sort_duration_desc: return "duration_desc";
	case sort_duration_asc: return "duration_asc";
	case sort_created_desc: return "created_desc";
	case sort_created_asc: return "created_asc";
	case sort_downloads_desc: return "downloads_desc";
	case sort_downloads_asc: return "downloads_asc";
	case sort_rating_desc: return "rating_desc";
	case sort_rating_asc: return "rating_asc";
	}
	// Reached only by a value outside the enumeration, which then sorts like sort_none.
	return std::string ();
}

// One to twenty digits and nothing else. The id becomes part of request paths and file names, so
// this check is what keeps slashes, dots and query signs out of both.
bool
Razarore::valid_id (std::string const& id)
{
	return !id.empty () && id.size () <= 20 && id.find_first_not_of ("0123456789") == std::string::npos;
}

bool
Razarore::on_service (std::string const& url)
{
	std::string const o = origin_of (url);
	// Scheme, host and port must agree; the path is not compared. The test for an empty origin
	// matters because two unreadable addresses would otherwise count as equal.
	return !o.empty () && o == origin_of (settings ().base_url);
}

// `path` starts with a slash and `params` comes already escaped, without a question mark; empty
// params give "?format=xml". Any failure returns an empty string. `status_out` is written only
// once a request was tried, and is 0 if no response came.
std::string
Razarore::doRequest (std::string const& path, std::string const& params, long* status_out)
{
	Settings const s = settings ();
	if (!secure_base (s.base_url)) {
		ZELT::error << string_compose (_("The online sound library's address \"%1\" is neither https nor on this machine"), s.base_url) << endmsg;
		return std::string ();
	}
	CURL* c = curl_handle.curl ();
	if (!c) {
		ZELT::error << string_compose (_("The online sound library cannot be searched: %1"), ZELT::Curl::handle_error ()) << endmsg;
		return std::string ();
	}
	/* the key in a header, never in the address; no redirect, so it goes nowhere else */
	std::string const url = s.base_url + path + "?" + (params.empty () ? std::string () : params + "&") + "format=xml";
	struct curl_slist* headers = nullptr;
	headers = ZELT::Curl::slist_append (headers, ("Authorization: Token " + s.api_key).c_str ());
	std::string body;
	ZELT::Curl::easy_setopt (c, CURLOPT_URL, url.c_str ());
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPGET, 1L);
	ZELT::Curl::easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L);
	ZELT::Curl::easy_setopt (c, CURLOPT_UNRESTRICTED_AUTH, 0L);
	ZELT::Curl::easy_setopt (c, CURLOPT_USERAGENT, "libcurl-agent/1.0");
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPHEADER, headers);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEFUNCTION, write_to_string);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, &body);
	CURLcode const r = ZELT::Curl::easy_perform (c);
	// The handle outlives this call, while the header list is about to be freed and `body` is a
	// local. Both pointers are cleared so that a later request cannot use them.
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPHEADER, nullptr);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, nullptr);
	ZELT::Curl::slist_free_all (headers);
	long status = 0;
	ZELT::Curl::easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
	if (status_out) {
		*status_out = status;
	}
	if (r != CURLE_OK) {
		ZELT::error << string_compose (_("curl error %1 (%2)"), (int) r, ZELT::Curl::easy_strerror (r)) << endmsg;
		return std::string ();
	}
	// Redirects are not followed, so a 302 also ends here, with a warning and an empty result.
	if (status != 200) {
		ZELT::warning << string_compose (_("The online sound library answered %1 for %2"), status, path) << endmsg;
		return std::string ();
	}
	return body;
}

// Page 1 is implied and left out. Page 2 of "kick" without filter or sort gives
// "page=2&query=%22kick%22&fields=...&page_size=100"; the %22 are the quotes around the query.
std::string
Razarore::searchText (std::string const& query, int page, std::string const& filter, sortMethod sort)
{
	std::string params;
	if (page > 1) {
		params += string_compose ("page=%1&", page);
	}
	params += "query=%22" + ZELT::CCurl::escape (query) + "%22";
	if (!filter.empty ()) {
		params += "&filter=" + ZELT::CCurl::escape (filter);
	}
	if (sort != sort_none) {
		params += "&sort=" + sortMethodString (sort);
	}
	params += std::string ("&fields=") + fields + "&page_size=100";
	return doRequest ("/search/text/", params);
}

std::string
Razarore::searchSimilar (std::string const& id)
{
	if (!valid_id (id)) {
		return std::string ();
	}
	return doRequest ("/sounds/" + id + "/similar/", std::string ("fields=") + fields + "&num_results=100");
}

// Must run before target_path, which gives an empty path as long as _work_dir is empty. The folder
// is looked up anew each time, and missing parents are created with it.
bool
Razarore::ensureWorkingDir ()
{
	_work_dir = UIConfiguration::instance ().get_freesound_dir ();
	if (_work_dir.empty ()) {
		return false;
	}
	if (!Glib::file_test (_work_dir, Glib::FILE_TEST_IS_DIR) && g_mkdir_with_parents (_work_dir.c_str (), 0775) != 0) {
		ZELT::error << "Unable to create Razarore working dir" << endmsg;
		return false;
	}
	return true;
}

std::string
Razarore::target_path (std::string const& id, std::string const& filename) const
{
	/* the id digits only, the name one legal file name: the path stays in the folder */
	if (!valid_id (id) || _work_dir.empty ()) {
		return std::string ();
	}
	std::string name = VELMOR::legalize_for_path (filename);
	if (name.empty () || name == "." || name == "..") {
		// These names are no use as file names, so a neutral one takes their place.
		name = "sound";
	}
	// Sound 1234 named "kick.wav" becomes "1234-kick.wav"; the id in front keeps sounds of the
	// same name apart.
	std::string const p = Glib::build_filename (_work_dir, id + "-" + name);
	return ZELT::path_is_within (_work_dir, p) || Glib::path_get_dirname (p) == _work_dir ? p : std::string ();
}

// Also sets _sound_id and _file_path, whatever the result.
bool
Razarore::checkAudioFile (std::string const& filename, std::string const& id)
{
	ensureWorkingDir ();
	_sound_id = id;
	_file_path = target_path (id, filename);
	if (_file_path.empty () || !Glib::file_test (_file_path, Glib::FILE_TEST_IS_REGULAR)) {
		return false;
	}
	/* a copy counts when it is a sound file, not whatever a server once sent */
	VELMOR::SoundFileInfo info;
	std::string err;
	// A file of 256 bytes or fewer is refused without being opened; a larger one must be readable
	// as sound.
	if (ZELT::file_size (_file_path) > 256 && VELMOR::AudioFileSource::get_soundfile_info (_file_path, info, err)) {
		return true;
	}
	// Moved aside rather than deleted, which leaves the proper name free for a new download.
	g_rename (_file_path.c_str (), (_file_path + ".bad").c_str ());
	return false;
}

void
Razarore::report_login_error (std::string const& what)
{
	ZELT::error << "Freesound login failed: " << what << endmsg;
}

// Blocks until the user has answered. A cancelled prompt or an empty code returns false without a
// message; the other failures are reported.
bool
Razarore::get_oauth_token ()
{
	Settings const s = settings ();
	if (!secure_base (s.base_url)) {
		report_login_error ("the service's address is neither https nor on this machine");
		return false;
	}
	// A new state for each login, so an address left over from an earlier one is refused.
	_state = random_state ();
	std::string const url = s.base_url + "/oauth2/authorize/?client_id=" + ZELT::CCurl::escape (s.client_id) + "&response_type=code&state=" + _state;
	bool const opened = uri_opener ? uri_opener (url) : ZELT::open_uri (url);
	if (!opened) {
		report_login_error ("cannot open " + url);
		return false;
	}
	std::string answer;
	if (code_prompt) {
		if (!code_prompt (answer)) {
			return false;
		}
	} else {
		VelmorWidgets::Prompter p (true, true);
		p.set_prompt (_("Please log in to Freesound in the browser window that's just been opened, and paste the authorization code here"));
		p.set_title (_("Authorization Code"));
		p.set_keep_above (true);
		p.set_name ("TokenEntryWindow");
		p.set_position (Gtk::WIN_POS_MOUSE);
		if (p.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
		p.get_result (answer, true);
	}
	/* the code alone, or the address the service sent the browser to, whose state must be ours */
	std::string code = answer;
	size_t const c = answer.find ("code=");
	// Only an answer that looks like an address is taken apart; a bare code carries no state and
	// is used whole.
	if (answer.find ("://") != std::string::npos || answer.find ("state=") != std::string::npos) {
		size_t const st = answer.find ("state=");
		// From "...?code=abc&state=9f" this takes "9f": what follows "state=" up to the next
		// ampersand or the end. A missing state gives an empty string, which never equals the 32
		// digits sent.
		std::string const state = st == std::string::npos ? std::string () : answer.substr (st + 6, answer.find ('&', st) == std::string::npos ? std::string::npos : answer.find ('&', st) - st - 6);
		if (state != _state) {
			report_login_error ("the answer is not to this login (its state differs)");
			return false;
		}
		code = c == std::string::npos ? std::string () : answer.substr (c + 5, answer.find ('&', c) == std::string::npos ? std::string::npos : answer.find ('&', c) - c - 5);
	}
	if (code.empty ()) {
		return false;
	}
	_access_token = auth_code_to_oauth_token (code);
	return !_access_token.empty ();
}

// Trades the login's code for a token by a POST, with the secret in the body, so the address
// quoted in error messages does not contain it. Returns an empty string on failure; on success
// _access_token is set too.
std::string
Razarore::auth_code_to_oauth_token (std::string const& code)
{
	Settings const s = settings ();
	CURL* c = curl_handle.curl ();
	if (!c || !secure_base (s.base_url)) {
		return std::string ();
	}
	std::string const url = s.base_url + "/oauth2/access_token/";
	/* every value escaped: a code cannot add fields of its own */
	std::string const form = "client_id=" + ZELT::CCurl::escape (s.client_id) + "&client_secret=" + ZELT::CCurl::escape (s.api_key) +
	                         "&grant_type=authorization_code&code=" + ZELT::CCurl::escape (code);
	std::string body;
	/* told before the wait (the code itself is never shown) */
	_download_bar.set_text (_("Fetching the access token..."));
	// The request below blocks this thread, so waiting events, redraws among them, are handled
	// first. Without a Gtk::Main there is nothing to run.
	while (Gtk::Main::instance () && Gtk::Main::events_pending ()) {
		Gtk::Main::iteration (false);
	}
	ZELT::Curl::easy_setopt (c, CURLOPT_URL, url.c_str ());
	ZELT::Curl::easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L);
	// This option turns the request into a POST, and libcurl keeps its own copy of the form.
	ZELT::Curl::easy_setopt (c, CURLOPT_COPYPOSTFIELDS, form.c_str ());
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEFUNCTION, write_to_string);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, &body);
	CURLcode const r = ZELT::Curl::easy_perform (c);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, nullptr);
	// Puts the shared handle back to GET, which also drops the form from later requests.
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPGET, 1L);
	long status = 0;
	ZELT::Curl::easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
	if (r != CURLE_OK) {
		if (r != CURLE_ABORTED_BY_CALLBACK) {
			report_login_error (string_compose ("curl failed: %1, error=%2", url, (int) r));
		}
		return std::string ();
	}
	if (body.empty ()) {
		report_login_error (string_compose ("curl returned nothing, url=%1!", url));
		return std::string ();
	}
	bool has_token = false, has_type = false;
	std::string const token = json_string (body, "access_token", has_token);
	std::string const type = json_string (body, "token_type", has_type);
	std::string t = type;
	for (char& ch : t) {
		ch = (char) std::tolower ((unsigned char) ch);
	}
	// The token ends up in a header line, where a line break would begin another header; blanks,
	// quotes and more than 512 characters are refused as well.
	bool const sane = !token.empty () && token.find_first_of (" \t\r\n\"") == std::string::npos && token.size () <= 512;
	// The type was lowered first, so "Bearer" and "bearer" both pass.
	if (status != 200 || !has_token || !sane || !has_type || t != "bearer") {
		report_login_error (string_compose ("the service gave no usable token (status %1)", status));
		return std::string ();
	}
	_access_token = token;
	return token;
}

// Called by curl on the download thread during the transfer. A value other than 0 makes curl stop
// with CURLE_ABORTED_BY_CALLBACK, which threadFunc treats as a cancel and does not report.
int
Razarore::progress_callback (void* self, long long dltotal, long long dlnow, long long, long long)
{
	Razarore* r = static_cast<Razarore*> (self);
	if (r->cancel_requested) {
		return -1;
	}
	r->ProgressChanged ((double) dlnow, (double) dltotal);
	return 0;
}

// True means the thread is running and this object will delete itself, after which `done` gets the
// id and the path, empty if there is no file. False means `done` is never called and the object
// stays with the caller. `token` is only written: it receives the token in use, for the caller to
// keep. `page` may be null.
bool
Razarore::fetchAudioFile (std::string const& filename, std::string const& id, std::string const& url, std::string& token,
                          std::function<void (std::string const&, std::string const&)> done, Gtk::Box* page)
{
	ensureWorkingDir ();
	_sound_id = id;
	_file_path = target_path (id, filename);
	if (_file_path.empty ()) {
		ZELT::warning << string_compose (_("The online sound library's sound \"%1\" has no usable id or name"), id) << endmsg;
		return false;
	}
	/* the address an answer gave: only the service's own, or the token would go elsewhere */
	if (!on_service (url) || !secure_base (url)) {
		ZELT::warning << _("The online sound library named a download on another host; it is not fetched") << endmsg;
		return false;
	}
	if (!curl_handle.curl ()) {
		ZELT::error << string_compose (_("The online sound library's file cannot be downloaded: %1"), ZELT::Curl::handle_error ()) << endmsg;
		return false;
	}
	// Login comes after the checks of path and address, so the user is not sent to the browser for
	// a download that would be refused anyway.
	if (_access_token.empty () && !get_oauth_token ()) {
		return false;
	}
	/* below what the page holds: the search row and its results stay where they are */
	if (page && !_progress_row.get_parent ()) {
		page->pack_start (_progress_row, false, false);
	}
	token = _access_token;
	_url = url;
	_done = done;
	// A cancel left over from an earlier attempt would otherwise abort this one at its first
	// progress callback.
	cancel_requested = false;
	_download_bar.set_text (string_compose (_("%1"), filename));
	_download_bar.set_fraction (0);
	_progress_row.show ();
	// Both signals are emitted on the download thread while their handlers touch widgets, hence
	// the UI instance passed along with each.
	ProgressChanged.connect (*this, ZELT::invalidator (*this), [this] (double received, double expected) { updateProgress (received, expected); },
	                         Zedor2ezu::UI::instance ());
	DownloadFinished.connect (*this, ZELT::invalidator (*this), [this] () {
		// Everything needed after the deletion is copied to locals first, since the members go
		// with the object. From `delete this` on, only these locals may be used.
		std::string const id = _sound_id;
		std::string const path = Glib::file_test (_file_path, Glib::FILE_TEST_IS_REGULAR) ? _file_path : std::string ();
		auto done = _done;
		delete this;
		if (done) {
			done (id, path);
		}
	}, Zedor2ezu::UI::instance ());
	pthread_t thread;
	if (pthread_create_and_store ("freesound_import", &thread, thread_entry, this, 512 * 1024) != 0) {
		// No thread will emit the signals, so the handlers are dropped; otherwise a second attempt
		// would connect them twice.
		drop_connections ();
		_progress_row.hide ();
		return false;
	}
	/* it ends on its own and is never waited for */
	pthread_detach (thread);
	return true;
}

void*
Razarore::thread_entry (void* arg)
{
	Razarore* r = static_cast<Razarore*> (arg);
	r->threadFunc ();
	// Emitted however threadFunc ended, so the object is cleaned up after failures too. It must
	// stay the last use of `r`, which the handler may already have deleted when the call returns.
	r->DownloadFinished ();
	return nullptr;
}

void
Razarore::threadFunc ()
{
	// The data goes into a ".part" file that gets the final name only after its checks, so an
	// interrupted download is never taken for a finished one.
	std::string const part = _file_path + ".part";
	FILE* f = g_fopen (part.c_str (), "wb");
	if (!f) {
		return;
	}
	CURL* c = curl_handle.curl ();
	struct curl_slist* headers = ZELT::Curl::slist_append (nullptr, ("Authorization: Bearer " + _access_token).c_str ());
	ZELT::Curl::easy_setopt (c, CURLOPT_URL, _url.c_str ());
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPGET, 1L);
	ZELT::Curl::easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L);
	ZELT::Curl::easy_setopt (c, CURLOPT_UNRESTRICTED_AUTH, 0L);
	// An HTTP status of 400 or above fails the transfer, so the server's error page is not saved
	// as the sound.
	ZELT::Curl::easy_setopt (c, CURLOPT_FAILONERROR, 1L);
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPHEADER, headers);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEFUNCTION, write_to_file);
	ZELT::Curl::easy_setopt (c, CURLOPT_WRITEDATA, f);
	ZELT::Curl::easy_setopt (c, CURLOPT_NOPROGRESS, 0L);
	ZELT::Curl::easy_setopt (c, CURLOPT_XFERINFOFUNCTION, progress_callback);
	ZELT::Curl::easy_setopt (c, CURLOPT_XFERINFODATA, this);
	// No limit on the whole transfer, since a long sound on a slow line may take any amount of
	// time.
	ZELT::Curl::easy_setopt (c, CURLOPT_TIMEOUT, 0L);
	CURLcode const r = ZELT::Curl::easy_perform (c);
	// Closed before the checks, because the last bytes may still be in the stream's buffer.
	fclose (f);
	// getSoundResourceFile uses the same handle below, through doRequest, which reads the status
	// itself and should not drive the progress bar.
	ZELT::Curl::easy_setopt (c, CURLOPT_NOPROGRESS, 1L);
	ZELT::Curl::easy_setopt (c, CURLOPT_HTTPHEADER, nullptr);
	ZELT::Curl::easy_setopt (c, CURLOPT_FAILONERROR, 0L);
	ZELT::Curl::slist_free_all (headers);
	long status = 0;
	ZELT::Curl::easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
	VELMOR::SoundFileInfo info;
	std::string err;
	// The order matters: the file is opened as sound only after a complete transfer with status
	// 200. A redirect passes curl without an error and is caught by the status.
	if (r != CURLE_OK || status != 200 || !VELMOR::AudioFileSource::get_soundfile_info (part, info, err)) {
		if (r != CURLE_OK && r != CURLE_ABORTED_BY_CALLBACK) {
			ZELT::error << string_compose (_("curl error %1 (%2)"), (int) r, ZELT::Curl::easy_strerror (r)) << endmsg;
		} else if (r == CURLE_OK) {
			ZELT::warning << string_compose (_("The online sound library's download of %1 is no sound file (status %2)"), _sound_id, status) << endmsg;
		}
		g_unlink (part.c_str ());
		return;
	}
	if (g_rename (part.c_str (), _file_path.c_str ()) != 0) {
		ZELT::error << string_compose ("programming error: %1\n", string_compose ("freesound rename failed %1", g_strerror (errno))) << endmsg;
		g_unlink (part.c_str ());
		return;
	}
	// Runs on the download thread, before the finish is signalled. The result is ignored: without
	// tags the sound is still kept.
	getSoundResourceFile (_sound_id);
}

// Looks up the sound's details and stores its tags in the audio library. The returned path is
// built from the name in the answer and does not show that a file exists there; it is empty if the
// id, the answer or the name is missing or unusable.
std::string
Razarore::getSoundResourceFile (std::string const& id)
{
	if (!valid_id (id)) {
		return std::string ();
	}
	std::string const body = doRequest ("/sounds/" + id + "/", std::string ());
	XMLTree tree;
	if (body.empty () || !tree.read_buffer (body) || !tree.root ()) {
		ZELT::error << "getSoundResourceFile: There is no valid root in the xml file" << endmsg;
		return std::string ();
	}
	if (tree.root ()->name () != "root") {
		ZELT::error << string_compose ("getSoundResourceFile: root = %1, != \"root\"", tree.root ()->name ()) << endmsg;
		return std::string ();
	}
	XMLNode const* name = tree.root ()->child ("name");
	if (!name) {
		return std::string ();
	}
	std::string const path = target_path (id, name->content ());
	if (path.empty ()) {
		return std::string ();
	}
	// An answer without a tags element leaves the library as it is; an empty element stores an
	// empty list.
	if (XMLNode const* tags = tree.root ()->child ("tags")) {
		std::vector<std::string> list;
		for (XMLNode const* t : tags->children ("list-item")) {
			list.push_back (t->content ());
		}
		VELMOR::Library->set_tags ("//" + path, list);
		VELMOR::Library->save_changes ();
	}
	return path;
}
