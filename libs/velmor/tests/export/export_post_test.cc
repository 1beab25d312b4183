/*
 * Checks what follows the writing of an export: a command run on the file, an upload, and encoding
 * through an outside program. Shell scripts written into the test directory stand for the
 * programs, and a loopback HTTP server with its own thread answers uploads and keeps the requests.
 * A test sets up a profile, and for uploads the service address and account, then starts a short
 * export and waits for the handler to finish. Only then does it compare the export status and the
 * handler's results with what the script or server received.
 */
#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "zelt/xml.h"

#include "velmor/export/export_formats.h"
#include "velmor/export/export_handler.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_metadata.h"

#include "media_fixture.h"

using namespace VELMOR;
typedef ExportFormatBase EFB;

namespace {


void
write_script (std::string const& path, std::string const& body)
{
	// The stream is closed before the script is made executable and run, so its whole text is on
	// disk. A system may also refuse to run a file that is still open for writing.
	std::ofstream f (path);
	f << "#!/bin/sh\n" << body;
	f.close ();
	chmod (path.c_str (), 0755);
}

void
set_metadata (std::string const& key, std::string const& value)
{
	SessionMetadata::Metadata ()->set_value (key, value);
}


/* A small HTTP service on the loopback interface: answers a token request
 * and a file upload the way the sharing service does, and keeps what it got. */
class UploadServer
{
public:
	// RefuseAccount answers the token request with 401. RefuseFile hands out a token and then
	// answers the upload itself with 500, so the two fail at different steps.
	enum Mode { Accept, RefuseAccount, RefuseFile };

