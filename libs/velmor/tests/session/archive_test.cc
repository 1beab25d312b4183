/*
 * Pins down what inflate_session does with an archive and a target folder: the code it returns,
 * the text inflate_error has for that code, and what is on disk afterwards. A result of 0 is
 * success, the negative codes tested are refusals, and a plain text file gives a positive one.
 * Archives are built through libarchive by write_archive, put together as raw tar bytes around
 * tar_header, or made by archiving a live session. Refused cases of a test share one target
 * folder, so whatever one leaves behind can upset the next.
 */
#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture.h"
#include "velmor/session/session_archive.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using VelmorTest::tar_header;

namespace {

// One archive member for write_archive; data is used only for AE_IFREG and link only for AE_IFLNK,
// so the field that does not apply stays empty.
struct Entry {
	std::string name;
	std::string data;
	int type; /* AE_IFREG, AE_IFDIR, AE_IFLNK */
	std::string link;
};

// Returns void because ASSERT_EQ leaves with a bare return; that ends this function only, and the
// calling test goes on.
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
		// The size belongs to the header, so it is set before archive_write_header; a member
		// without data must say 0.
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
		// Where the good state file comes first, an unpacker that judged names only as it reached
		// them would already have made target/s.
		std::vector<Entry> entries;
	} cases[] = {
		{ "dot-dot", { { "s/s.praxel", state, AE_IFREG, "" }, { "s/../../evil", "x", AE_IFREG, "" } } },
		{ "dot-dot first", { { "../evil", "x", AE_IFREG, "" }, { "s/s.praxel", state, AE_IFREG, "" } } },
		{ "absolute", { { "s/s.praxel", state, AE_IFREG, "" }, { "/tmp/velmor-evil-absolute", "x", AE_IFREG, "" } } },
	};
	for (auto const& c : cases) {
		const std::string arch = _dir + "/evil.tar.xz";
		write_archive (arch, c.entries);
		std::string path, snap;
		EXPECT_EQ (inflate_session (arch, target, path, snap), -2) << c.what;
		/* nothing at all was unpacked */
		EXPECT_FALSE (file_exists (target + "/s")) << c.what;
		// Both dot-dot names lead here: from _dir/unpack, "s/../../evil" goes into s, back to
		// unpack, up to _dir and ends at _dir/evil.
		EXPECT_FALSE (file_exists (_dir + "/evil")) << c.what;
		EXPECT_FALSE (file_exists ("/tmp/velmor-evil-absolute")) << c.what;
		EXPECT_FALSE (inflate_error (-2).empty ());
	}
	/* a file that is not an archive */
	{
		const std::string notarch = _dir + "/plain.txt";
		// The temporary stream is closed at the end of this statement, so the text is on disk
		// before it is read.
		std::ofstream (notarch) << "hello";
		std::string path, snap;
		EXPECT_GT (inflate_session (notarch, target, path, snap), 0);
	}
}

/* Each refusal names its real reason, and nothing is written: links and special files
 * are not "outside the target folder", and an archive claiming more than the disk holds
 * (a 625 KB file once wrote 4.29 GB) is refused at its first header. */
