/* The session-manager client against a small test manager speaking OSC
 * through liblo: announce, open and save with their replies, dirty reports,
 * and commands from any other sender ignored; a manager named by this
 * machine's host name, and one over TCP; a client receiving on a thread of
 * its own. */

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lo/lo.h>

#include "app/support/nsmclient.h"

#include "session_test_env.h"

namespace {

/* A session manager on the loopback interface. */
class TestManager
{
public:
	TestManager ()
	{
		server = lo_server_new_with_proto (0, LO_UDP, 0);
		lo_server_add_method (server, 0, 0, &TestManager::any, this);
	}
	~TestManager () { lo_server_free (server); }

	std::string url () const { return "osc.udp://127.0.0.1:" + std::to_string (lo_server_get_port (server)) + "/"; }

	void poll ()
	{
		while (lo_server_recv_noblock (server, 0) > 0) {
		}
	}

	void send (const char* to_url, const char* path, lo_message m)
	{
		lo_address a = lo_address_new_from_url (to_url);
		lo_send_message_from (a, server, path, m);
		lo_address_free (a);
	}

	struct Received {
		std::string path;
		std::string types;
		std::vector<std::string> strings;
		int32_t i = 0;
	};
	std::vector<Received> received;
	std::string client_url;
	bool answer_announce = true;

	bool got (std::string const& path, std::string const& first = "") const
	{
		for (auto const& r : received) {
			if (r.path == path && (first.empty () || (!r.strings.empty () && r.strings[0] == first))) {
				return true;
			}
		}
		return false;
	}
	int count (std::string const& path) const
	{
		int n = 0;
		for (auto const& r : received) {
			n += r.path == path;
		}
		return n;
	}

