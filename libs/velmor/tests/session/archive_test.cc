#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "fixture.h"
#include "velmor/session/session_archive.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

struct Entry {
	std::string name;
	std::string data;
	int type; /* AE_IFREG, AE_IFDIR, AE_IFLNK */
	std::string link;
};

void
write_archive (std::string const& path, std::vector<Entry> const& entries)
{
	struct archive* a = archive_write_new ();
	archive_write_add_filter_xz (a);
	archive_write_set_format_pax_restricted (a);
	ASSERT_EQ (archive_write_open_filename (a, path.c_str ()), ARCHIVE_OK);
	for (auto const& e : entries) {
		struct archive_entry* ae = archive_entry_new ();
		archive_entry_set_pathname (ae, e.name.c_str ());
		archive_entry_set_filetype (ae, e.type);
		archive_entry_set_perm (ae, 0644);
		if (e.type == AE_IFLNK) {
			archive_entry_set_symlink (ae, e.link.c_str ());
		}
		archive_entry_set_size (ae, e.type == AE_IFREG ? e.data.size () : 0);
		archive_write_header (a, ae);
		if (e.type == AE_IFREG) {
			archive_write_data (a, e.data.data (), e.data.size ());
		}
		archive_entry_free (ae);
	}
	archive_write_close (a);
	archive_write_free (a);
}

} // namespace

class ArchiveTest : public EngineTest
{
};

TEST_F (ArchiveTest, EntriesLeavingTheTargetAreRefusedAndNothingIsWritten)
{
	const std::string target = _dir + "/unpack";
	make_dirs (target);
	const std::string state = "<?xml version=\"1.0\"?><Session version=\"1000\"/>";
	struct Case {
		const char* what;
		std::vector<Entry> entries;
	} cases[] = {
		{ "dot-dot", { { "s/s.praxel", state, AE_IFREG, "" }, { "s/../../evil", "x", AE_IFREG, "" } } },
		{ "dot-dot first", { { "../evil", "x", AE_IFREG, "" }, { "s/s.praxel", state, AE_IFREG, "" } } },
		{ "absolute", { { "s/s.praxel", state, AE_IFREG, "" }, { "/tmp/velmor-evil-absolute", "x", AE_IFREG, "" } } },
		{ "symlink", { { "s/s.praxel", state, AE_IFREG, "" }, { "s/link", "", AE_IFLNK, "/etc/passwd" } } },
	};
	for (auto const& c : cases) {
		const std::string arch = _dir + "/evil.tar.xz";
		write_archive (arch, c.entries);
		std::string path, snap;
		EXPECT_EQ (inflate_session (arch, target, path, snap), -2) << c.what;
		/* nothing at all was unpacked */
		EXPECT_FALSE (file_exists (target + "/s")) << c.what;
		EXPECT_FALSE (file_exists (_dir + "/evil")) << c.what;
		EXPECT_FALSE (file_exists ("/tmp/velmor-evil-absolute")) << c.what;
		EXPECT_FALSE (inflate_error (-2).empty ());
	}
	/* a file that is not an archive */
	{
		const std::string notarch = _dir + "/plain.txt";
		std::ofstream (notarch) << "hello";
		std::string path, snap;
		EXPECT_GT (inflate_session (notarch, target, path, snap), 0);
	}
}

TEST_F (ArchiveTest, ArchivedSessionUnpacksAndOpens)
{
	new_session ("arch");
	_session->new_audio_track (1, 2, nullptr, 2, "Gtr", PresentationInfo::max_order);
	ASSERT_EQ (_session->archive_session (_dir + "/out", "packed", Session::NO_ENCODE, 6, false, nullptr), 0);
	const std::string arch = _dir + "/out/packed" + session_archive_suffix;
	ASSERT_TRUE (file_exists (arch));
	_session.reset ();

	std::string path, snap;
	ASSERT_EQ (inflate_session (arch, _dir + "/restore", path, snap), 0);
	EXPECT_EQ (path, _dir + "/restore/packed");
	EXPECT_EQ (snap, "packed");
	/* unpacking again over it is refused */
	std::string p2, s2;
	EXPECT_EQ (inflate_session (arch, _dir + "/restore", p2, s2), -4);
	_session.reset (new Session (*_engine, path, snap));
	EXPECT_TRUE (_session->route_by_name ("Gtr 1"));
	EXPECT_TRUE (_session->route_by_name ("Gtr 2"));
}
