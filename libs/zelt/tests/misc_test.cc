/*
 * Checks smaller parts of the ZELT library, from digests, identifiers and locks to archives,
 * downloads and buffer pools. Where a helper thread leaves its result in a plain variable, the
 * test joins it or takes a lock before relying on that result. Work that ends in its own time is
 * polled a limited number of times or, for downloads, ended with cleanup() before the status is
 * read. Transfers go to the loopback interface only, most of them to a small server thread defined
 * here, so no outside network is needed.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

#include "test_util.h"
#include "zelt/unwinder.h"
#include "zelt/debug.h"
#include "zelt/file_archive.h"
#include "zelt/locks.h"
#include "zelt/md5.h"
#include "zelt/openuri.h"
#include "zelt/progress.h"
#include "zelt/pthread_utils.h"
#include "zelt/ringbuffer.h"
#include "zelt/spherical.h"
#include "zelt/uuid.h"

using namespace ZELT;

TEST(Misc, Md5KnownDigests)
{
	MD5 m;
	// One object makes all the digests, so each call has to start afresh and carry nothing over
	// from the one before.
	EXPECT_STREQ(m.digestString(""), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_STREQ(m.digestString("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
	std::string long_text(1000, 'a');
	EXPECT_STREQ(m.digestString(long_text.c_str()), "cabe45dcc9ae5b66ba86600cca6b8ba8");
	TempDir d;
	ASSERT_TRUE(write_file_atomically(d.file("f"), "abc"));
	EXPECT_STREQ(m.digestFile(d.file("f").c_str()), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(m.digestFile(d.file("none").c_str()), nullptr);
}

TEST(Misc, UuidsAreRandomVersion4AndReadBack)
{
	std::set<std::string> seen;
	for (int i = 0; i < 100; ++i) {
		UUID u;
		std::string s = u.to_s();
		ASSERT_EQ(s.size(), 36u);
		// The text is grouped 8-4-4-4-12, so index 14 (8 + 1 + 4 + 1) is the first digit of the
		// third group, which holds the version.
		EXPECT_EQ(s[14], '4');
		EXPECT_TRUE(seen.insert(s).second);
		EXPECT_EQ(UUID(s), u);
	}
	EXPECT_TRUE(UUID("garbage").is_nil());
}

TEST(Misc, RingBufferBetweenTwoThreads)
{
	RingBuffer<int> rb(100);
	// Compared with bufsize() and not with the 100 asked for. One slot less than the size can be
	// filled.
	EXPECT_EQ(rb.write_space(), rb.bufsize() - 1);
	const int n = 100000;
	long sum = 0;
	std::thread writer([&] {
		// i moves on only after a successful write, so a full ring makes the writer try again and
		// no number is skipped.
		for (int i = 1; i <= n;) {
			if (rb.write_one(i)) {
				++i;
			}
		}
	});
	int got = 0, expect = 1;
	while (got < n) {
		int v;
		if (rb.read_one(v)) {
			ASSERT_EQ(v, expect++);
			sum += v;
			++got;
		}
	}
	writer.join();
	// The cast comes before the multiplication, because 100000 * 100001 is 10000100000, more than
	// a 32-bit int holds.
	EXPECT_EQ(sum, static_cast<long>(n) * (n + 1) / 2);
}

TEST(Misc, ProgressNests)
{
	// Records the overall value that Progress works out from the nested steps. The starting -1
	// lies outside the range from 0 to 1, so it cannot pass for a reported value.
	struct P : public Progress
	{
		float last = -1;
		void set_overall_progress(float p) override { last = p; }
	} p;
	p.set_progress(0.0f);
	// The nested step gets half of the whole, so 0.5 within it is 0.25 overall. After ascend()
	// that half is used up, and the same 0.5 in the second step gives 0.5 + 0.25 = 0.75.
	p.descend(0.5f);
	p.set_progress(0.5f);
	EXPECT_FLOAT_EQ(p.last, 0.25f);
	p.ascend();
	p.descend(0.5f);
	p.set_progress(0.5f);
	EXPECT_FLOAT_EQ(p.last, 0.75f);
	p.ascend();
	p.set_progress(1.0f);
	EXPECT_FLOAT_EQ(p.last, 1.0f);
	EXPECT_FALSE(p.cancelled());
	std::thread([&] { p.cancel(); }).join();
	EXPECT_TRUE(p.cancelled());
}

TEST(Misc, SphericalRoundTrip)
{
	// Two angles in degrees and a distance. 270 has to come back as 270 and not as -90, while the
	// second angle keeps its sign. No case points straight up or down, where the first angle could
	// not be recovered.
	const double cases[][3] = {{0, 0, 1}, {90, 0, 1}, {45, 30, 2}, {270, -45, 0.5}};
	for (auto const& c : cases) {
		double x, y, z, a, e, l;
		spherical_to_cartesian(c[0], c[1], c[2], x, y, z);
		cartesian_to_spherical(x, y, z, a, e, l);
		EXPECT_NEAR(a, c[0], 1e-9);
		EXPECT_NEAR(e, c[1], 1e-9);
		EXPECT_NEAR(l, c[2], 1e-9);
	}
	double x, y, z;
	spherical_to_cartesian(0, 0, 1, x, y, z);
	// A round trip would also succeed with the axes swapped in both functions; this fixes angle
	// zero to the positive y axis.
	EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(Misc, ThreadsAreNamedListedAndJoined)
{
	std::atomic<bool> ran(false);
	std::string name;
	Thread* t = Thread::create([&] {
		ran = true;
		name = pthread_name();
	}, "worker-x");
	ASSERT_NE(t, nullptr);
	// name is a plain string written by the thread, so it may be read only after this join.
	t->join();
	EXPECT_TRUE(ran.load());
	EXPECT_EQ(name, "worker-x");
	EXPECT_FALSE(t->caller_is_self());
	delete t;

	pthread_t pt;
	// Static, so that the lambda can use it without a capture; only a lambda without captures
	// converts to the plain function pointer a pthread start routine is.
	static std::atomic<int> hits(0);
	ASSERT_EQ(pthread_create_and_store("stored", &pt, [](void*) -> void* { ++hits; return nullptr; }, nullptr, 64 * 1024), 0);
	pthread_join(pt, nullptr);
	EXPECT_EQ(hits.load(), 1);
	int64_t a = get_microseconds();
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	EXPECT_GE(get_microseconds() - a, 2000);
	EXPECT_GE(hardware_concurrency(), 1u);
}

TEST(Misc, LocksWork)
{
	Mutex m;
	Cond c;
	bool ready = false;
	std::thread t([&] {
		Mutex::Lock lm(m);
		ready = true;
		c.signal();
	});
	{
		Mutex::Lock lm(m);
		// The flag is tested under the mutex before each wait. If the signal came first there is
		// no wait at all, and a spurious wakeup just goes round again.
		while (!ready) {
			c.wait(m);
		}
	}
	t.join();
	Mutex::Lock tl(m, Mutex::Lock::TryLock);
	EXPECT_TRUE(tl.locked());
	RWLock rw;
	{
		RWLock::ReaderLock r1(rw);
		RWLock::ReaderLock r2(rw);
		// Two readers share the lock, and a writer is refused as long as they hold it.
		EXPECT_FALSE(rw.writer_trylock());
	}
	// A successful try takes the lock, so it has to be released afterwards.
	EXPECT_TRUE(rw.writer_trylock());
	rw.writer_unlock();
}

TEST(Misc, DebugBits)
{
	DebugBits a = new_debug_bit("zelt-test-bit-a");
	DebugBits b = new_debug_bit("zelt-test-bit-b");
	EXPECT_NE(a, b);
	// Names are matched without regard to case, and a known name gives back its existing bit.
	EXPECT_EQ(new_debug_bit("ZELT-TEST-BIT-A"), a);
	EXPECT_FALSE(DEBUG_ENABLED(a));
	EXPECT_EQ(parse_debug_options("zelt-test-bit-a"), 0);
	EXPECT_TRUE(DEBUG_ENABLED(a));
	EXPECT_FALSE(DEBUG_ENABLED(b));
	EXPECT_EQ(parse_debug_options("no-such-bit"), -1);
	// The bits are shared by the whole process; clearing them keeps the one enabled here from
	// reaching later tests.
	debug_bits().reset();
}

TEST(Misc, ArchivesRoundTripAndRefuseEscapes)
{
	TempDir d;
	ASSERT_TRUE(make_directories(d.file("session/interchange")));
	ASSERT_TRUE(write_file_atomically(d.file("session/session.xml"), "<Session/>"));
	ASSERT_TRUE(write_file_atomically(d.file("session/interchange/take.wav"), std::string(100000, 'w')));
	FileArchive out(d.file("s.tar.xz"));
	ASSERT_EQ(out.create(d.file("session"), FileArchive::CompressGood), 0);
	FileArchive in(d.file("s.tar.xz"));
	auto names = in.contents();
	// Only the two files are listed, not the folders. Their names start with the archived folder's
	// own, "session/", which is 8 characters.
	EXPECT_EQ(names.size(), 2u);
	EXPECT_EQ(in.next_file_name().substr(0, 8), "session/");
	ASSERT_EQ(in.inflate(d.file("unpacked")), 0);
	std::string t;
	ASSERT_TRUE(read_file(d.file("unpacked/session/interchange/take.wav"), t));
	EXPECT_EQ(t.size(), 100000u);

	/* an archive whose entry climbs out of the destination */
	std::map<std::string, std::string> evil = {{d.file("session/session.xml"), "../escaped.xml"}};
	// The map goes from the file on disk to its name in the archive.
	FileArchive bad(d.file("bad.tar"));
	ASSERT_EQ(bad.create(evil, FileArchive::CompressNone), 0);
	MessageCatcher mc;
	EXPECT_NE(FileArchive(d.file("bad.tar")).inflate(d.file("target")), 0);
	// Unpacked in d/target, the entry ../escaped.xml would land at d/escaped.xml, the very name
	// looked for here.
	EXPECT_FALSE(is_regular_file(d.file("escaped.xml")));
	EXPECT_FALSE(mc.errors.empty());

	/* unpacking in a thread of its own */
	Inflater inf(d.file("s.tar.xz"), d.file("threaded"));
	// Atomic because the handler runs in whichever thread emits the signal, while the test reads
	// the value in its own.
	std::atomic<float> last(0);
	ScopedConnection c;
	inf.ProgressChanged.connect_same_thread(c, [&](float f) { last = f; });
	ASSERT_EQ(inf.start(), 0);
	// The status stays below zero until the work is done. 2000 rounds of 10 ms give it about 20
	// seconds, after which the check below fails.
	for (int i = 0; i < 2000 && inf.status() < 0; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(inf.status(), 0);
	EXPECT_FLOAT_EQ(last.load(), 1.0f);
	EXPECT_TRUE(is_regular_file(d.file("threaded/session/session.xml")));
}

