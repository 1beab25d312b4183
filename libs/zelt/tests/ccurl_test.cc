#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "test_util.h"
#include "zelt/ccurl.h"
#include "zelt/curl_library.h"
#include "zelt/file_archive.h"
#include "zelt/pthread_utils.h"

using namespace ZELT;

namespace {

/* A small HTTP server on a free local port, answering a few fixed paths. */
class LocalServer
{
public:
	LocalServer() : _stop(false)
	{
		_fd = socket(AF_INET, SOCK_STREAM, 0);
		int one = 1;
		setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = 0;
		bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
		socklen_t len = sizeof(a);
		getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
		_port = ntohs(a.sin_port);
		listen(_fd, 16);
		_thread = std::thread([this] { serve(); });
	}
	~LocalServer()
	{
		_stop = true;
		shutdown(_fd, SHUT_RDWR);
		close(_fd);
		_thread.join();
	}
	std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
	void serve()
	{
		while (!_stop) {
			int c = accept(_fd, nullptr, nullptr);
			if (c < 0) {
				return;
			}
			std::thread([c] { answer(c); }).detach();
		}
	}
	static void answer(int c)
	{
		std::string req;
		char buf[1024];
		while (req.find("\r\n\r\n") == std::string::npos) {
			ssize_t n = read(c, buf, sizeof(buf));
			if (n <= 0) {
				close(c);
				return;
			}
			req.append(buf, static_cast<size_t>(n));
		}
		std::string path = req.substr(4, req.find(' ', 4) - 4);
		std::string body, head = "HTTP/1.1 200 OK\r\n";
		if (path == "/ok") {
			body = "hello";
		} else if (path == "/big") {
			body.assign(2 * 1024 * 1024, 'b');
		} else if (path == "/slow") {
			std::this_thread::sleep_for(std::chrono::seconds(3));
			body = "late";
		} else if (path == "/redirect") {
			head = "HTTP/1.1 302 Found\r\nLocation: /ok\r\n";
		} else {
			head = "HTTP/1.1 404 Not Found\r\n";
		}
		std::string resp = head + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
		size_t off = 0;
		while (off < resp.size()) {
			ssize_t w = send(c, resp.data() + off, resp.size() - off, MSG_NOSIGNAL);
			if (w <= 0) {
				break;
			}
			off += static_cast<size_t>(w);
		}
		close(c);
	}

	int _fd;
	int _port;
	std::atomic<bool> _stop;
	std::thread _thread;
};

} // namespace

TEST(CCurl, FetchesWithinLimits)
{
	LocalServer server;
	CCurl c;
	std::string body, err;
	EXPECT_EQ(c.get(server.url("/ok"), body, &err), 200);
	EXPECT_EQ(body, "hello");
	EXPECT_EQ(c.get(server.url("/nothing"), body), 404);

	/* redirects are not followed unless a caller asks */
	EXPECT_EQ(c.get(server.url("/redirect"), body), 302);

	/* the size limit stops a large answer */
	c.set_max_size(1000);
	std::string big;
	EXPECT_EQ(c.get(server.url("/big"), big, &err), -2);
	EXPECT_TRUE(big.empty());

	/* the total time-out ends a server that does not answer */
	CCurl slow;
	slow.set_timeouts(2, 1);
	body.clear();
	EXPECT_EQ(slow.get(server.url("/slow"), body, &err), -1); /* the answer would come after 3 s */
	EXPECT_TRUE(body.empty());
	EXPECT_FALSE(err.empty());
}

TEST(CCurl, OnlyWebProtocols)
{
	TempDir d;
	ASSERT_TRUE(write_file_atomically(d.file("local"), "local secret"));
	CCurl c;
	std::string body;
	EXPECT_EQ(c.get("file://" + d.file("local"), body), -1);
	EXPECT_TRUE(body.empty());
	EXPECT_EQ(CCurl::escape("a b&c"), "a%20b%26c");
}