	lo_server server;

private:
	static int any (const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* data)
	{
		TestManager* self = static_cast<TestManager*> (data);
		Received r;
		r.path = path;
		r.types = types;
		for (int i = 0; i < argc; ++i) {
			/* arguments are aligned to four bytes only: read them as bytes, not through the union */
			if (types[i] == 's') {
				r.strings.push_back (reinterpret_cast<const char*> (argv[i]));
			} else if (types[i] == 'i') {
				memcpy (&r.i, argv[i], sizeof (int32_t));
			}
		}
		self->received.push_back (r);
		lo_address src = lo_message_get_source (msg);
		char* u = lo_address_get_url (src);
		self->client_url = u;
		free (u);
		if (r.path == "/nsm/server/announce" && self->answer_announce) {
			lo_send_from (src, self->server, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce", "hi", "TestNSM", ":server-control:");
		}
		return 0;
	}
};

class RecordingClient : public NSM::Client
{
public:
	std::vector<std::string> opened;
	int saves = 0;
	int active_reports = 0;

protected:
	int command_open (const char* name, const char*, const char*, char**) override
	{
		opened.push_back (name);
		return 0;
	}
	int command_save (char** out_msg) override
	{
		++saves;
		if (saves > 1) {
			*out_msg = strdup ("disk full");
			return -2;
		}
		return 0;
	}
	void command_active (bool) override { ++active_reports; }
};

void
exchange (TestManager& m, NSM::Client& c, int rounds = 20)
{
	for (int i = 0; i < rounds; ++i) {
		m.poll ();
		c.check (5);
	}
	m.poll ();
}

lo_message
open_message (std::string const& path)
{
	lo_message m = lo_message_new ();
	lo_message_add_string (m, path.c_str ());
	lo_message_add_string (m, "Display");
	lo_message_add_string (m, "nABCD");
	return m;
}

} // namespace

TEST (NsmClient, AnnouncesOpensAndSavesForTheManagerThatAnswered)
{
	TestManager m;
	RecordingClient c;
	std::string const url = m.url ();
	ASSERT_EQ (c.init (url.c_str ()), 0);
	EXPECT_EQ (c.url ().compare (0, 20, "osc.udp://127.0.0.1:"), 0) << c.url ();

	c.announce ("Praxel", ":dirty:switch:", "velmor7");
	exchange (m, c);
	ASSERT_TRUE (m.got ("/nsm/server/announce", "Praxel"));
	auto const& ann = m.received.front ();
	EXPECT_EQ (ann.types, "sssiii");
	EXPECT_EQ (ann.strings[1], ":dirty:switch:");
	EXPECT_EQ (ann.strings[2], "velmor7");
	ASSERT_TRUE (c.is_active ());
	EXPECT_STREQ (c.session_manager_name (), "TestNSM");
	EXPECT_EQ (c.active_reports, 1);

	lo_message om = open_message ("/tmp/nsm-session/song");
	m.send (c.url ().c_str (), "/nsm/client/open", om);
	lo_message_free (om);
	exchange (m, c);
	ASSERT_EQ (c.opened.size (), 1u);
	EXPECT_EQ (c.opened[0], "/tmp/nsm-session/song");
	EXPECT_STREQ (c.client_id (), "nABCD");
	EXPECT_TRUE (m.got ("/reply", "/nsm/client/open"));

	lo_message sm = lo_message_new ();
	m.send (c.url ().c_str (), "/nsm/client/save", sm);
	exchange (m, c);
	EXPECT_EQ (c.saves, 1);
	EXPECT_TRUE (m.got ("/reply", "/nsm/client/save"));

	/* a failing save is answered with /error carrying its code and text */
	m.send (c.url ().c_str (), "/nsm/client/save", sm);
	lo_message_free (sm);
	exchange (m, c);
	ASSERT_TRUE (m.got ("/error", "/nsm/client/save"));
	for (auto const& r : m.received) {
		if (r.path == "/error") {
			EXPECT_EQ (r.i, -2);
			EXPECT_EQ (r.strings[1], "disk full");
		}
	}

	/* dirty reports */
	c.is_dirty ();
	c.is_clean ();
	c.is_dirty ();
	exchange (m, c);
	EXPECT_EQ (m.count ("/nsm/client/is_dirty"), 2);
	EXPECT_EQ (m.count ("/nsm/client/is_clean"), 1);
}

TEST (NsmClient, CommandsFromAnyOtherSenderAreIgnored)
{
	TestManager m;
	TestManager stranger;
	stranger.answer_announce = false;
	RecordingClient c;
	std::string const url = m.url ();
	ASSERT_EQ (c.init (url.c_str ()), 0);

	/* before the manager answered nobody's commands count */
	lo_message early = open_message ("/tmp/early");
	m.send (c.url ().c_str (), "/nsm/client/open", early);
	lo_message_free (early);
	exchange (m, c);
	EXPECT_TRUE (c.opened.empty ());

	c.announce ("Praxel", ":dirty:switch:", "velmor7");
	exchange (m, c);
	ASSERT_TRUE (c.is_active ());

	lo_message om = open_message ("/home/victim/elsewhere");
	stranger.send (c.url ().c_str (), "/nsm/client/open", om);
	lo_message_free (om);
	lo_message sm = lo_message_new ();
	stranger.send (c.url ().c_str (), "/nsm/client/save", sm);
	lo_message_free (sm);
	exchange (m, c);
	stranger.poll ();
	EXPECT_TRUE (c.opened.empty ());
	EXPECT_EQ (c.saves, 0);
	EXPECT_GE (c.ignored_messages (), 3);
	EXPECT_FALSE (stranger.got ("/reply"));

	/* a stranger cannot take the manager's place with a reply of its own either */
	lo_message rep = lo_message_new ();
	lo_message_add_string (rep, "/nsm/server/announce");
	lo_message_add_string (rep, "hi");
	lo_message_add_string (rep, "Impostor");
	lo_message_add_string (rep, "");
	stranger.send (c.url ().c_str (), "/reply", rep);
	lo_message_free (rep);
	exchange (m, c);
	EXPECT_STREQ (c.session_manager_name (), "TestNSM");

	/* an /error about another path leaves the client active */
	lo_message err = lo_message_new ();
	lo_message_add_string (err, "/nsm/client/progress");
	lo_message_add_int32 (err, -1);
	lo_message_add_string (err, "whatever");
	m.send (c.url ().c_str (), "/error", err);
	lo_message_free (err);
	exchange (m, c);
	EXPECT_TRUE (c.is_active ());
}

TEST (NsmClient, ReportsNothingBeforeTheManagerAnswered)
{
	TestManager m;
	m.answer_announce = false;
	RecordingClient c;
	std::string const url = m.url ();
	ASSERT_EQ (c.init (url.c_str ()), 0);
	c.announce ("Praxel", ":dirty:switch:", "velmor7");
	exchange (m, c);
	EXPECT_FALSE (c.is_active ());
	c.is_dirty ();
	c.progress (0.5f);
	exchange (m, c);
	EXPECT_EQ (m.count ("/nsm/client/is_dirty"), 0);
	EXPECT_EQ (m.count ("/nsm/client/progress"), 0);
}

TEST (NsmClient, BroadcastsReachTheManagerOnlyOnceItAnswered)
{
	TestManager m;
	m.answer_announce = false;
	RecordingClient c;
	std::string const url = m.url ();
	ASSERT_EQ (c.init (url.c_str ()), 0);
	lo_message b = lo_message_new ();
	lo_message_add_string (b, "/praxel/tempo");
	lo_message_add_int32 (b, 120);

	c.announce ("Praxel", ":dirty:switch:", "velmor7");
	exchange (m, c);
	ASSERT_FALSE (c.is_active ());
	c.broadcast (b);
	exchange (m, c);
	EXPECT_EQ (m.count ("/nsm/server/broadcast"), 0);

	m.answer_announce = true;
	c.announce ("Praxel", ":dirty:switch:", "velmor7");
	exchange (m, c);
	ASSERT_TRUE (c.is_active ());
	c.broadcast (b);
	exchange (m, c);
	lo_message_free (b);
	ASSERT_EQ (m.count ("/nsm/server/broadcast"), 1);
	for (auto const& r : m.received) {
		if (r.path == "/nsm/server/broadcast") {
			EXPECT_EQ (r.types, "si");
			ASSERT_EQ (r.strings.size (), 1u);
			EXPECT_EQ (r.strings[0], "/praxel/tempo");
			EXPECT_EQ (r.i, 120);
		}
	}
}

namespace {

std::string
host_name ()
{
	char h[256] = { 0 };
	gethostname (h, sizeof (h) - 1);
	return h;
}

/* an address of one of this machine's interfaces other than loopback ("" when it has none) */
std::string
interface_address ()
{
	struct ifaddrs* all = nullptr;
	std::string found;
	if (getifaddrs (&all) == 0) {
		for (struct ifaddrs* i = all; i && found.empty (); i = i->ifa_next) {
			if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
				struct in_addr a = ((struct sockaddr_in*) i->ifa_addr)->sin_addr;
				if ((ntohl (a.s_addr) >> 24) != 127) {
					found = inet_ntoa (a);
				}
			}
		}
		freeifaddrs (all);
	}
	return found;
}

} // namespace