/* What an archive or a copy brings gets the user's umask, never the modes
 * it carries (no set-user-id, set-group-id or sticky bit, no write for
 * others), and no link in an archive is made. */
TEST(Misc, UnpackedAndCopiedFilesTakeTheUmaskNotTheirModes)
{
	TempDir d;
	// The umask belongs to the process. A known value makes the expected modes below exact.
	const mode_t old_mask = ::umask(022);
	ASSERT_TRUE(make_directories(d.file("set/templates/open")));
	ASSERT_TRUE(write_file_atomically(d.file("set/templates/open/t.template"), "<Session/>"));
	ASSERT_TRUE(write_file_atomically(d.file("set/templates/run.sh"), "#!/bin/sh\n"));
	ASSERT_EQ(::chmod(d.file("set/templates/open").c_str(), 01777), 0);
	ASSERT_EQ(::chmod(d.file("set/templates/open/t.template").c_str(), 0777), 0);
	ASSERT_EQ(::chmod(d.file("set/templates/run.sh").c_str(), 06777), 0);
	ASSERT_EQ(::symlink("/etc", d.file("set/templates/etc").c_str()), 0);
	FileArchive out(d.file("set.tar.xz"));
	ASSERT_EQ(out.create(d.file("set"), FileArchive::CompressGood), 0);
	ASSERT_EQ(FileArchive(d.file("set.tar.xz")).inflate(d.file("in")), 0);
	// Uses lstat, so a link would be reported as itself, and keeps the set-id and sticky bits in
	// the result.
	auto mode = [&](std::string const& p) {
		struct stat st;
		EXPECT_EQ(::lstat(d.file(p).c_str(), &st), 0) << p;
		return st.st_mode & 07777;
	};
	// Folders start from 0777 and files from 0666, less the umask 022: 0755 and 0644. So run.sh
	// loses its execute bits as well as its set-id bits.
	EXPECT_EQ(mode("in/set/templates/open"), 0755u);
	EXPECT_EQ(mode("in/set/templates/open/t.template"), 0644u);
	EXPECT_EQ(mode("in/set/templates/run.sh"), 0644u);
	struct stat st;
	EXPECT_NE(::lstat(d.file("in/set/templates/etc").c_str(), &st), 0) << "a link of the archive was made";

	/* a copy keeps what the file may do (run), less the umask, nothing more */
	ASSERT_TRUE(copy_file(d.file("set/templates/run.sh"), d.file("run-copy.sh")));
	// 06777 without the set-id bits is 0777, and less 022 that is 0755.
	EXPECT_EQ(mode("run-copy.sh"), 0755u);
	ASSERT_TRUE(copy_file(d.file("set/templates/open/t.template"), d.file("t-copy")));
	::umask(077);
	// t-copy already exists from the copy made under 022. The new copy gets 0777 less 077, which
	// is 0700, so the mode of the replaced file does not carry over.
	ASSERT_TRUE(copy_file(d.file("set/templates/open/t.template"), d.file("t-copy")));
	EXPECT_EQ(mode("t-copy"), 0700u);
	::umask(old_mask);
}

