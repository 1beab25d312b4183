/* Archiving a session: its current state and the files it plays packed into one
 * compressed archive that unpacks into a session of the archive's name, its audio
 * optionally encoded as FLAC and the sources no region plays optionally left out. */

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/progress.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

/* One file of the archive: where it comes from (a file, or text made here),
 * its name below the archive's top folder, and whether it is encoded first. */
struct Packed {
	std::string from;
	std::string entry;
	std::string text;
	int encode_to = 0; /* 0, or the bits of the FLAC file it becomes */
	int64_t bytes = 0;
};

int64_t
file_size (std::string const& path)
{
	struct stat st;
	return stat (path.c_str (), &st) == 0 ? (int64_t) st.st_size : 0;
}

/* the sources that regions play: every region's own and master sources, but
 * not those of the region list's whole-file regions, which only list them */
void
collect_played (XMLNode const& node, bool in_region_list, std::set<std::string>& played)
{
	for (XMLNode const* c : node.children ()) {
		if (c->name () == "Region" && !in_region_list) {
			for (XMLProperty const* p : c->properties ()) {
				if (p->name ().compare (0, 7, "source-") == 0 || p->name ().compare (0, 14, "master-source-") == 0) {
					played.insert (p->value ());
				}
			}
		}
		collect_played (*c, false, played);
	}
}

/* a region of the region list made of a source left out goes with it */
bool
uses_any (XMLNode const& region, std::set<std::string> const& ids)
{
	for (XMLProperty const* p : region.properties ()) {
		if ((p->name ().compare (0, 7, "source-") == 0 || p->name ().compare (0, 14, "master-source-") == 0) && ids.count (p->value ())) {
			return true;
		}
	}
	return false;
}

/* the options that name folders of this machine: the archive brings its files */
void
clear_search_paths (XMLNode& node)
{
	for (XMLNode* c : node.children ()) {
		std::string n;
		if (c->get_property ("name", n) && (n == "audio-search-path" || n == "midi-search-path")) {
			c->set_property ("value", std::string ());
		}
		clear_search_paths (*c);
	}
}

/* Progress by bytes: encoding and packing each count the bytes they read.
 * The stage now under way is told as it changes: below 0 packing files into
 * the archive, above 1 encoding audio (the dialog names them). */
class ByteProgress
{
public:
	static constexpr float packing = -1.f;
	static constexpr float encoding = 2.f;

	ByteProgress (ZELT::Progress* p, int64_t total) : _p (p), _total (std::max<int64_t> (1, total)) {}
	void stage (float s)
	{
		if (_p && s != _stage) {
			_stage = s;
			_p->set_stage (s);
			/* the bar goes on from where it was */
			_p->set_progress ((float) ((double) _done / (double) _total));
		}
	}
	/* false once the user asked to stop */
	bool add (int64_t n)
	{
		_done += n;
		if (_p) {
			_p->set_progress ((float) ((double) _done / (double) _total));
			return !_p->cancelled ();
		}
		return true;
	}

private:
	ZELT::Progress* _p;
	int64_t _total;
	int64_t _done = 0;
	float _stage = 0.f;
};

/* `from` as FLAC of `bits` at `to`; 0, or the reason it failed */
std::string
encode_flac (std::string const& from, std::string const& to, int bits, ByteProgress& progress, bool& cancelled)
{
	SF_INFO in_info;
	memset (&in_info, 0, sizeof (in_info));
	SNDFILE* in = sf_open (from.c_str (), SFM_READ, &in_info);
	if (!in) {
		return ZELT::string_compose ("cannot read %1: %2", from, sf_strerror (0));
	}
	SF_INFO out_info;
	memset (&out_info, 0, sizeof (out_info));
	out_info.channels = in_info.channels;
	out_info.samplerate = in_info.samplerate;
	out_info.format = SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
	SNDFILE* out = sf_open (to.c_str (), SFM_WRITE, &out_info);
	if (!out) {
		sf_close (in);
		return ZELT::string_compose ("cannot write %1: %2", to, sf_strerror (0));
	}
	/* (material above full scale is clipped, as the fixed-point file holds it) */
	sf_command (out, SFC_SET_CLIPPING, 0, SF_TRUE);
	const sf_count_t block = 16384;
	std::vector<float> buf ((size_t) (block * in_info.channels));
	const int64_t in_bytes = file_size (from);
	const double bytes_per_frame = in_info.frames > 0 ? (double) in_bytes / (double) in_info.frames : 0;
	std::string err;
	for (;;) {
		const sf_count_t n = sf_readf_float (in, buf.data (), block);
		if (n <= 0) {
			break;
		}
		if (sf_writef_float (out, buf.data (), n) != n) {
			err = ZELT::string_compose ("cannot write %1: %2", to, sf_strerror (out));
			break;
		}
		if (!progress.add ((int64_t) (n * bytes_per_frame))) {
			cancelled = true;
			break;
		}
	}
	sf_close (in);
	if (sf_close (out) != 0 && err.empty ()) {
		err = ZELT::string_compose ("cannot write %1", to);
	}
	return err;
}

