#pragma once

/* The client of the online sound library (its version-2 web API, answers in
 * XML): text searches, similar sounds, one sound's record with its tags,
 * the OAuth2 login with a code the user pastes, and downloads into the
 * working folder (the GUI option "freesound-dir") on a worker thread.
 *
 * The service's address, client id and key, and the host of the licence
 * addresses its answers carry, are settings (the engine configuration's
 * "OnlineSoundLibrary" node). The key and the access token
 * go only to that address, in request headers or the token exchange's form,
 * never in an address, never to a host an answer names, never into a log. */

#include <atomic>
#include <functional>
#include <string>

#include <sigc++/trackable.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/progressbar.h>

#include "zelt/ccurl.h"
#include "zelt/signals.h"

// Made on the stack by the browser for a search or a record, or with new for
// a download: a download under way runs in a thread of its own, and the
// client deletes itself in the GUI thread when the download is finished.
class Razarore : public ZELT::ScopedConnectionList, public sigc::trackable
{
public:
	enum sortMethod {
		sort_none = 0,
		sort_duration_desc,
		sort_duration_asc,
		sort_created_desc,
		sort_created_asc,
		sort_downloads_desc,
		sort_downloads_asc,
		sort_rating_desc,
		sort_rating_asc
	};

	// Where the service is and how this program is known to it; read from
	// the engine configuration.
	struct Settings {
		std::string base_url;  /* no trailing slash */
		std::string client_id;
		std::string api_key;   /* the client secret */
		std::string licence_host; /* the Creative Commons site's host, as licence addresses name it */
	};
	static Settings settings ();
	static void set_settings (Settings const&);

	// `access_token` may be empty: a download then logs in first.
	explicit Razarore (std::string const& access_token);
	// Takes the progress row out of the page it sits in.
	~Razarore () override;

	// The answer's XML, up to 100 sounds a page (pages from 1), or "" when the
	// request failed; `filter` is passed on to the service as it is.
	std::string searchText (std::string const& query, int page, std::string const& filter, sortMethod);
	std::string searchSimilar (std::string const& id);
	/* a usable copy of the sound is in the working folder already; file_path () names it */
	// A file there that is not a readable sound file is renamed to ".bad".
	bool checkAudioFile (std::string const& filename, std::string const& id);
	/* Starts the download of `url` (the sound's "download" address, which
	 * must be on the service's own host) on a worker thread; logs in first
	 * when there is no token. True when it runs: the object then deletes
	 * itself after telling `done` (in the GUI thread) the sound's id and
	 * path (empty when nothing was kept). While it runs, a row with its
	 * progress and a "Cancel" button sits in `page` below what it held. */
	bool fetchAudioFile (std::string const& filename, std::string const& id, std::string const& url, std::string& token,
	                     std::function<void (std::string const&, std::string const&)> done, Gtk::Box* page = nullptr);
	/* stops the download at its next progress report and hides its row */
	void cancelDownload ();

	/* the download's row: its progress bar (the file's name) and "Cancel" */
	Gtk::HBox& progress_row () { return _progress_row; }
	Gtk::ProgressBar& download_bar () { return _download_bar; }
	Gtk::Button& cancel_button () { return _cancel_button; }

	bool get_oauth_token ();
	std::string auth_code_to_oauth_token (std::string const& code);

	std::string const& file_path () const { return _file_path; }
	std::string const& access_token () const { return _access_token; }

	static std::string sortMethodString (sortMethod);
	/* a sound id as the service gives it: digits only */
	static bool valid_id (std::string const&);
	/* whether an address is on the configured service (scheme, host and port) */
	static bool on_service (std::string const& url);

	/* tests: what opens the login page, and what asks for the code */
	static std::function<bool (std::string const&)> uri_opener;
	static std::function<bool (std::string&)> code_prompt;
	/* the state sent with the last login (tests) */
	std::string const& oauth_state () const { return _state; }

	ZELT::Signal<void (double, double)> ProgressChanged;
	ZELT::Signal<void ()> DownloadFinished;

private:
	// A GET of `path` on the configured service with the key in a header and no
	// redirects; the body of a 200 answer, otherwise "" (and the status in
	// `status` when given). Refuses a base address that is neither https nor on
	// this machine.
	std::string doRequest (std::string const& path, std::string const& params, long* status = nullptr);
	// Reads one sound's record and stores its tags in the tag library for the
	// file it was downloaded to; that path, or "" on any failure.
	std::string getSoundResourceFile (std::string const& id);
	// Makes the working folder if it is missing; false when none is set.
	bool ensureWorkingDir ();
	// The id and the legalised file name inside the working folder, or "" when
	// the result would leave it.
	std::string target_path (std::string const& id, std::string const& filename) const;
	void report_login_error (std::string const&);
	// The worker thread: downloads into a ".part" file and renames it only when
	// it is a readable sound file, then fetches the sound's tags.
	void threadFunc ();
	static void* thread_entry (void*);
	void updateProgress (double received, double expected);
	// Aborts the transfer once `cancelDownload` was called.
	static int progress_callback (void*, long long, long long, long long, long long);

	ZELT::CCurl curl_handle;
	std::string _file_path;
	std::string _sound_id;
	std::string _url;
	std::string _work_dir;
	std::string _access_token;
	std::string _state;
	// set in the GUI thread, read by the worker's progress callback
	std::atomic<bool> cancel_requested;
	std::function<void (std::string const&, std::string const&)> _done;
	Gtk::HBox _progress_row;
	Gtk::ProgressBar _download_bar;
	Gtk::Button _cancel_button;
};