TEST(Misc, DownloaderRefusesWhatItCannotFetchSafely)
{
	TempDir d;
	EXPECT_THROW(Downloader("file:///etc/passwd", d.path()), std::invalid_argument);
	// The folder has to exist already; the constructor throws before any transfer is started.
	EXPECT_THROW(Downloader("http://example.invalid/x.tar", d.file("missing")), std::invalid_argument);
	Downloader ok("http://127.0.0.1:9/some/path/../archive.tar.xz?x=1", d.path());
	// The local name is the last part of the path, without the query, so neither the ".." nor
	// "?x=1" reaches the file system.
	EXPECT_EQ(ok.download_path(), d.file("archive.tar.xz"));
	/* nothing listens on port 9: the transfer fails and leaves no file */
	MessageCatcher mc;
	ASSERT_EQ(ok.start(), 0);
	ok.cleanup();
	EXPECT_LT(ok.status(), 0);
	EXPECT_FALSE(is_regular_file(ok.download_path()));
}

namespace {

/* A web server on the loopback interface for the downloader: "/big" sends
 * more than it says nothing about (no length, closed at its end), "/loop"
 * redirects to itself, "/slow" sends a byte now and then, "/small" a
 * little file. Each connection is served once; the server stops with the
 * object. */
class LoopbackServer
{
public:
	LoopbackServer()
	{
		_fd = ::socket(AF_INET, SOCK_STREAM, 0);
		int one = 1;
		::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
		// The port stays zero, so bind picks a free one and getsockname reads it back for url().
		sockaddr_in a {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		::bind(_fd, (sockaddr*)&a, sizeof(a));
		::listen(_fd, 16);
		socklen_t len = sizeof(a);
		::getsockname(_fd, (sockaddr*)&a, &len);
		_port = ntohs(a.sin_port);
		// Started last, because serve() uses the listening socket at once.
		_thread = std::thread([this] { serve(); });
	}
	~LoopbackServer()
	{
		// The thread sees the flag after a poll of at most 50 ms or between two writes. It is
		// joined before the socket is closed, since until then it may still poll or accept on it.
		_stop = true;
		_thread.join();
		::close(_fd);
	}
	std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
	int _fd;
	int _port;
	std::atomic<bool> _stop {false};
	std::thread _thread;

	static void send_all(int c, std::string const& s) { (void)!::write(c, s.data(), s.size()); }

	void serve()
	{
		/* bounded: a few hundred connections at most, and none after stop */
		for (int n = 0; n < 200 && !_stop.load();) {
			// Waiting in poll with a timeout, not in accept, lets the loop look at _stop again.
			// Rounds without a connection do not count towards the 200.
			pollfd p {_fd, POLLIN, 0};
			if (::poll(&p, 1, 50) <= 0) {
				continue;
			}
			int c = ::accept(_fd, nullptr, nullptr);
			if (c < 0) {
				continue;
			}
			++n;
			char buf[2048];
			ssize_t got = ::read(c, buf, sizeof(buf) - 1);
			std::string req(buf, got > 0 ? got : 0);
			// "GET /loop HTTP/1.1" is cut after its first space and before the next, leaving
			// "/loop". With an empty request find gives npos, adding 1 wraps to 0, and the path is
			// empty, which gets the small file.
			std::string path = req.substr(req.find(' ') + 1);
			path = path.substr(0, path.find(' '));
			if (path == "/loop") {
				send_all(c, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
			} else if (path == "/big") {
				send_all(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
				// Without a length in the header the client can only notice the excess by counting
				// what arrives.
				const std::string chunk(65536, 'b');
				for (int i = 0; i < 64 && !_stop.load(); ++i) {
					if (::write(c, chunk.data(), chunk.size()) <= 0) {
						break;
					}
				}
			} else if (path == "/slow") {
				send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
				// Runs for about 10 seconds at most and sends no more than 100 of the 1000 bytes
				// announced.
				for (int i = 0; i < 100 && !_stop.load(); ++i) {
					if (::write(c, "s", 1) <= 0) {
						break;
					}
					std::this_thread::sleep_for(std::chrono::milliseconds(100));
				}
			} else {
				send_all(c, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nsmall");
			}
			::close(c);
		}
	}
};

} // namespace

/* A download ends at its bounds: more bytes than it takes, redirects without
 * end, a transfer longer than its time; a file within them comes whole. */
TEST(Misc, DownloadsEndAtTheirBounds)
{
	TempDir d;
	LoopbackServer server;
	struct Case {
		std::string path;
		uint64_t max_bytes;
		long max_seconds;
		bool ok;
	};
	// /small sends 5 bytes of the 1024 allowed. /big offers 64 * 65536 = 4194304 bytes against
	// 1048576, and /slow needs far more than its one second.
	const Case cases[] = {
		{"/small", 1024, 30, true},
		{"/big", 1 << 20, 30, false},
		{"/loop", 1 << 20, 30, false},
		{"/slow", 1 << 20, 1, false},
	};
	for (auto const& c : cases) {
		// Each path begins with a slash, so "dl" + "/big" is dl/big: a folder for each case, made
		// first because Downloader refuses a missing one.
		ASSERT_TRUE(make_directories(d.file("dl" + c.path)));
		Downloader dl(server.url(c.path), d.file("dl" + c.path));
		dl.set_limits(c.max_bytes, c.max_seconds);
		MessageCatcher mc;
		ASSERT_EQ(dl.start(), 0) << c.path;
		dl.cleanup();
		// Above zero means success and below zero failure, so a transfer not yet finished would
		// not count as ok.
		EXPECT_EQ(dl.status() > 0, c.ok) << c.path;
		EXPECT_EQ(is_regular_file(dl.download_path()), c.ok) << c.path;
		EXPECT_LE(dl.downloaded(), c.max_bytes) << c.path;
	}
}

TEST(Misc, OpenUriUsesAnArgumentListAndRefusesOptions)
{
	TempDir d;
	std::string script = d.file("opener.sh");
	std::string record = d.file("record");
	// Writes its first argument with no newline added, so the record can be compared with the
	// address byte for byte.
	ASSERT_TRUE(write_file_atomically(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n"));
	chmod(script.c_str(), 0755);
	setenv("PRAXEL_URI_OPENER", script.c_str(), 1);
	// A shell given this text would split it at the & and run the touch command; passed as one
	// argument it stays plain text.
	const std::string uri = "https://example.org/a?b=c&d=$(touch " + d.file("pwned") + ")";
	EXPECT_TRUE(open_uri(uri));
	std::string got;
	// open_uri can return before the script has written, and the record may be read half done, so
	// the loop waits for the full text, for about 10 seconds at most.
	for (int i = 0; i < 1000 && !(read_file(record, got) && got == uri); ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(got, uri);
	EXPECT_FALSE(is_regular_file(d.file("pwned")));
	MessageCatcher mc;
	// A leading dash would be read as an option by the program started.
	EXPECT_FALSE(open_uri("--help"));
	EXPECT_FALSE(open_uri("https://x\n-y"));
	EXPECT_FALSE(open_folder(d.file("not-there")));
	unsetenv("PRAXEL_URI_OPENER");
}

#include "zelt/pool.h"

TEST(Misc, PoolHandsOutFixedBuffersAcrossThreads)
{
	Pool pool("test", 256, 16);
	EXPECT_EQ(pool.available(), 16u);
	std::vector<void*> taken;
	for (int i = 0; i < 16; ++i) {
		void* p = pool.alloc();
		ASSERT_NE(p, nullptr);
		EXPECT_TRUE(pool.owns(p));
		taken.push_back(p);
	}
	// The pool does not grow: with all 16 buffers out, alloc gives null.
	EXPECT_EQ(pool.alloc(), nullptr); /* all in use */
	std::set<void*> distinct(taken.begin(), taken.end());
	EXPECT_EQ(distinct.size(), 16u);

	/* one thread takes, another gives back */
	RingBuffer<void*> queue(16);
	for (auto* p : taken) {
		pool.release(p);
	}
	std::atomic<bool> done(false);
	std::thread consumer([&] {
		void* p;
		// done is read before the queue. It is set only after the last write, so once it is seen
		// true, whatever is still queued shows in read_space() and is released before the loop
		// ends.
		while (!done.load() || queue.read_space()) {
			if (queue.read_one(p)) {
				pool.release(p);
			}
		}
	});
	int sent = 0;
	while (sent < 10000) {
		void* p = pool.alloc();
		// Null only means that all the buffers are out; the consumer will return some, so try
		// again.
		if (!p) {
			continue;
		}
		snprintf(static_cast<char*>(p), 256, "line %d", sent);
		while (!queue.write_one(p)) {
		}
		++sent;
	}
	done = true;
	consumer.join();
	// After 10000 trips through 16 buffers each must be back exactly once; a lost or doubled one
	// would change the count.
	EXPECT_EQ(pool.available(), 16u);
	MessageCatcher mc;
	int outside = 0;
	// An address that did not come from the pool is refused with an error and is not added to the
	// free buffers.
	pool.release(&outside);
	EXPECT_EQ(pool.available(), 16u);
	EXPECT_FALSE(mc.errors.empty());
}

TEST(Unwinder, PutsTheOldValueBackOnReturnAndOnException)
{
	bool flag = false;
	{
		ZELT::Unwinder<bool> u (flag, true);
		EXPECT_TRUE (flag);
		{
			ZELT::Unwinder<bool> inner (flag, false);
			EXPECT_FALSE (flag);
		}
		EXPECT_TRUE (flag) << "a nested guard gives back the outer value";
	}
	EXPECT_FALSE (flag);

	int depth = 1;
	try {
		// The throw leaves the block without reaching its end, so only the destructor of u can put
		// the 1 back. The handler is needed, as unwinding is not guaranteed for an exception
		// nobody catches.
		ZELT::Unwinder<int> u (depth, 7);
		throw 1;
	} catch (int) {
	}
	EXPECT_EQ (depth, 1);
}