bool
is_flac (std::string const& path)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return false;
	}
	sf_close (sf);
	return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
}

std::string
stem_of (std::string const& name)
{
	const std::string::size_type dot = name.rfind ('.');
	return dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
}

} // namespace

int
Session::archive_session (std::string const& dest, std::string const& name, ArchiveEncode encode, int compression_level, bool only_used_sources,
                          ZELT::Progress* progress)
{
	if (dest.empty () || name.empty () || session_name_is_legal (name)) {
		ZELT::error << ZELT::string_compose ("the session cannot be archived as \"%1\"", name) << ZELT::endmsg;
		return -1;
	}
	if (!dir_exists (dest) && !make_dirs (dest)) {
		ZELT::error << ZELT::string_compose ("the folder %1 cannot be made: %2", dest, strerror (errno)) << ZELT::endmsg;
		return -2;
	}
	const std::string top = legalize_for_path (name);
	const std::string archive_path = path_join (dest, top + session_archive_suffix);
	if (file_exists (archive_path)) {
		/* an archive is never written over */
		ZELT::error << ZELT::string_compose ("%1 is there already", archive_path) << ZELT::endmsg;
		return -2;
	}
	/* what is archived is the state as it is now */
	if (save_state ("", false, false)) {
		return -1;
	}

	/* ---- the state as it unpacks: the session of the archive's name */
	std::unique_ptr<XMLNode> root (&state (false, true));
	root->set_property ("name", top);
	clear_search_paths (*root);

	const std::string old_sources = std::string (interchange_dir_name) + "/" + legalize_for_path (path_basename (_path)) + "/";
	const std::string new_sources = std::string (interchange_dir_name) + "/" + top + "/";
	const std::string audio_folder = new_sources + sound_dir_name + "/";
	const int flac_bits = encode == FLAC_16BIT ? 16 : encode == FLAC_24BIT ? 24 : 0;

	std::vector<Packed> packed;
	std::set<std::string> taken;      /* entry names in use */
	std::map<std::string, std::string> entry_of; /* file -> its entry (channels of one file share it) */

	XMLNode* media = root->child ("Media");
	XMLNode* sources = media ? media->child ("Sources") : nullptr;
	std::set<std::string> played;
	if (media) {
		for (XMLNode const* c : media->children ()) {
			collect_played (*c, c->name () == "Regions", played);
		}
	}
	std::set<std::string> left_out;
	if (sources) {
		std::vector<XMLNode*> drop;
		for (XMLNode* s : sources->children ("Source")) {
			std::string id, type;
			s->get_property ("id", id);
			s->get_property ("type", type);
			if (type != "audio") {
				continue;
			}
			if (only_used_sources && !played.count (id)) {
				left_out.insert (id);
				drop.push_back (s);
				continue;
			}
			std::shared_ptr<AudioFileSource> afs = std::dynamic_pointer_cast<AudioFileSource> (source_by_id (ZELT::ID (id)));
			if (!afs || afs->path ().empty () || !file_exists (afs->path ())) {
				/* missing now: it stays missing in the archive, as it is in the session */
				continue;
			}
			const std::string path = afs->path ();
			auto known = entry_of.find (path);
			if (known == entry_of.end ()) {
				const bool encoded = flac_bits && !is_flac (path);
				const std::string stem = stem_of (path_basename (path));
				const std::string ext = encoded ? std::string (".flac") : path_basename (path).substr (stem.size ());
				std::string base = stem + ext;
				/* two files of one name (from outside the session) each keep theirs */
				for (int k = 1; taken.count (audio_folder + base); ++k) {
					base = ZELT::string_compose ("%1-%2%3", stem, k, ext);
				}
				Packed p;
				p.from = path;
				p.entry = audio_folder + base;
				p.encode_to = encoded ? flac_bits : 0;
				p.bytes = file_size (path);
				taken.insert (p.entry);
				packed.push_back (p);
				known = entry_of.insert (std::make_pair (path, p.entry)).first;
			}
			/* found by its name in the archive's audio folder */
			s->set_property ("name", path_basename (known->second));
		}
		for (XMLNode* s : drop) {
			sources->remove_child_and_delete (s);
		}
		if (XMLNode* regions = media->child ("Regions")) {
			std::vector<XMLNode*> gone;
			for (XMLNode* r : regions->children ("Region")) {
				if (uses_any (*r, left_out)) {
					gone.push_back (r);
				}
			}
			for (XMLNode* r : gone) {
				regions->remove_child_and_delete (r);
			}
		}
	}

	/* ---- the state file and everything else of the session's folder that is
	 * the session's: not the other snapshots, backups, peaks, exports, the
	 * trash, nor the audio files no source brings */
	{
		XMLTree tree;
		tree.set_root (new XMLNode (*root));
		Packed p;
		p.entry = top + statefile_suffix;
		p.text = tree.write_buffer ();
		packed.insert (packed.begin (), p);
	}
	const std::string current = legalize_for_path (_current_snapshot_name);
	auto ends_with = [] (std::string const& s, std::string const& suffix) {
		return s.size () >= suffix.size () && s.compare (s.size () - suffix.size (), suffix.size (), suffix) == 0;
	};
	std::function<void (std::string const&, std::string const&)> walk = [&] (std::string const& from, std::string const& rel) {
		DIR* d = opendir (from.c_str ());
		if (!d) {
			return;
		}
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n == "." || n == "..") {
				continue;
			}
			const std::string full = path_join (from, n);
			std::string r = rel.empty () ? n : rel + "/" + n;
			struct stat st;
			if (lstat (full.c_str (), &st)) {
				continue;
			}
			if (S_ISDIR (st.st_mode)) {
				if (rel.empty () && (n == peak_dir_name || n == dead_dir_name || n == export_dir_name || n == "backup")) {
					continue;
				}
				walk (full, r);
				continue;
			}
			if (!S_ISREG (st.st_mode)) {
				continue;
			}
			if (n.find (backup_suffix) != std::string::npos || n.find (temp_suffix) != std::string::npos || ends_with (n, pending_suffix)) {
				continue;
			}
			if (rel.empty () && ends_with (n, statefile_suffix)) {
				/* the state is written above; the other snapshots stay behind */
				continue;
			}
			if (rel.empty () && ends_with (n, history_suffix)) {
				if (n != current + history_suffix) {
					continue;
				}
				r = top + history_suffix;
			}
			/* the audio files come with their sources */
			if (r.compare (0, old_sources.size () + strlen (sound_dir_name) + 1, old_sources + sound_dir_name + "/") == 0) {
				continue;
			}
			if (r.compare (0, old_sources.size (), old_sources) == 0) {
				/* the source folders are named after the session */
				r = new_sources + r.substr (old_sources.size ());
			}
			if (taken.count (r)) {
				continue;
			}
			Packed p;
			p.from = full;
			p.entry = r;
			p.bytes = (int64_t) st.st_size;
			taken.insert (r);
			packed.push_back (p);
		}
		closedir (d);
	};
	walk (_path, "");

	/* ---- writing */
	int64_t total = 0;
	for (Packed const& p : packed) {
		total += p.bytes * (p.encode_to ? 2 : 1);
	}
	ByteProgress bytes (progress, total);
	bytes.stage (ByteProgress::packing);

	struct archive* a = archive_write_new ();
	if (!a || archive_write_set_format_pax_restricted (a) != ARCHIVE_OK) {
		if (a) {
			archive_write_free (a);
		}
		return -5;
	}
	{
		/* the file is what its name says, an xz stream, whatever the level:
		 * "none" is the lightest xz has */
		char opt[32];
		snprintf (opt, sizeof (opt), "xz:compression-level=%d", std::max (0, std::min (9, compression_level)));
		if (archive_write_add_filter_xz (a) != ARCHIVE_OK || archive_write_set_options (a, opt) != ARCHIVE_OK) {
			archive_write_free (a);
			return -4;
		}
	}
	const std::string part = archive_path + temp_suffix;
	if (archive_write_open_filename (a, part.c_str ()) != ARCHIVE_OK) {
		ZELT::error << ZELT::string_compose ("cannot write %1: %2", archive_path, archive_error_string (a) ? archive_error_string (a) : strerror (errno)) << ZELT::endmsg;
		archive_write_free (a);
		::unlink (part.c_str ());
		return -2;
	}
	const std::string scratch = path_join (dest, "." + top + ".encoding" + temp_suffix);

	int ret = 0;
	bool cancelled = false;
	for (Packed const& p : packed) {
		std::string from = p.from;
		std::string encoded;
		if (p.encode_to) {
			make_dirs (scratch);
			encoded = path_join (scratch, path_basename (p.entry));
			bytes.stage (ByteProgress::encoding);
			const std::string err = encode_flac (p.from, encoded, p.encode_to, bytes, cancelled);
			if (cancelled) {
				::unlink (encoded.c_str ());
				break;
			}
			if (!err.empty ()) {
				ZELT::error << err << ZELT::endmsg;
				::unlink (encoded.c_str ());
				ret = -1;
				break;
			}
			from = encoded;
		}
		bytes.stage (ByteProgress::packing);
		const int64_t size = from.empty () ? (int64_t) p.text.size () : file_size (from);
		struct archive_entry* e = archive_entry_new ();
		archive_entry_set_pathname (e, (top + "/" + p.entry).c_str ());
		archive_entry_set_size (e, size);
		archive_entry_set_filetype (e, AE_IFREG);
		archive_entry_set_perm (e, 0644);
		archive_entry_set_mtime (e, time (0), 0);
		if (archive_write_header (a, e) != ARCHIVE_OK) {
			archive_entry_free (e);
			ret = -3;
			break;
		}
		archive_entry_free (e);
		if (from.empty ()) {
			if (archive_write_data (a, p.text.data (), p.text.size ()) < 0) {
				ret = -3;
				break;
			}
			continue;
		}
		std::ifstream in (from, std::ios::binary);
		std::vector<char> buf (1 << 16);
		const double scale = size > 0 ? (double) p.bytes / (double) size : 0;
		while (in && ret == 0 && !cancelled) {
			in.read (buf.data (), (std::streamsize) buf.size ());
			const std::streamsize n = in.gcount ();
			if (n > 0 && archive_write_data (a, buf.data (), (size_t) n) < 0) {
				ret = -3;
			}
			cancelled = !bytes.add ((int64_t) (n * scale));
		}
		if (!encoded.empty ()) {
			::unlink (encoded.c_str ());
		}
		if (ret || cancelled) {
			break;
		}
	}
	if (!ret && !cancelled && archive_write_close (a) != ARCHIVE_OK) {
		ret = -3;
	}
	if (ret == -3) {
		ZELT::error << ZELT::string_compose ("cannot write %1: %2", archive_path, archive_error_string (a) ? archive_error_string (a) : strerror (errno)) << ZELT::endmsg;
	}
	archive_write_free (a);
	remove_directory (scratch);
	if (cancelled) {
		ZELT::error << ZELT::string_compose ("the archive %1 was not made: archiving was cancelled", archive_path) << ZELT::endmsg;
		ret = -1;
	}
	if (ret) {
		::unlink (part.c_str ());
		return ret;
	}
	if (::rename (part.c_str (), archive_path.c_str ())) {
		ZELT::error << ZELT::string_compose ("cannot write %1: %2", archive_path, strerror (errno)) << ZELT::endmsg;
		::unlink (part.c_str ());
		return -3;
	}
	if (progress) {
		progress->set_progress (1.f);
	}
	return 0;
}
