/* What happens to an exported file after it is written: the upload to the
 * user's account on the sharing service, and the user's own command. */

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <sys/wait.h>
#include <thread>

#include "zelt/curl_library.h"

#include "zelt/ccurl.h"
#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/system_exec.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/export/export_handler.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"

using namespace VELMOR;
using ZELT::string_compose;

/* ---- the post-export command */

std::vector<std::string>
ExportHandler::post_export_arguments (std::string const& tmpl, std::map<char, std::string> const& codes)
{
	/* words as a shell would split them (quotes and backslashes), but the
	 * codes are put in afterwards, inside their word: what they stand for is
	 * never split, quoted or interpreted */
	return ZELT::SystemExec::split_arguments (tmpl, &codes);
}

std::string
ExportHandler::metadata_value (std::string const& key)
{
	// Without a metadata object every key reads as empty text.
	if (SessionMetadata const* md = SessionMetadata::Metadata ()) {
		return md->value (key);
	}
	return std::string ();
}

std::map<char, std::string>
ExportHandler::post_export_codes (std::string const& path, std::string const& timespan_name) const
{
	std::map<char, std::string> m;
	const size_t slash = path.find_last_of ('/');
	// "/x/a.wav" gives "/x", "/a.wav" gives "/" because at least one character is kept, and
	// "a.wav" gives ".".
	const std::string dir = slash == std::string::npos ? std::string (".") : path.substr (0, std::max<size_t> (1, slash));
	const std::string base = ZELT::basename_nosuffix (path);
	m['f'] = path;
	m['d'] = dir;
	m['b'] = base;
	m['n'] = _session.name ();
	m['N'] = timespan_name;

	auto text = [] (char const* key) { return metadata_value (key); };
	// A numeric field holding 0 counts as unset, so the command gets empty text and not a year or
	// track number of 0.
	auto number = [] (char const* key) {
		const std::string v = metadata_value (key);
		return v == "0" ? std::string () : v;
	};
	m['a'] = text ("artist");
	m['c'] = text ("copyright");
	m['l'] = text ("lyricist");
	m['o'] = text ("conductor");
	m['t'] = text ("title");
	m['z'] = text ("organization");
	m['A'] = text ("album");
	m['C'] = text ("comment");
	m['E'] = text ("engineer");
	m['G'] = text ("genre");
	m['L'] = number ("total_tracks");
	m['M'] = text ("mixer");
	m['O'] = text ("composer");
	m['P'] = text ("producer");
	m['S'] = text ("disc_subtitle");
	m['T'] = number ("track_number");
	m['Y'] = number ("year");
	m['Z'] = text ("country");
	return m;
}