	UploadServer (Mode m)
		: _mode (m)
		, _stop (false)
	{
		_fd = socket (AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt (_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
		sockaddr_in a;
		memset (&a, 0, sizeof (a));
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
		// Port 0 lets the system choose a free port, and getsockname then reports which one it
		// was. url () depends on that number, so no fixed port has to be free.
		a.sin_port = 0;
		bind (_fd, (sockaddr*) &a, sizeof (a));
		listen (_fd, 4);
		socklen_t len = sizeof (a);
		getsockname (_fd, (sockaddr*) &a, &len);
		_port = ntohs (a.sin_port);
		// The thread starts last, when the socket listens, the port is known and every member is
		// constructed, including the lock and the list declared after it.
		_thread = std::thread ([this] { serve (); });
	}

	~UploadServer ()
	{
		// The order matters: the flag ends the loop, join waits for a request in progress, and
		// only then is the socket closed, since the thread uses it until it ends.
		_stop = true;
		_thread.join ();
		close (_fd);
	}

	std::string url () const { return "http://127.0.0.1:" + std::to_string (_port); }

	struct Request {
		std::string line;
		std::string headers;
		std::string body;
		// Stays false when the connection ends or stalls before Content-Length bytes have come.
		// The test of a cancelled upload relies on this.
		bool complete = false;
	};

	std::vector<Request> requests ()
	{
		// Returns a copy made under the lock, because the server thread may still be adding
		// requests.
		std::lock_guard<std::mutex> lm (_lock);
		return _requests;
	}

private:
	void serve ()
	{
		while (!_stop) {
			pollfd p { _fd, POLLIN, 0 };
			// Waiting at most 50 ms lets the loop look at _stop regularly. A bare accept could
			// block for good and the destructor's join with it.
			if (poll (&p, 1, 50) <= 0) {
				continue;
			}
			int c = accept (_fd, 0, 0);
			if (c >= 0) {
				handle (c);
				close (c);
			}
		}
	}

	/* false when the peer went away or was too slow */
	bool read_some (int c, std::string& buf)
	{
		pollfd p { c, POLLIN, 0 };
		// Three seconds without data count as a lost peer, so a stalled client cannot hold up the
		// server's end forever. In the read below, 0 means the peer has closed the connection.
		if (poll (&p, 1, 3000) <= 0) {
			return false;
		}
		char tmp[65536];
		const ssize_t n = recv (c, tmp, sizeof (tmp), 0);
		if (n <= 0) {
			return false;
		}
		buf.append (tmp, (size_t) n);
		return true;
	}

	void handle (int c)
	{
		std::string buf;
		size_t end;
		// The headers can arrive in several pieces, so reading goes on until the blank line that
		// ends them. A peer that leaves earlier is not recorded.
		while ((end = buf.find ("\r\n\r\n")) == std::string::npos) {
			if (!read_some (c, buf)) {
				return;
			}
		}
		Request r;
		r.line = buf.substr (0, buf.find ("\r\n"));
		r.headers = buf.substr (0, end);
		// The last read may have brought the start of the body along; those bytes, after the four
		// of the blank line, have to be kept.
		std::string body = buf.substr (end + 4);
		size_t want = 0;
		const size_t cl = r.headers.find ("Content-Length: ");
		if (cl != std::string::npos) {
			// "Content-Length: " has 16 characters, so the number starts at cl + 16, and stoul
			// stops at the line's end. Without the header, want stays 0 and no more is read.
			want = (size_t) std::stoul (r.headers.substr (cl + 16));
		}
		// A client that sends this header holds its body back until it gets the interim answer or
		// loses patience, so the answer must go out before the body is read. MSG_NOSIGNAL turns a
		// vanished peer into an error instead of a signal that ends the program.
		if (r.headers.find ("Expect: 100-continue") != std::string::npos) {
			const char cont[] = "HTTP/1.1 100 Continue\r\n\r\n";
			send (c, cont, sizeof (cont) - 1, MSG_NOSIGNAL);
		}
		bool complete = true;
		while (body.size () < want) {
			if (!read_some (c, body)) {
				complete = false;
				break;
			}
		}
		r.body = body;
		r.complete = complete;
		{
			std::lock_guard<std::mutex> lm (_lock);
			// The request is stored before the answer is sent, so a client that has its answer can
			// count on it being in the list. Incomplete requests are stored too, but get no
			// answer.
			_requests.push_back (r);
		}
		if (!complete) {
			return;
		}
		std::string status = "200 OK";
		std::string answer;
		if (r.line.find ("/oauth2/token") != std::string::npos) {
			if (_mode == RefuseAccount) {
				status = "401 Unauthorized";
				answer = "{\"error\": \"invalid_grant\"}";
			} else {
				answer = "{\"access_token\": \"tok-123\", \"scope\": \"non-expiring\"}";
			}
		} else if (r.line.find ("/tracks") != std::string::npos) {
			if (_mode == RefuseFile) {
				status = "500 Internal Server Error";
				answer = "{}";
			} else {
				status = "201 Created";
				answer = "{\"id\": 7, \"permalink_url\": \"https://example.invalid/u/mix\"}";
			}
		} else {
			status = "404 Not Found";
		}
		// Each connection carries one request, as serve () closes it afterwards; "Connection:
		// close" tells the client so. The length is that of the answer alone, 0 for an unknown
		// path.
		const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string (answer.size ()) + "\r\nConnection: close\r\n\r\n" + answer;
		send (c, reply.data (), reply.size (), MSG_NOSIGNAL);
	}

	Mode _mode;
	int _fd;
	int _port;
	// Written by the destructor and read by the server thread, hence atomic. _lock guards
	// _requests, while the mode, socket and port are set before the thread starts.
	std::atomic<bool> _stop;
	std::thread _thread;
	std::mutex _lock;
	std::vector<Request> _requests;
};

class ExportPostTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	void TearDown () override
	{
		// The address is stored in Config and not in the test's session, so it is cleared before
		// the next test.
		set_service ("");
		MediaEngineTest::TearDown ();
	}

	void set_service (std::string const& url)
	{
		Config->extra_xml ("ExportUpload", true)->set_property ("service-url", url);
	}

	/* the handler, with an account for the service at `url` */
	ExportHandler& upload_to (std::string const& url, std::string const& password)
	{
		// The account is set on the session's own handler, the one that start_export and finish
		// use as well.
		set_service (url);
		ExportHandler& h = _session->get_export_handler ();
		h.soundcloud_username = "me@example.invalid";
		h.soundcloud_password = password;
		return h;
	}

	/* a format whose files are uploaded */
	ExportFormatSpecPtr uploaded_wav ()
	{
		ExportFormatSpecPtr f = wav ();
		f->set_soundcloud_upload (true);
		return f;
	}

	// The plain profile has neither upload nor command; each test adds the step it is about.
	ExportFormatSpecPtr wav ()
	{
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format_id (EFB::F_WAV);
		f->set_sample_format (EFB::SF_24);
		f->set_sample_rate (EFB::SR_Session);
		return f;
	}

	/* starts an export of half a second of the master bus */
	void start_export (ExportFormatSpecPtr fmt, std::string const& label, std::string const& span = "span")
	{
		// 24000 samples are half a second at 48 kHz. ASSERT_TRUE can only be used in a function
		// that returns nothing, and its failure ends this helper but not the calling test.
		ASSERT_TRUE (start_master_export (0, 24000, fmt, "export dir", label, span));
	}

	std::shared_ptr<ExportStatus> finish ()
	{
		EXPECT_TRUE (_session->get_export_handler ().wait_until_finished (120000));
		return _session->get_export_status ();
	}
};

} // namespace

/* The template is split into words first; the codes go into their words. */
TEST (ExportCommandTest, CodesStayInsideTheirWords)
{
	// The values hold spaces, quotes, semicolons and a command substitution, and one is empty.
	// Splitting after filling in, or passing them through a shell, would break them apart.
	const std::map<char, std::string> codes {
		{ 'f', "/tmp/a b/it's; rm -rf x.wav" }, { 'b', "it's; rm -rf x" }, { 'n', "" }, { 'N', "$(touch y) \"q\"" },
	};
	struct Case {
		const char* tmpl;
		std::vector<std::string> args;
	};
	// Quotes and a backslash keep spaces inside a word. An empty value still leaves its word, so
	// "--session=%n" gives "--session=". An unknown code such as %q, and a % with nothing after
	// it, stay as written.
	const Case cases[] = {
		{ "lame %f", { "lame", "/tmp/a b/it's; rm -rf x.wav" } },
		{ "cp %f /out/%b.wav", { "cp", "/tmp/a b/it's; rm -rf x.wav", "/out/it's; rm -rf x.wav" } },
		{ "tool --name=%N --session=%n", { "tool", "--name=$(touch y) \"q\"", "--session=" } },
		{ "'my tool' \"%b\" 'single %b' a\\ b", { "my tool", "it's; rm -rf x", "single it's; rm -rf x", "a b" } },
		{ "echo 100% %q %", { "echo", "100%", "%q", "%" } },
		{ "  spaced   out  ", { "spaced", "out" } },
		{ "", {} },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (ExportHandler::post_export_arguments (c.tmpl, codes), c.args) << c.tmpl;
	}
}

/* Each exported file runs the command once with its own values, while the
 * status says that the command runs. */
TEST_F (ExportPostTest, CommandRunsWithTheFilesValues)
{
	const std::string out = _dir + "/args.txt";
	const std::string script = _dir + "/record args";
	// The pause keeps the command running long enough for the test to notice its stage. Each
	// argument is printed on a line of its own, so the lines show how the words were split.
	write_script (script, "sleep 0.3\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
	set_metadata ("artist", "O'Neil; & Co");
	set_metadata ("track_number", "7");
	// A year of "0" counts as not set, so %Y is expected to give an empty argument.
	set_metadata ("year", "0");

	ExportFormatSpecPtr f = wav ();
	/* the program's path has a space: it is quoted like any word */
	f->set_command ("'" + script + "' %f %d %b %n %N --artist=%a %T %Y 50%");
	const std::string span = "take 1; \"x\" $(y)";
	start_export (f, "my mix", span);
	// The stage can only be seen while the command runs, so this wait comes before finish (),
	// which returns once everything is over.
	bool saw_stage = MediaTest::wait_for ([&] { return _session->get_export_status ()->active_job == ExportStatus::Command; }, 20000);
	std::shared_ptr<ExportStatus> st = finish ();
	EXPECT_TRUE (saw_stage);
	EXPECT_FALSE (st->errors ()) << st->error_message ();

	std::list<std::string> files = _session->get_export_handler ().exported_files ();
	ASSERT_EQ (files.size (), 1u);
	const std::string path = files.front ();
	const std::string dir = path.substr (0, path.find_last_of ('/'));
	std::string base = path.substr (path.find_last_of ('/') + 1);
	base = base.substr (0, base.find_last_of ('.'));
	EXPECT_EQ (ExportHandler::metadata_value ("artist"), "O'Neil; & Co");
	EXPECT_EQ (ExportHandler::metadata_value ("track_number"), "7");
	// Follows the order of the template: %f, %d, %b, %n, %N, the artist within its word, %T, %Y
	// and the literal. The empty string for %Y shows that an empty value remains an argument of
	// its own.
	const std::vector<std::string> want {
		path, dir, base, _session->name (), span, "--artist=" + ExportHandler::metadata_value ("artist"), ExportHandler::metadata_value ("track_number"), "", "50%"
	};
	EXPECT_EQ (MediaTest::lines_of (MediaTest::read_text (out)), want);
	set_metadata ("artist", "");
	set_metadata ("track_number", "0");
}

/* A command that fails or cannot run is reported with its status; the file stays. */
TEST_F (ExportPostTest, FailingCommandIsReported)
{
	const std::string script = _dir + "/fails";
	write_script (script, "echo 'disk is full' ; exit 3\n");
	struct Case {
		std::string command;
		std::string message;
	};
	// The first command runs and exits with 3, so both its status and its output belong in the
	// message. The second is split at its spaces, so the program looked for is "no" in the test
	// directory, which does not exist.
	const Case cases[] = {
		{ script + " %f", "failed (exit status 3): disk is full" },
		{ _dir + "/no such program %f", "could not be run" },
	};
	for (auto const& c : cases) {
		ExportFormatSpecPtr f = wav ();
		f->set_command (c.command);
		start_export (f, "fails");
		std::shared_ptr<ExportStatus> st = finish ();
		EXPECT_TRUE (st->errors ()) << c.command;
		EXPECT_NE (st->error_message ().find (c.message), std::string::npos) << st->error_message ();
		// The export itself succeeded, so a failed command does not take the file off the list.
		EXPECT_EQ (_session->get_export_handler ().exported_files ().size (), 1u);
	}
}

/* An upload: the account is exchanged for a token in a POST body, the file
 * goes up with the token in a header, progress is announced, and the page
 * is kept. */
TEST_F (ExportPostTest, UploadSendsTheFileWithProgress)
{
	UploadServer server (UploadServer::Accept);
	ExportHandler& h = upload_to (server.url (), "s3cret&pw");
	h.soundcloud_make_public = true;
	std::vector<std::pair<double, double>> progress;
	std::string title;
	ZELT::ScopedConnectionList cl;
	// The handler's return value steers the upload: 0 lets it go on, and the -1 in the test of
	// cancelling stops it.
	h.SoundcloudProgress.connect_same_thread (cl, [&] (double total, double sent, std::string t) {
		progress.push_back (std::make_pair (total, sent));
		title = t;
		return 0;
	});
	start_export (uploaded_wav (), "upload");
	std::shared_ptr<ExportStatus> st = finish ();
	EXPECT_FALSE (st->errors ()) << st->error_message ();
	EXPECT_FALSE (st->aborted ());

	const std::string path = h.exported_files ().front ();
	struct stat sb;
	ASSERT_EQ (stat (path.c_str (), &sb), 0);
	ASSERT_FALSE (progress.empty ());
	// The total covers the whole request body, with the form fields around the file, so it is at
	// least the file's size. The last call must report everything as sent.
	EXPECT_GE (progress.back ().first, (double) sb.st_size);
	EXPECT_EQ (progress.back ().second, progress.back ().first);
	EXPECT_EQ (title, path.substr (path.find_last_of ('/') + 1));
	EXPECT_EQ (h.uploaded_urls (), std::list<std::string> { "https://example.invalid/u/mix" });

	std::vector<UploadServer::Request> r = server.requests ();
	ASSERT_EQ (r.size (), 2u);
	EXPECT_EQ (r[0].line.find ("POST /oauth2/token "), 0u) << r[0].line;
	// In a form body a bare & would end the field, so the password's & has to arrive as %26.
	EXPECT_NE (r[0].body.find ("password=s3cret%26pw"), std::string::npos) << r[0].body;
	EXPECT_EQ (r[1].line.find ("POST /tracks "), 0u) << r[1].line;
	EXPECT_NE (r[1].headers.find ("Authorization: OAuth tok-123"), std::string::npos);
	EXPECT_NE (r[1].body.find ("public"), std::string::npos);
	EXPECT_GE (r[1].body.size (), (size_t) sb.st_size);
	for (auto const& q : r) {
		EXPECT_EQ (q.line.find ("s3cret"), std::string::npos) << "the password is never in an address";
		EXPECT_EQ (q.headers.find ("s3cret"), std::string::npos);
	}
}

/* A refused account or file, a missing or plain-http service: reported as
 * errors, without the password. */
TEST_F (ExportPostTest, UploadFailuresAreReported)
{
	struct Case {
		int mode; /* UploadServer::Mode, or -1 for no server */
		std::string url;
		std::string message;
	};
	// The server rows leave the address empty because the running server supplies it. Plain http
	// is accepted for the loopback server but not for another host, and ftp is turned down even on
	// loopback.
	const Case cases[] = {
		{ UploadServer::RefuseAccount, "", "refused the account (status 401)" },
		{ UploadServer::RefuseFile, "", "refused" },
		{ -1, "", "no upload service is configured" },
		{ -1, "http://192.0.2.1", "must be reached through https" },
		{ -1, "ftp://127.0.0.1", "must be reached through https" },
	};
	for (auto const& c : cases) {
		std::unique_ptr<UploadServer> server;
		if (c.mode >= 0) {
			server.reset (new UploadServer ((UploadServer::Mode) c.mode));
		}
		ExportHandler& h = upload_to (server ? server->url () : c.url, "s3cret");
		start_export (uploaded_wav (), "refused");
		std::shared_ptr<ExportStatus> st = finish ();
		EXPECT_TRUE (st->errors ()) << c.message;
		EXPECT_NE (st->error_message ().find (c.message), std::string::npos) << st->error_message ();
		EXPECT_EQ (st->error_message ().find ("s3cret"), std::string::npos);
		EXPECT_TRUE (h.uploaded_urls ().empty ());
	}
}

/* The progress handler can stop the upload; the export then ends as stopped. */
TEST_F (ExportPostTest, UploadCanBeCancelled)
{
	UploadServer server (UploadServer::Accept);
	ExportHandler& h = upload_to (server.url (), "s3cret");
	int calls = 0;
	ZELT::ScopedConnectionList cl;
	h.SoundcloudProgress.connect_same_thread (cl, [&] (double, double, std::string) {
		++calls;
		return -1;
	});
	ExportFormatSpecPtr f = uploaded_wav ();
	// This program does not exist, so running the command after a cancelled upload would be
	// reported as an error and caught by the errors () check below.
	f->set_command (_dir + "/never-run");
	start_export (f, "cancelled");
	std::shared_ptr<ExportStatus> st = finish ();
	// A single call shows that the upload does not go on reporting after it was told to stop.
	EXPECT_EQ (calls, 1);
	EXPECT_TRUE (st->aborted ());
	EXPECT_FALSE (st->errors ()) << st->error_message ();
	EXPECT_TRUE (h.uploaded_urls ().empty ());
	/* the service never got the whole file */
	std::vector<UploadServer::Request> r = server.requests ();
	for (auto const& q : r) {
		EXPECT_FALSE (q.complete && q.line.find ("POST /tracks ") == 0) << "the whole file reached the service";
	}
}

/* MP3 through an ffmpeg program of the PATH: it is offered only when there is
 * one, gets its settings as separate arguments and the samples on its input;
 * a failing encoder is an error. The program here stands in for ffmpeg. */
TEST_F (ExportPostTest, FfmpegEncoderGetsArgumentsAndSamples)
{
	const std::string bin = _dir + "/bin dir";
	ASSERT_EQ (mkdir (bin.c_str (), 0755), 0);
	const std::string args = _dir + "/ffmpeg-args.txt";
	const char* old_path = getenv ("PATH");
	const std::string saved = old_path ? old_path : "";
	// The folder comes first, so its program is found ahead of an installed ffmpeg. The old
	// entries stay because the scripts themselves need cat.
	setenv ("PATH", (bin + ":" + saved).c_str (), 1);

	struct Case {
		std::string body;
		bool ok;
	};
	// The first script records its arguments, walks them so that "last" ends up as the output
	// path, and copies its input there unchanged. The second reads all input before failing, so
	// the exit status is the error and not a broken pipe.
	const Case cases[] = {
		{ "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + "'\nfor last; do :; done\ncat > \"$last\"\n", true },
		{ "cat > /dev/null\nexit 1\n", false },
	};
	for (auto const& c : cases) {
		write_script (bin + "/ffmpeg", c.body);
		ASSERT_EQ (ExportFormatFFMPEG::ffmpeg_path (), bin + "/ffmpeg");
		ExportFormatSpecPtr f = _session->get_export_handler ().element_factory ().add_format ();
		f->set_format (ExportFormatPtr (new ExportFormatFFMPEG ()));
		f->set_sample_rate (EFB::SR_Session);
		ASSERT_TRUE (f->is_complete ());
		EXPECT_EQ (f->extension (), "mp3");
		start_export (f, "it's mp3");
		std::shared_ptr<ExportStatus> st = finish ();
		if (!c.ok) {
			EXPECT_TRUE (st->errors ());
			EXPECT_NE (st->error_message ().find ("exit status 1"), std::string::npos) << st->error_message ();
			EXPECT_TRUE (_session->get_export_handler ().exported_files ().empty ());
			continue;
		}
		EXPECT_FALSE (st->errors ()) << st->error_message ();
		std::list<std::string> files = _session->get_export_handler ().exported_files ();
		ASSERT_EQ (files.size (), 1u);
		struct stat sb;
		ASSERT_EQ (stat (files.front ().c_str (), &sb), 0);
		/* half a second, two channels of 32-bit floats */
		EXPECT_EQ (sb.st_size, 24000 * 2 * 4);
		const std::vector<std::string> a = MediaTest::lines_of (MediaTest::read_text (args));
		ASSERT_FALSE (a.empty ());
		/* ffmpeg writes beside the file, told the format, and its file takes the name once whole */
		ASSERT_GE (a.size (), 3u);
		EXPECT_EQ (a[a.size () - 3], "-f");
		EXPECT_EQ (a[a.size () - 2], "mp3");
		// The output path must begin with the final name and go on after it. As ffmpeg otherwise
		// picks the format from a name's ending, the "-f mp3" before it is needed.
		EXPECT_EQ (a.back ().compare (0, files.front ().size (), files.front ()), 0) << a.back ();
		EXPECT_NE (a.back (), files.front ());
		EXPECT_NE (stat (a.back ().c_str (), &sb), 0) << "the file ffmpeg wrote is still there under its own name";
		// Gives the argument that follows an option, or an empty string when the option is missing
		// or comes last, so a missing option fails the comparison instead of reading past the end.
		auto after = [&] (std::string const& k) {
			auto i = std::find (a.begin (), a.end (), k);
			return i == a.end () || i + 1 == a.end () ? std::string () : *(i + 1);
		};
		EXPECT_EQ (after ("-ar"), "48000");
		EXPECT_EQ (after ("-ac"), "2");
		EXPECT_EQ (after ("-i"), "pipe:0");
	}
	setenv ("PATH", saved.c_str (), 1);
}