TEST(CCurl, DownloaderFetchesIntoTheFolder)
{
	LocalServer server;
	TempDir d;
	Downloader dl(server.url("/big"), d.path());
	ASSERT_EQ(dl.start(), 0);
	for (int i = 0; i < 500 && dl.status() == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	dl.cleanup();
	EXPECT_GT(dl.status(), 0);
	EXPECT_EQ(dl.download_path(), d.file("big"));
	EXPECT_EQ(file_size(dl.download_path()), 2 * 1024 * 1024);
	EXPECT_DOUBLE_EQ(dl.progress(), 1.0);
}

namespace {
/* Run in a process of its own (libcurl is loaded once per process): every way of
 * asking for a transfer fails with the reason, and nothing crashes. Exits 0 when so,
 * after writing the reason to stderr. */
void
transfers_without_the_library(const std::string& folder)
{
	int failures = 0;
	auto check = [&failures](bool ok, const char* what) {
		if (!ok) {
			std::cerr << "not as expected: " << what << "\n";
			++failures;
		}
	};
	check(!Curl::available(), "the library is not available");
	const std::string why = Curl::load_error();
	check(why.find("libcurl") != std::string::npos, "the reason names libcurl");

	CCurl c;
	check(c.curl() == nullptr, "no handle");
	std::string body = "untouched", err;
	check(c.get("http://127.0.0.1:9/ok", body, &err) == -1, "get fails");
	check(err == why, "get gives the reason");
	check(body == "untouched", "get leaves the body alone");
	check(c.download("http://127.0.0.1:9/ok", folder + "/ok", &err) == -1, "download fails");
	check(access((folder + "/ok").c_str(), F_OK) != 0, "download writes nothing");
	check(CCurl::escape("a b").empty(), "escape gives nothing");

	/* the calls on a handle that could not be made */
	check(Curl::easy_init() == nullptr, "easy_init gives null");
	check(Curl::easy_setopt(nullptr, CURLOPT_URL, "http://127.0.0.1:9/") == CURLE_FAILED_INIT, "setopt fails");
	check(Curl::easy_perform(nullptr) == CURLE_FAILED_INIT, "perform fails");
	check(why == Curl::easy_strerror(CURLE_FAILED_INIT), "strerror gives the reason");
	check(Curl::slist_append(nullptr, "X: y") == nullptr, "slist_append gives null");
	check(Curl::mime_init(nullptr) == nullptr, "mime_init gives null");
	Curl::easy_cleanup(nullptr);
	Curl::free(nullptr);

	/* an archive's download ends failed, its partial file gone */
	Downloader dl("http://127.0.0.1:9/archive.tar.xz", folder);
	check(dl.start() == 0, "the download starts");
	for (int i = 0; i < 500 && dl.status() == 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	dl.cleanup();
	check(dl.status() < 0, "the download fails");
	check(access((folder + "/archive.tar.xz.part").c_str(), F_OK) != 0 && access((folder + "/archive.tar.xz").c_str(), F_OK) != 0,
	      "no file is left");

	std::cerr << "reason: " << why << "\n";
	std::exit(failures == 0 ? 0 : 1);
}
} // namespace

/* A library that cannot be loaded, or a file that is not libcurl, gives downloads and
 * uploads that fail with why, never a crash. */
TEST(CCurl, WithoutLibcurlTransfersFailWithTheReason)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TempDir d;
	struct Case
	{
		const char* library;
		const char* reason; /* what stderr says */
	};
	const Case cases[] = {
	    {"libcurl-not-installed.so.4", "reason: downloads and uploads need libcurl, which could not be loaded "
	                                   "\\(libcurl-not-installed\\.so\\.4: cannot open"},
	    {"libz.so.1", "reason: downloads and uploads need libcurl, and libz\\.so\\.1 is not one that can be used: "
	                  "libcurl has no curl_global_init"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.library);
		setenv("PRAXEL_CURL_LIBRARY", c.library, 1);
		EXPECT_EXIT(transfers_without_the_library(d.path()), testing::ExitedWithCode(0), c.reason);
		unsetenv("PRAXEL_CURL_LIBRARY");
	}
}