/* A manager on this machine is accepted by any name of it (its host name, as
 * nsmd hands it, "localhost", an address of it), over UDP or TCP; one
 * elsewhere, or no address, is refused with the reason. */
TEST (NsmClient, AManagerOnThisMachineIsAcceptedByAnyOfItsNames)
{
	TestManager udp;
	lo_server tcp = lo_server_new_with_proto (0, LO_TCP, 0);
	ASSERT_TRUE (tcp);
	std::string const udp_port = std::to_string (lo_server_get_port (udp.server));
	std::string const tcp_port = std::to_string (lo_server_get_port (tcp));
	std::string const iface = interface_address ();
	struct {
		std::string url;
		int expected;
		std::string why;
	} cases[] = {
		{ "osc.udp://127.0.0.1:" + udp_port + "/", 0, "" },
		{ "osc.udp://localhost:" + udp_port + "/", 0, "" },
		{ "osc.udp://" + host_name () + ":" + udp_port + "/", 0, "" },
		{ iface.empty () ? "osc.udp://127.0.1.1:" + udp_port + "/" : "osc.udp://" + iface + ":" + udp_port + "/", 0, "" },
		{ "osc.tcp://127.0.0.1:" + tcp_port + "/", 0, "" },
		{ "osc.tcp://" + host_name () + ":" + tcp_port + "/", 0, "" },
		{ "osc.udp://192.0.2.7:12345/", -1, "is not this machine" },
		{ "osc.udp://no-such-host.invalid:12345/", -1, "is not known" },
		{ "osc.udp://127.0.0.1:/", -1, "names no host and port" },
		{ "not a url", -1, "no OSC address" },
	};
	for (auto const& c : cases) {
		RecordingClient client;
		EXPECT_EQ (client.init (c.url.c_str ()), c.expected) << c.url << ": " << client.init_failure ();
		if (c.expected) {
			EXPECT_NE (client.init_failure ().find (c.why), std::string::npos) << c.url << ": " << client.init_failure ();
		}
	}
	lo_server_free (tcp);
}

