/* The HTTP fetcher against a small local server. */

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <chrono>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "network/http_get.h"
#include "zelt/curl_library.h"

#include "../common/test_support.h"

namespace {

/* Answers "/ok" (200, "hello"), "/empty" (200, no body), "/zero" (200, "ab\0cd"),
 * "/missing" (404), "/gone" (410 with a page of 1 MiB), "/big" (200, 20 MiB),
 * "/slow" (headers, then nothing), "/hop/N" (a redirect to "/hop/N-1", and
 * "/hop/0" to "/ok") and "/loop/N" (a redirect to "/loop/N+1", for ever). */
class Server
{
public:
	Server ()
	{
		fd = socket (AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
		port = test_support::bind_loopback (fd);
		listen (fd, 8);
		thread = std::thread ([this] { serve (); });
	}
	~Server ()
	{
		stop = true;
		shutdown (fd, SHUT_RDWR);
		close (fd);
		thread.join ();
	}
	std::string url (std::string const& path) const { return "http://127.0.0.1:" + std::to_string (port) + path; }
	/* the requests answered so far */
	std::atomic<int> requests { 0 };

private:
	int fd;
	int port;
	std::atomic<bool> stop { false };
	std::thread thread;

	static void send_all (int c, std::string const& s)
	{
		size_t off = 0;
		while (off < s.size ()) {
			ssize_t n = ::send (c, s.data () + off, s.size () - off, MSG_NOSIGNAL);
			if (n <= 0) {
				return;
			}
			off += n;
		}
	}

	void serve ()
	{
		while (!stop) {
			int c = accept (fd, nullptr, nullptr);
			if (c < 0) {
				return;
			}
			char buf[2048];
			ssize_t n = recv (c, buf, sizeof (buf) - 1, 0);
			std::string req (buf, n > 0 ? n : 0);
			std::string path = req.substr (4, req.find (' ', 4) - 4);
			++requests;
			if (path.compare (0, 5, "/hop/") == 0) {
				const int n = std::atoi (path.c_str () + 5);
				const std::string to = n > 0 ? "/hop/" + std::to_string (n - 1) : std::string ("/ok");
				send_all (c, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
			} else if (path.compare (0, 6, "/loop/") == 0) {
				const int n = std::atoi (path.c_str () + 6);
				send_all (c, "HTTP/1.1 302 Found\r\nLocation: /loop/" + std::to_string (n + 1) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
			} else if (path == "/ok") {
				send_all (c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Test: value \r\nConnection: close\r\n\r\nhello");
			} else if (path == "/empty") {
				send_all (c, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
			} else if (path == "/zero") {
				static const char zero[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nab\0cd";
				send_all (c, std::string (zero, sizeof (zero) - 1));
			} else if (path == "/gone") {
				send_all (c, "HTTP/1.1 410 Gone\r\nContent-Length: 1048576\r\nConnection: close\r\n\r\n");
				send_all (c, std::string (1024 * 1024, 'g'));
			} else if (path == "/big") {
				send_all (c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
				std::string chunk (1024 * 1024, 'x');
				for (int i = 0; i < 20 && !stop; ++i) {
					send_all (c, chunk);
				}
			} else if (path == "/slow") {
				send_all (c, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
				for (int i = 0; i < 50 && !stop; ++i) {
					usleep (100000);
				}
			} else {
				send_all (c, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
			}
			close (c);
		}
	}
};

} // namespace

TEST (HttpGet, StatusBodiesAndErrors)
{
	Server server;

	VelmorCurl::HttpGet h (false);
	char* body = h.get (server.url ("/ok").c_str (), false);
	ASSERT_NE (nullptr, body);
	EXPECT_STREQ ("hello", body);
	EXPECT_EQ (200, h.status ());
	EXPECT_EQ (0, h.result ());
	EXPECT_EQ ("value", h.headers ().at ("X-Test"));

	EXPECT_EQ (nullptr, h.get (server.url ("/empty").c_str (), false));
	EXPECT_EQ ("No Error", h.error ());

	EXPECT_EQ (nullptr, h.get (server.url ("/missing").c_str (), false));
	EXPECT_EQ (404, h.status ());
	EXPECT_EQ ("HTTP request status: 404", h.error ());

	/* only http and https, and case matters */
	EXPECT_EQ (nullptr, h.get ("HTTP://127.0.0.1/ok", false));
	EXPECT_EQ (-1, h.status ());
	EXPECT_EQ (nullptr, h.get ("file:///etc/passwd", false));
	EXPECT_EQ (nullptr, h.get ((const char*) nullptr, false));

	/* with logging on, the refusals say so on the error channel (and only then) */
	{
		test_support::Messages m;
		EXPECT_EQ (nullptr, h.get ((const char*) nullptr, true));
		EXPECT_EQ (nullptr, h.get ("HTTP://127.0.0.1/ok", true));
		EXPECT_EQ (nullptr, h.get ((const char*) nullptr, false));
		EXPECT_EQ (nullptr, h.get (server.url ("/missing").c_str (), true));
		EXPECT_EQ (std::vector<std::string> ({ "HttpGet::get() not initialized (or NULL url)", "HttpGet::get() not a http[s] URL",
		                                       "HTTP request status: 404" }),
		           m.error);
	}

	/* the text form cuts at the first 0 byte and gives "" for every failure */
	EXPECT_EQ ("ab", VelmorCurl::http_get (server.url ("/zero"), false));
	EXPECT_EQ ("", VelmorCurl::http_get (server.url ("/missing"), false));

	int status = 0;
	char* owned = VelmorCurl::http_get (server.url ("/ok").c_str (), &status, false);
	EXPECT_EQ (200, status);
	ASSERT_NE (nullptr, owned);
	EXPECT_STREQ ("hello", owned);
	free (owned);

	/* the form with the length keeps a binary body whole, and gives 0 with
	 * every failure */
	struct {
		const char* path;
		int status;
		size_t length;
		const char* body;
	} const cases[] = {
		{ "/ok", 200, 5, "hello" },
		{ "/zero", 200, 5, "ab\0cd" },
		{ "/empty", 200, 0, nullptr },
		{ "/missing", 404, 0, nullptr },
	};
	for (auto const& c : cases) {
		size_t length = 12345;
		status = 0;
		char* b = VelmorCurl::http_get (server.url (c.path).c_str (), &status, &length, false);
		EXPECT_EQ (c.status, status) << c.path;
		EXPECT_EQ (c.length, length) << c.path;
		if (c.body) {
			ASSERT_NE (nullptr, b) << c.path;
			EXPECT_EQ (0, memcmp (c.body, b, c.length)) << c.path;
		} else {
			EXPECT_EQ (nullptr, b) << c.path;
		}
		free (b);
	}
}

/* A refused request's body is handed to nobody, so nothing may keep it:
 * neither the handle that leaves the bodies to its caller nor the plain one. */
TEST (HttpGet, RefusedAnswersKeepNoMemory)
{
	Server server;
	auto in_use = [] {
		struct mallinfo2 m = mallinfo2 ();
		return m.uordblks + m.hblkhd;
	};
	int status = 0;
	/* once first: what the library keeps after its first use */
	EXPECT_EQ (nullptr, VelmorCurl::http_get (server.url ("/gone").c_str (), &status, false));
	const size_t before = in_use ();
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ (nullptr, VelmorCurl::http_get (server.url ("/gone").c_str (), &status, false));
		EXPECT_EQ (410, status);
		VelmorCurl::HttpGet keeping (true);
		EXPECT_EQ (nullptr, keeping.get (server.url ("/gone").c_str (), false));
		EXPECT_EQ (410, keeping.status ());
	}
	EXPECT_LT (in_use (), before + 4 * 1024 * 1024) << "16 refused pages of 1 MiB";
}

TEST (HttpGet, SizeLimitAndTimeouts)
{
	Server server;

	/* a body over the limit fails the request instead of filling memory */
	VelmorCurl::HttpGet h (false);
	EXPECT_EQ (nullptr, h.get (server.url ("/big").c_str (), false));
	EXPECT_NE (0, h.result ());

	VelmorCurl::HttpGet small (false);
	small.set_max_size (3);
	EXPECT_EQ (nullptr, small.get (server.url ("/ok").c_str (), false));

	/* a server that stops sending ends in the total time-out: the request
	 * is ended by it, not by the server closing the connection later (which
	 * would leave a partial body) */
	VelmorCurl::HttpGet slow (false);
	slow.set_timeouts (2, 1);
	EXPECT_EQ (nullptr, slow.get (server.url ("/slow").c_str (), false));
	EXPECT_EQ ((int64_t) CURLE_OPERATION_TIMEDOUT, slow.result ());
}

/* A caller that lets redirects follow (the news reader does) gets the end of
 * a short chain, and a server that redirects for ever ends the request after
 * a few hops, long before the time-out. */
TEST (HttpGet, RedirectsFollowedOnlyAFewTimes)
{
	Server server;
	auto following = [] (VelmorCurl::HttpGet& h) {
		h.set_timeouts (5, 60);
		ZELT::Curl::easy_setopt (h.curl (), CURLOPT_FOLLOWLOCATION, 1L);
	};

	VelmorCurl::HttpGet chain (false);
	following (chain);
	EXPECT_EQ ("hello", chain.get (server.url ("/hop/3"), false));
	EXPECT_EQ (200, chain.status ());

	VelmorCurl::HttpGet endless (false);
	following (endless);
	server.requests = 0;
	const auto t0 = std::chrono::steady_clock::now ();
	EXPECT_EQ (nullptr, endless.get (server.url ("/loop/0").c_str (), false));
	EXPECT_EQ ((int64_t) CURLE_TOO_MANY_REDIRECTS, endless.result ()) << endless.error ();
	EXPECT_FALSE (endless.error ().empty ());
	EXPECT_LE (server.requests.load (), 6);
	EXPECT_LT (std::chrono::steady_clock::now () - t0, std::chrono::seconds (20));
}

/* Without libcurl (here: a library name that is not installed, in a process of
 * its own, as libcurl is loaded once per process) a fetch fails and says why:
 * the fetcher on standard error when it is made, the request on the error
 * channel, error () with the reason; nothing crashes and nothing is connected
 * to. */
TEST (HttpGet, WithoutLibcurlAFetchFailsWithTheReason)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	setenv ("PRAXEL_CURL_LIBRARY", "libcurl-not-installed.so.4", 1);
	EXPECT_EXIT (
		{
			Server server;
			VelmorCurl::HttpGet h (false);
			test_support::Messages m;
			const bool none = h.get (server.url ("/ok").c_str (), true) == nullptr;
			for (std::string const& e : m.error) {
				std::cerr << "logged: " << e << "\n";
			}
			int status = 0;
			size_t length = 1;
			const bool none_either = VelmorCurl::http_get (server.url ("/ok").c_str (), &status, &length, false) == nullptr
			                         && length == 0 && VelmorCurl::http_get (server.url ("/ok"), false).empty ();
			std::cerr << "status " << h.status () << ": " << h.error () << "\n";
			std::exit (none && none_either ? 0 : 1);
		},
		testing::ExitedWithCode (0),
		"HttpGet::HttpGet curl_easy_init\\(\\) failed\\.\n"
		".*logged: HttpGet::get\\(\\) not initialized \\(or NULL url\\)\n"
		".*status -1: HTTP request failed: \\(-1\\) downloads and uploads need libcurl, which could not be loaded "
		"\\(libcurl-not-installed\\.so\\.4: cannot open");
	unsetenv ("PRAXEL_CURL_LIBRARY");
}