TEST_F (ArchiveTest, LinksSpecialFilesAndOversizedArchivesAreRefusedForWhatTheyAre)
{
	const std::string target = _dir + "/unpack";
	make_dirs (target);
	const std::string state = "<?xml version=\"1.0\"?><Session version=\"1000\"/>";
	// Tar data fills whole 512-byte blocks: the 46 bytes of state get 466 zeros, so the next
	// header starts on a block boundary. The header still says 46. A state longer than 512 would
	// wrap the unsigned subtraction.
	const std::string padded_state = state + std::string (512 - state.size (), '\0');
	struct Case {
		const char* what;
		std::string bytes; /* a plain tar */
		int result;
		const char* reason;
	};
	// The quoted digit is tar's type flag: '0' file, '1' hard link, '2' symlink, '3' character
	// device, '6' fifo. The last case claims 1ull << 50 = 1125899906842624 bytes with none behind
	// the header, so the test archive stays tiny.
	const Case cases[] = {
		{ "symlink", tar_header ("s/s.praxel", state.size (), '0') + padded_state + tar_header ("s/link", 0, '2', "/etc/passwd"), -6, "link" },
		{ "hard link", tar_header ("s/s.praxel", state.size (), '0') + padded_state + tar_header ("s/hard", 0, '1', "s/s.praxel"), -6, "link" },
		{ "fifo", tar_header ("s/s.praxel", state.size (), '0') + padded_state + tar_header ("s/pipe", 0, '6'), -7, "fifo" },
		{ "character device", tar_header ("s/s.praxel", state.size (), '0') + padded_state + tar_header ("s/dev", 0, '3'), -7, "device" },
		{ "an entry of a petabyte", tar_header ("s/s.praxel", state.size (), '0') + padded_state + tar_header ("s/huge.wav", 1ull << 50, '0'), -8,
		  "free space" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		const std::string arch = _dir + "/hostile.tar";
		{
			std::ofstream out (arch, std::ios::binary | std::ios::trunc);
			// Two zero blocks of 512 bytes mark the end of a tar.
			out << c.bytes << std::string (1024, '\0');
		}
		std::string path, snap;
		const int r = inflate_session (arch, target, path, snap);
		EXPECT_EQ (r, c.result);
		EXPECT_NE (inflate_error (r).find (c.reason), std::string::npos) << inflate_error (r);
		EXPECT_EQ (inflate_error (r).find ("outside"), std::string::npos) << inflate_error (r);
		EXPECT_FALSE (file_exists (target + "/s"));
	}
	/* the same header for a small file unpacks */
	const std::string arch = _dir + "/fine.tar";
	{
		std::ofstream out (arch, std::ios::binary | std::ios::trunc);
		out << tar_header ("s/s.praxel", state.size (), '0') << padded_state << std::string (1024, '\0');
	}
	std::string path, snap;
	// Uses the refused cases' target, so it also needs them to have left no s folder there.
	EXPECT_EQ (inflate_session (arch, target, path, snap), 0);
	EXPECT_TRUE (file_exists (target + "/s/s.praxel"));
}

/* A target that is a link to another folder is refused as links inside an
 * archive are: nothing lands in the folder it points to. So is a link in the
 * target where the session's folder would go, even one that points nowhere. */
TEST_F (ArchiveTest, ATargetThatIsALinkIsRefusedAndNothingIsWrittenThroughIt)
{
	const std::string state = "<?xml version=\"1.0\"?><Session version=\"1000\"/>";
	const std::string padded_state = state + std::string (512 - state.size (), '\0');
	const std::string arch = _dir + "/fine.tar";
	{
		std::ofstream out (arch, std::ios::binary | std::ios::trunc);
		out << tar_header ("s/s.praxel", state.size (), '0') << padded_state << std::string (1024, '\0');
	}
	const std::string elsewhere = _dir + "/elsewhere";
	make_dirs (elsewhere);
	make_dirs (_dir + "/real");
	ASSERT_EQ (symlink (elsewhere.c_str (), (_dir + "/linked").c_str ()), 0);
	// Nothing makes elsewhere/s, so this link dangles: a check that follows links finds nothing at
	// real/s although the name is taken.
	ASSERT_EQ (symlink ((elsewhere + "/s").c_str (), (_dir + "/real/s").c_str ()), 0);
	struct Case {
		const char* what;
		std::string target;
		int result;
	};
	// A trailing slash makes the system resolve the link even for lstat, so that spelling needs
	// its own case.
	const Case cases[] = {
		{ "the target is a link to another folder", _dir + "/linked", -9 },
		{ "... named with a slash at its end", _dir + "/linked/", -9 },
		{ "the session's folder in the target is a link to nothing", _dir + "/real", -4 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		std::string path, snap;
		const int r = inflate_session (arch, c.target, path, snap);
		EXPECT_EQ (r, c.result) << inflate_error (r);
		// One path serves all the cases, since linked/s and real/s both lead to elsewhere/s.
		EXPECT_FALSE (file_exists (elsewhere + "/s/s.praxel")) << "the archive was unpacked through the link";
		EXPECT_TRUE (path.empty ());
	}
	EXPECT_NE (inflate_error (-9).find ("link"), std::string::npos);
	/* the real folder itself takes it */
	std::string path, snap;
	// Here unpack has not been made beforehand by the test, unlike in the tests above.
	EXPECT_EQ (inflate_session (arch, _dir + "/unpack", path, snap), 0);
	EXPECT_TRUE (file_exists (_dir + "/unpack/s/s.praxel"));
}

TEST_F (ArchiveTest, ArchivedSessionUnpacksAndOpens)
{
	new_session ("arch");
	_session->new_audio_track (1, 2, nullptr, 2, "Gtr", PresentationInfo::max_order);
	ASSERT_EQ (_session->archive_session (_dir + "/out", "packed", Session::NO_ENCODE, 6, false, nullptr), 0);
	const std::string arch = _dir + "/out/packed" + session_archive_suffix;
	ASSERT_TRUE (file_exists (arch));
	// The live session is let go first, so what opens below comes from the unpacked copy.
	_session.reset ();

	std::string path, snap;
	ASSERT_EQ (inflate_session (arch, _dir + "/restore", path, snap), 0);
	EXPECT_EQ (path, _dir + "/restore/packed");
	EXPECT_EQ (snap, "packed");
	/* unpacking again over it is refused */
	std::string p2, s2;
	// Separate strings keep path and snap as the successful unpacking set them, for the Session
	// opened next.
	EXPECT_EQ (inflate_session (arch, _dir + "/restore", p2, s2), -4);
	_session.reset (new Session (*_engine, path, snap));
	EXPECT_TRUE (_session->route_by_name ("Gtr 1"));
	EXPECT_TRUE (_session->route_by_name ("Gtr 2"));
}