// The first word of the expanded template is the program, the others its arguments. The child is
// polled about every 10 ms, so that an abort is noticed while it runs. Gives 0 on success or for a
// template without words, and -1 with the status error set when the command cannot start or ends
// with a non-zero status.
int
ExportHandler::run_post_export_command (ExportFormatSpecPtr fmt, std::string const& path, std::string const& timespan_name)
{
	std::vector<std::string> args = post_export_arguments (fmt->command (), post_export_codes (path, timespan_name));
	if (args.empty ()) {
		return 0;
	}
	_status->active_job = ExportStatus::Command;
	const std::string program = args.front ();
	args.erase (args.begin ());

	ZELT::SystemExec cmd (program, args);
	std::string output;
	// Guards output, which the handler may fill from another thread than this one.
	std::mutex out_lock;
	ZELT::ScopedConnection out_conn;
	cmd.ReadStdout.connect_same_thread (out_conn, [&] (std::string s, size_t) {
		std::lock_guard<std::mutex> lm (out_lock);
		// The size is tested before adding, so the text can pass 2048 bytes by part of the last
		// piece; later pieces are dropped.
		if (output.size () < 2048) {
			output += s;
		}
	});
	if (cmd.start (ZELT::SystemExec::MergeWithStdin)) {
		const std::string e = string_compose ("the post-export command \"%1\" could not be run", program);
		ZELT::error << e << ZELT::endmsg;
		_status->set_error (e);
		return -1;
	}
	// The command is sent nothing; with its input closed, a program that reads it meets the end of
	// the input and does not wait.
	cmd.close_stdin ();
	int st;
	for (;;) {
		st = cmd.wait (WNOHANG);
		// With WNOHANG a negative result is taken as "still running", and the loop goes round
		// again.
		if (st >= 0) {
			break;
		}
		if (_status->aborted ()) {
			cmd.terminate ();
			// This wait has no WNOHANG: it stays until the terminated child is gone. The status it
			// gives is judged below like any other.
			st = cmd.wait ();
			break;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	/* the output is complete once the reader has delivered it */
	out_conn.disconnect ();
	if (st != 0) {
		std::string tail;
		{
			std::lock_guard<std::mutex> lm (out_lock);
			tail = output;
		}
		while (!tail.empty () && (tail.back () == '\n' || tail.back () == '\r')) {
			tail.pop_back ();
		}
		const std::string e = string_compose ("the post-export command \"%1\" for %2 failed (exit status %3)%4", program, path, st, tail.empty () ? std::string () : ": " + tail);
		ZELT::error << e << ZELT::endmsg;
		_status->set_error (e);
		return -1;
	}
	return 0;
}

/* ---- upload */

namespace {

/* the address of the sharing service and the program's credentials with it
 * are settings ("ExportUpload" in the user's configuration), never built in */
struct UploadService {
	std::string url;
	std::string client_id;
	std::string client_secret;
};

// Read again for each upload, so changed settings apply from the next file on. Without a
// configuration or its node the fields stay empty, and upload() refuses an empty url.
UploadService
upload_service ()
{
	UploadService s;
	if (Config) {
		if (XMLNode* n = Config->extra_xml ("ExportUpload")) {
			n->get_property ("service-url", s.url);
			n->get_property ("client-id", s.client_id);
			n->get_property ("client-secret", s.client_secret);
		}
	}
	// upload() appends paths that begin with a slash, so every trailing one goes here to avoid a
	// double slash.
	while (!s.url.empty () && s.url.back () == '/') {
		s.url.pop_back ();
	}
	return s;
}

/* https, or plain http to this machine only (a local test service) */
bool
acceptable_service (std::string const& url)
{
	// The scheme alone is 8 characters long; without anything after it the address is refused.
	if (url.compare (0, 8, "https://") == 0) {
		return url.size () > 8;
	}
	if (url.compare (0, 7, "http://") != 0) {
		return false;
	}
	std::string host = url.substr (7);
	host = host.substr (0, host.find ('/'));
	// An IPv6 address in brackets has colons of its own, so it is dealt with before the cut at ':'
	// that takes off a port.
	if (!host.empty () && host[0] == '[') {
		return host.compare (0, 5, "[::1]") == 0 && (host.size () == 5 || host[5] == ':');
	}
	host = host.substr (0, host.find (':'));
	return host == "127.0.0.1" || host == "localhost";
}

// Write callback for curl; u is the string set as CURLOPT_WRITEDATA. Returning less than it was
// handed makes curl end the transfer with an error, which bounds the answer. The limit is tested
// before appending, so the string can pass 1 MiB by one piece.
size_t
collect (char* p, size_t size, size_t n, void* u)
{
	std::string* s = static_cast<std::string*> (u);
	if (s->size () > (1 << 20)) {
		return 0;
	}
	s->append (p, size * n);
	return size * n;
}

/* the text of a "key": "value" pair of a JSON answer */
std::string
json_string (std::string const& body, std::string const& key)
{
	// A text search and not a parser: the quotes are part of what is looked for, so a key that is
	// only the tail of a longer name does not match.
	const std::string k = "\"" + key + "\"";
	size_t p = body.find (k);
	if (p == std::string::npos) {
		return std::string ();
	}
	p = body.find (':', p + k.size ());
	if (p == std::string::npos) {
		return std::string ();
	}
	p = body.find ('"', p);
	if (p == std::string::npos) {
		return std::string ();
	}
	std::string v;
	for (size_t i = p + 1; i < body.size (); ++i) {
		if (body[i] == '\\' && i + 1 < body.size ()) {
			// The backslash is dropped and the next character taken as it is: \/ becomes / and \"
			// does not end the value.
			v += body[++i];
		} else if (body[i] == '"') {
			return v;
		} else {
			v += body[i];
		}
	}
	// The closing quote never came; a value cut short is given as none at all.
	return std::string ();
}

// Lives on upload()'s stack for the length of the transfer, with the handler borrowed. cancelled
// tells a stop asked for here from a network failure, as curl reports both as an error.
struct ProgressContext {
	ExportHandler* handler;
	std::shared_ptr<ExportStatus> status;
	std::string title;
	bool cancelled;
};

// Called by curl from within easy_perform, so in the thread that uploads; a non-zero return makes
// curl abort the transfer. While the total is still 0 the signal is not emitted, but an abort is
// noticed all the same. An empty result from the signal means go on.
int
upload_progress (void* u, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
	ProgressContext* c = static_cast<ProgressContext*> (u);
	if (c->status->aborted ()) {
		c->cancelled = true;
		return 1;
	}
	if (ultotal > 0) {
		std::optional<int> r = c->handler->SoundcloudProgress ((double) ultotal, (double) ulnow, c->title);
		if (r && *r < 0) {
			c->cancelled = true;
			return 1;
		}
	}
	return 0;
}

} /* namespace */

std::list<std::string>
ExportHandler::uploaded_urls () const
{
	// The export thread may be appending, so the list is copied under the lock. The cast is needed
	// because the method is const and the mutex is not mutable.
	std::lock_guard<std::mutex> lm (const_cast<std::mutex&> (_lock));
	return _uploaded;
}

// Two requests: the first trades the account for a token, the second posts the file with that
// token. The settings are checked before anything is sent. Gives 0 when uploaded, 1 when cancelled
// and -1 on failure with the status error set; post_process() relies on the difference between 1
// and -1.
int
ExportHandler::upload (std::string const& path, std::string const& title)
{
	_status->active_job = ExportStatus::Uploading;
	const UploadService svc = upload_service ();
	auto fail = [this] (std::string const& e) {
		/* never with the password: it is not part of any message */
		ZELT::error << e << ZELT::endmsg;
		_status->set_error (e);
		return -1;
	};
	if (svc.url.empty ()) {
		return fail ("no upload service is configured");
	}
	if (!acceptable_service (svc.url)) {
		return fail ("the upload service must be reached through https");
	}
	if (soundcloud_username.empty () || soundcloud_password.empty ()) {
		return fail ("the upload needs the account's e-mail address and password");
	}

	/* 1: the account's credentials for a token, in the body of a POST */
	std::string token;
	{
		ZELT::CCurl c;
		c.set_timeouts (10, 60);
		CURL* h = c.curl ();
		if (!h) {
			return fail (ZELT::Curl::available () ? std::string ("the upload could not be started") : ZELT::Curl::load_error ());
		}
		std::string fields = "grant_type=password&scope=non-expiring";
		// Values are escaped because a bare & or = in one of them would break the form into wrong
		// fields.
		fields += "&client_id=" + ZELT::CCurl::escape (svc.client_id);
		fields += "&client_secret=" + ZELT::CCurl::escape (svc.client_secret);
		fields += "&username=" + ZELT::CCurl::escape (soundcloud_username);
		fields += "&password=" + ZELT::CCurl::escape (soundcloud_password);
		std::string body;
		const std::string url = svc.url + "/oauth2/token";
		ZELT::Curl::easy_setopt (h, CURLOPT_URL, url.c_str ());
		// curl makes its own copy with this option, which is why the string can be overwritten
		// below while the handle still exists.
		ZELT::Curl::easy_setopt (h, CURLOPT_COPYPOSTFIELDS, fields.c_str ());
		ZELT::Curl::easy_setopt (h, CURLOPT_WRITEFUNCTION, collect);
		ZELT::Curl::easy_setopt (h, CURLOPT_WRITEDATA, &body);
		const CURLcode r = ZELT::Curl::easy_perform (h);
		/* the copy of the form with the password goes with the handle */
		std::fill (fields.begin (), fields.end (), '\0');
		long code = 0;
		ZELT::Curl::easy_getinfo (h, CURLINFO_RESPONSE_CODE, &code);
		if (r != CURLE_OK) {
			return fail (string_compose ("the upload service could not be reached: %1", ZELT::Curl::easy_strerror (r)));
		}
		token = json_string (body, "access_token");
		// An answer with status 200 but no token counts as a refusal too.
		if (code != 200 || token.empty ()) {
			return fail (string_compose ("the upload service refused the account (status %1)", code));
		}
	}

	/* 2: the file, with the token in a header */
	ZELT::CCurl c;
	c.set_timeouts (10, 0);
	CURL* h = c.curl ();
	if (!h) {
		return fail (ZELT::Curl::available () ? std::string ("the upload could not be started") : ZELT::Curl::load_error ());
	}
	// The form has to be freed by hand, so a return added between here and the mime_free below
	// must free it first.
	curl_mime* mime = ZELT::Curl::mime_init (h);
	auto field = [mime] (char const* name, std::string const& value) {
		curl_mimepart* p = ZELT::Curl::mime_addpart (mime);
		ZELT::Curl::mime_name (p, name);
		ZELT::Curl::mime_data (p, value.c_str (), CURL_ZERO_TERMINATED);
	};
	field ("track[title]", title);
	field ("track[sharing]", soundcloud_make_public ? "public" : "private");
	field ("track[downloadable]", soundcloud_downloadable ? "true" : "false");
	curl_mimepart* file = ZELT::Curl::mime_addpart (mime);
	ZELT::Curl::mime_name (file, "track[asset_data]");
	if (ZELT::Curl::mime_filedata (file, path.c_str ()) != CURLE_OK) {
		ZELT::Curl::mime_free (mime);
		return fail (string_compose ("cannot read %1 for the upload", path));
	}
	const std::string auth = "Authorization: OAuth " + token;
	// curl keeps the pointer and does not copy the list, so it has to outlive easy_perform; the
	// same goes for body and ctx.
	struct curl_slist* headers = ZELT::Curl::slist_append (0, auth.c_str ());
	std::string body;
	ProgressContext ctx { this, _status, title, false };
	const std::string url = svc.url + "/tracks";
	ZELT::Curl::easy_setopt (h, CURLOPT_URL, url.c_str ());
	ZELT::Curl::easy_setopt (h, CURLOPT_MIMEPOST, mime);
	ZELT::Curl::easy_setopt (h, CURLOPT_HTTPHEADER, headers);
	ZELT::Curl::easy_setopt (h, CURLOPT_WRITEFUNCTION, collect);
	ZELT::Curl::easy_setopt (h, CURLOPT_WRITEDATA, &body);
	// curl calls the progress function only when NOPROGRESS is 0; without this line neither
	// progress nor an abort would get through.
	ZELT::Curl::easy_setopt (h, CURLOPT_NOPROGRESS, 0L);
	ZELT::Curl::easy_setopt (h, CURLOPT_XFERINFOFUNCTION, upload_progress);
	ZELT::Curl::easy_setopt (h, CURLOPT_XFERINFODATA, &ctx);
	const CURLcode r = ZELT::Curl::easy_perform (h);
	long code = 0;
	ZELT::Curl::easy_getinfo (h, CURLINFO_RESPONSE_CODE, &code);
	// The handle lives until the method returns, so it is made to let go of the list and the form
	// before each is freed.
	ZELT::Curl::easy_setopt (h, CURLOPT_HTTPHEADER, (void*) 0);
	ZELT::Curl::slist_free_all (headers);
	ZELT::Curl::easy_setopt (h, CURLOPT_MIMEPOST, (void*) 0);
	ZELT::Curl::mime_free (mime);
	// Tested before r: a cancelled transfer also leaves an error in r and would otherwise be
	// reported as a failure.
	if (ctx.cancelled) {
		ZELT::warning << string_compose ("the upload of %1 was cancelled", path) << ZELT::endmsg;
		return 1;
	}
	if (r != CURLE_OK) {
		return fail (string_compose ("the upload of %1 failed: %2", path, ZELT::Curl::easy_strerror (r)));
	}
	// Any 2xx status will do, 201 for a created track as well as 200.
	if (code < 200 || code >= 300) {
		return fail (string_compose ("the upload service refused %1 (status %2)", path, code));
	}
	const std::string page = json_string (body, "permalink_url");
	{
		// Held for the list alone, and released before the logging and the opening of the page.
		std::lock_guard<std::mutex> lm (_lock);
		_uploaded.push_back (page);
	}
	ZELT::info << string_compose ("uploaded %1%2", path, page.empty () ? std::string () : " to " + page) << ZELT::endmsg;
	if (soundcloud_open_page && !page.empty () && acceptable_service (page)) {
		ZELT::open_uri (page);
	}
	return 0;
}

// Gives 0 when all went well, 1 when the upload was cancelled and -1 when a step failed. The title
// sent is the file's name without its folder: "/x/a.wav" goes up as "a.wav".
int
ExportHandler::post_process (ExportFormatSpecPtr fmt, std::string const& path, std::string const& timespan_name)
{
	int r = 0;
	if (fmt->soundcloud_upload ()) {
		const size_t slash = path.find_last_of ('/');
		const int u = upload (path, slash == std::string::npos ? path : path.substr (slash + 1));
		if (u > 0) {
			/* cancelled: the export stops */
			_status->abort ();
			return 1;
		}
		if (u < 0) {
			// Noted and not returned at once: whether the command still has its turn is decided by
			// aborted() below.
			r = -1;
		}
	}
	if (!fmt->command ().empty () && !_status->aborted ()) {
		if (run_post_export_command (fmt, path, timespan_name)) {
			r = -1;
		}
	}
	return r;
}