/* nsmd names its host: the reply comes from the loopback address the system
 * picks for the way back, not from the address the host name resolves to,
 * and the client takes it as the manager's */
TEST (NsmClient, AnnouncesToTheManagerByItsHostName)
{
	TestManager m;
	RecordingClient c;
	std::string const url = "osc.udp://" + host_name () + ":" + std::to_string (lo_server_get_port (m.server)) + "/";
	ASSERT_EQ (c.init (url.c_str ()), 0) << c.init_failure ();
	c.announce ("Praxel", ":dirty:switch:", "praxel");
	exchange (m, c);
	ASSERT_TRUE (c.is_active ());
	lo_message om = open_message ("/tmp/nsm-session/by-name");
	m.send (c.url ().c_str (), "/nsm/client/open", om);
	lo_message_free (om);
	exchange (m, c);
	ASSERT_EQ (c.opened.size (), 1u);
	EXPECT_TRUE (m.got ("/reply", "/nsm/client/open"));
}

namespace {

/* A manager over TCP, as liblo serves one: it answers on the connection the
 * client made (the source of the client's message, which carries that
 * connection), and sends its commands there: the open and a save right
 * after its announce reply, two messages in one go. */
class TcpManager
{
public:
	TcpManager ()
	{
		server = lo_server_new_with_proto (0, LO_TCP, 0);
		lo_server_add_method (server, 0, 0, &TcpManager::any, this);
	}
	~TcpManager () { lo_server_free (server); }
	std::string url () const { return "osc.tcp://127.0.0.1:" + std::to_string (lo_server_get_port (server)) + "/"; }
	void poll ()
	{
		while (lo_server_recv_noblock (server, 0) > 0) {
		}
	}
	bool got (std::string const& r) const { return std::find (received.begin (), received.end (), r) != received.end (); }

	std::vector<std::string> received;
	lo_server server;

private:
	static int any (const char* path, const char* types, lo_arg** argv, int argc, lo_message msg, void* data)
	{
		TcpManager* self = static_cast<TcpManager*> (data);
		std::string r = path;
		if (argc > 0 && types[0] == 's') {
			r += std::string (" ") + reinterpret_cast<const char*> (argv[0]);
		}
		self->received.push_back (r);
		if (std::string (path) == "/nsm/server/announce") {
			lo_address src = lo_message_get_source (msg);
			lo_send_from (src, self->server, LO_TT_IMMEDIATE, "/reply", "ssss", "/nsm/server/announce", "hi", "TcpNSM", "");
			lo_send_from (src, self->server, LO_TT_IMMEDIATE, "/nsm/client/open", "sss", "/tmp/nsm-session/tcp", "Display", "nTCP");
			lo_send_from (src, self->server, LO_TT_IMMEDIATE, "/nsm/client/save", "");
		}
		return 0;
	}
};

} // namespace

TEST (NsmClient, SpeaksToAManagerOverTcp)
{
	TcpManager m;
	RecordingClient c;
	std::string const url = m.url ();
	ASSERT_EQ (c.init (url.c_str ()), 0) << c.init_failure ();
	EXPECT_EQ (c.url ().compare (0, 10, "osc.tcp://"), 0) << c.url ();
	c.announce ("Praxel", ":dirty:switch:", "praxel");
	for (int i = 0; i < 200 && !(m.got ("/reply /nsm/client/open") && m.got ("/reply /nsm/client/save")); ++i) {
		m.poll ();
		c.check (5);
	}
	ASSERT_TRUE (c.is_active ());
	EXPECT_STREQ (c.session_manager_name (), "TcpNSM");
	ASSERT_EQ (c.opened.size (), 1u);
	EXPECT_EQ (c.opened[0], "/tmp/nsm-session/tcp");
	EXPECT_STREQ (c.client_id (), "nTCP");
	EXPECT_EQ (c.saves, 1);
	EXPECT_TRUE (m.got ("/reply /nsm/client/open"));
	EXPECT_TRUE (m.got ("/reply /nsm/client/save"));

	c.is_dirty ();
	for (int i = 0; i < 100 && !m.got ("/nsm/client/is_dirty"); ++i) {
		m.poll ();
		c.check (5);
	}
	EXPECT_TRUE (m.got ("/nsm/client/is_dirty"));
}

namespace {

/* Notes on which thread each command ran; read from the test's thread. */
class ThreadedRecordingClient : public NSM::Client
{
public:
	~ThreadedRecordingClient () override { stop (); }

	struct Command {
		std::string what;
		std::thread::id thread;
	};
	std::vector<Command> commands ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _commands;
	}

protected:
	int command_open (const char* name, const char*, const char*, char**) override
	{
		note (std::string ("open ") + name);
		return 0;
	}
	int command_save (char**) override
	{
		note ("save");
		return 0;
	}

private:
	void note (std::string const& what)
	{
		std::lock_guard<std::mutex> lm (_lock);
		_commands.push_back (Command { what, std::this_thread::get_id () });
	}
	std::mutex _lock;
	std::vector<Command> _commands;
};

/* the manager answers until `done` holds (up to 20 s): the client is not polled */
template <typename F>
bool
manager_until (TestManager& m, F done)
{
	auto const end = std::chrono::steady_clock::now () + std::chrono::seconds (20);
	while (!done ()) {
		if (std::chrono::steady_clock::now () > end) {
			return false;
		}
		/* waits up to 10 ms for a message to the manager */
		lo_server_recv_noblock (m.server, 10);
		m.poll ();
	}
	return true;
}

} // namespace

/* A client made with init_thread answers the manager from a thread of its
 * own between start () and stop (): nobody polls it; stopped, the messages
 * wait for the next check () (or start ()), and a started client ends with
 * its thread. */
TEST (NsmClient, AThreadedClientAnswersFromItsOwnThreadWhileStarted)
{
	TestManager m;
	std::string const url = m.url ();
	std::thread::id const me = std::this_thread::get_id ();
	{
		ThreadedRecordingClient polled;
		ASSERT_EQ (polled.init (url.c_str ()), 0);
		EXPECT_FALSE (polled.threaded ());
		EXPECT_EQ (polled.start (), -1) << "a polled client has no thread to start";
	}

	auto c = std::make_unique<ThreadedRecordingClient> ();
	ASSERT_EQ (c->init_thread (url.c_str ()), 0) << c->init_failure ();
	EXPECT_TRUE (c->threaded ());
	ASSERT_EQ (c->start (), 0);
	EXPECT_EQ (c->start (), 0) << "started already";

	c->announce ("Praxel", ":dirty:switch:", "velmor7");
	ASSERT_TRUE (manager_until (m, [&] { return c->is_active (); }));
	EXPECT_STREQ (c->session_manager_name (), "TestNSM");

	lo_message om = open_message ("/tmp/nsm-session/threaded");
	m.send (c->url ().c_str (), "/nsm/client/open", om);
	lo_message_free (om);
	ASSERT_TRUE (manager_until (m, [&] { return m.got ("/reply", "/nsm/client/open"); }));
	std::vector<ThreadedRecordingClient::Command> cmds = c->commands ();
	ASSERT_EQ (cmds.size (), 1u);
	EXPECT_EQ (cmds[0].what, "open /tmp/nsm-session/threaded");
	EXPECT_NE (cmds[0].thread, me) << "the open ran on the caller's thread";

	/* reports from another thread while the client's thread receives */
	c->is_dirty ();
	ASSERT_TRUE (manager_until (m, [&] { return m.count ("/nsm/client/is_dirty") == 1; }));

	/* stopped: a save waits in the socket until the caller checks */
	c->stop ();
	lo_message sm = lo_message_new ();
	m.send (c->url ().c_str (), "/nsm/client/save", sm);
	for (int i = 0; i < 400 && c->commands ().size () < 2; ++i) {
		c->check (50);
	}
	cmds = c->commands ();
	ASSERT_EQ (cmds.size (), 2u);
	EXPECT_EQ (cmds[1].what, "save");
	EXPECT_EQ (cmds[1].thread, me) << "a stopped client's thread took the save";

	/* started again, it receives again; it ends with its thread running */
	ASSERT_EQ (c->start (), 0);
	m.send (c->url ().c_str (), "/nsm/client/save", sm);
	lo_message_free (sm);
	ASSERT_TRUE (manager_until (m, [&] { return m.count ("/reply") >= 3; }));
	cmds = c->commands ();
	ASSERT_EQ (cmds.size (), 3u);
	EXPECT_NE (cmds[2].thread, me);
	c.reset ();
}
