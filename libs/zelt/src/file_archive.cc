/*
 * Packs and unpacks archives with libarchive and downloads files with libcurl. FileArchive does
 * its work in the calling thread; Inflater runs inflate() in a thread of its own, and Downloader
 * does the same with a transfer. The two threaded classes report through atomic status values, and
 * their destructors join the thread. New archives and downloads are written under a temporary name
 * and renamed when complete, so a failure leaves an existing file of the final name as it was.
 */
#include "zelt/file_archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include "zelt/curl_library.h"

#include "zelt/ccurl.h"
#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/pthread_utils.h"
#include "zelt/transmitter.h"

namespace ZELT {

namespace {

/* entry names that would leave the destination are refused */
bool
safe_entry_name(const std::string& name)
{
	if (name.empty() || name[0] == '/') {
		return false;
	}
	std::string::size_type start = 0;
	while (start <= name.size()) {
		std::string::size_type slash = name.find('/', start);
		std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
		// Whole parts are compared, so "a..b/c" passes while "a/../b" is refused.
		if (part == "..") {
			return false;
		}
		if (slash == std::string::npos) {
			break;
		}
		start = slash + 1;
	}
	return true;
}

int
copy_data(struct archive* ar, struct archive* aw)
{
	const void* buff;
	size_t size;
	la_int64_t offset;
	for (;;) {
		// The block's offset is passed on to the writer, so gaps in sparse files are kept. The end
		// of the entry counts as success, and a warning from the reader already ends the copy.
		int r = archive_read_data_block(ar, &buff, &size, &offset);
		if (r == ARCHIVE_EOF) {
			return ARCHIVE_OK;
		}
		if (r < ARCHIVE_OK) {
			return r;
		}
		if (archive_write_data_block(aw, buff, size, offset) < ARCHIVE_OK) {
			return ARCHIVE_FATAL;
		}
	}
}

} // namespace

FileArchive::FileArchive(const std::string& path, Progress* p) : _path(path), _progress(p) {}

int
FileArchive::inflate(const std::string& destdir)
{
	if (!make_directories(destdir)) {
		ZELT::error << string_compose("cannot make folder %1", destdir) << endmsg;
		return -1;
	}
	// The size of the packed file, used as the full scale for progress; -1 when it can't be read,
	// and then no fraction is reported.
	int64_t total = file_size(_path);

	struct archive* a = archive_read_new();
	archive_read_support_filter_all(a);
	archive_read_support_format_all(a);
	if (archive_read_open_filename(a, _path.c_str(), 65536) != ARCHIVE_OK) {
		ZELT::error << string_compose("cannot open archive %1: %2", _path, archive_error_string(a)) << endmsg;
		archive_read_free(a);
		return -1;
	}
	struct archive* ext = archive_write_disk_new();
	/* entry names are checked below and then put under destdir (so they become absolute);
	 * links stored in archives are not made at all, so nothing is written through one,
	 * nor through a link on the way. The archive's modes are not taken: what is
	 * unpacked is a new file of the user's, made under the user's umask. */
	archive_write_disk_set_options(ext, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
	archive_write_disk_set_standard_lookup(ext);

	int ret = 0;
	struct archive_entry* entry;
	for (;;) {
		int r = archive_read_next_header(a, &entry);
		if (r == ARCHIVE_EOF) {
			break;
		}
		// Warnings lie above this limit, so the entry is still used; only failed and fatal results
		// end the loop.
		if (r < ARCHIVE_WARN) {
			ZELT::error << string_compose("archive %1: %2", _path, archive_error_string(a)) << endmsg;
			ret = -1;
			break;
		}
		const char* name = archive_entry_pathname(entry);
		std::string n = name ? name : "";
		if (!safe_entry_name(n)) {
			ZELT::error << string_compose("archive %1: refusing entry \"%2\" outside the destination", _path, n) << endmsg;
			ret = -1;
			break;
		}
		/* hard links must stay inside too */
		if (const char* hl = archive_entry_hardlink(entry)) {
			if (!safe_entry_name(hl)) {
				ret = -1;
				break;
			}
			archive_entry_set_hardlink(entry, build_path(destdir, hl).c_str());
		}
		archive_entry_set_pathname(entry, build_path(destdir, n).c_str());
		/* no owners, no special files */
		mode_t type = archive_entry_filetype(entry);
		if (type != AE_IFREG && type != AE_IFDIR) {
			// Skipped without counting as an error: ret stays as it is, and the next header call
			// passes over the entry's data.
			continue;
		}
		archive_entry_set_perm(entry, type == AE_IFDIR ? 0777 : 0666);
		archive_entry_set_uid(entry, ::getuid());
		archive_entry_set_gid(entry, ::getgid());
		if (archive_write_header(ext, entry) < ARCHIVE_OK) {
			ZELT::error << string_compose("archive %1: %2", _path, archive_error_string(ext)) << endmsg;
			ret = -1;
			break;
		}
		if (archive_entry_size(entry) > 0 && copy_data(a, ext) < ARCHIVE_OK) {
			ZELT::error << string_compose("archive %1: %2", _path, archive_error_string(ext)) << endmsg;
			ret = -1;
			break;
		}
		archive_write_finish_entry(ext);

		// Filter -1 counts bytes taken from the archive file itself, so the figure compares with
		// total, which is the packed size too.
		size_t done = static_cast<size_t>(archive_filter_bytes(a, -1));
		progress(done, total > 0 ? static_cast<size_t>(total) : 0);
		if (_progress) {
			if (total > 0) {
				_progress->set_progress(static_cast<float>(done) / static_cast<float>(total));
			}
			// Looked at once per entry, after the entry is finished. The result is then 1, unlike
			// -1 for errors, and what was unpacked so far stays in place.
			if (_progress->cancelled()) {
				ret = 1;
				break;
			}
		}
	}
	// Every way out of the loop comes through here, so both handles are freed on error and on
	// cancel too.
	archive_read_close(a);
	archive_read_free(a);
	// libarchive sets folder times when the disk writer closes, since files unpacked later would
	// change them again.
	archive_write_close(ext);
	archive_write_free(ext);
	return ret;
}

std::vector<std::string>
FileArchive::contents()
{
	std::vector<std::string> names;
	struct archive* a = archive_read_new();
	archive_read_support_filter_all(a);
	archive_read_support_format_all(a);
	// An archive that can't be opened gives the same empty list as one without entries, and no
	// message.
	if (archive_read_open_filename(a, _path.c_str(), 65536) != ARCHIVE_OK) {
		archive_read_free(a);
		return names;
	}
	struct archive_entry* entry;
	while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
		const char* n = archive_entry_pathname(entry);
		names.push_back(n ? n : "");
		archive_read_data_skip(a);
	}
	archive_read_close(a);
	archive_read_free(a);
	return names;
}

std::string
FileArchive::next_file_name()
{
	// Reads the headers of the whole archive to get its first name. Nothing is remembered between
	// calls, so calling again doesn't move on to the next entry.
	std::vector<std::string> c = contents();
	return c.empty() ? std::string() : c.front();
}

int
FileArchive::create(const std::string& srcdir, CompressionLevel level)
{
	std::string src = srcdir;
	// Trailing slashes go first, or the last part would be empty. "/a/b/" becomes "/a/b" with top
	// "b", and a file "/a/b/c/x.wav" is stored as "b/c/x.wav".
	while (src.size() > 1 && src.back() == '/') {
		src.pop_back();
	}
	std::string::size_type slash = src.find_last_of('/');
	std::string parent = slash == std::string::npos ? std::string(".") : src.substr(0, slash);
	std::string top = slash == std::string::npos ? src : src.substr(slash + 1);

	std::map<std::string, std::string> filemap;
	std::vector<std::string> files;
	Searchpath sp(src);
	find_files_matching_filter(files, sp, [](const std::string&) { return true; }, true, true, true);
	for (auto const& f : files) {
		// Cuts by length alone, which depends on each found path beginning with src exactly as it
		// is spelled here.
		filemap[f] = top + f.substr(src.size());
	}
	(void)parent;
	return create(filemap, level);
}

int
FileArchive::create(const std::map<std::string, std::string>& filemap, CompressionLevel level)
{
	size_t total = 0;
	for (auto const& f : filemap) {
		int64_t s = file_size(f.first);
		if (s > 0) {
			total += static_cast<size_t>(s);
		}
	}

	struct archive* a = archive_write_new();
	archive_write_set_format_pax_restricted(a);
	// A negative level leaves out the filter and gives a plain tar archive. Levels above 9 are
	// capped: 12 becomes "compression-level=9".
	if (level >= 0) {
		archive_write_add_filter_xz(a);
		std::string opt = string_compose("compression-level=%1", level > 9 ? 9 : level);
		archive_write_set_options(a, opt.c_str());
	}
	std::string tmp = _path + ".tmp";
	if (archive_write_open_filename(a, tmp.c_str()) != ARCHIVE_OK) {
		ZELT::error << string_compose("cannot write archive %1: %2", _path, archive_error_string(a)) << endmsg;
		archive_write_free(a);
		return -1;
	}

	int ret = 0;
	size_t done = 0;
	std::vector<char> buf(65536);
	for (auto const& f : filemap) {
		struct stat st;
		// stat() follows links, so a link to a file is stored with that file's contents. Anything
		// else that isn't a regular file, or has vanished since, is left out without an error.
		if (::stat(f.first.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
			continue;
		}
		int fd = ::open(f.first.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0) {
			ZELT::error << string_compose("cannot read %1: %2", f.first, strerror(errno)) << endmsg;
			ret = -1;
			break;
		}
		struct archive_entry* entry = archive_entry_new();
		archive_entry_set_pathname(entry, f.second.c_str());
		// The size has to be known before any data, because the tar header comes ahead of the
		// contents.
		archive_entry_set_size(entry, st.st_size);
		archive_entry_set_filetype(entry, AE_IFREG);
		archive_entry_set_perm(entry, st.st_mode & 0777);
		archive_entry_set_mtime(entry, st.st_mtime, 0);
		archive_write_header(a, entry);
		ssize_t n;
		while ((n = ::read(fd, buf.data(), buf.size())) > 0) {
			archive_write_data(a, buf.data(), static_cast<size_t>(n));
			// Counts unpacked bytes, to match total, which is the sum of the source sizes.
			done += static_cast<size_t>(n);
			progress(done, total);
			if (_progress && total > 0) {
				_progress->set_progress(static_cast<float>(done) / static_cast<float>(total));
			}
		}
		::close(fd);
		archive_entry_free(entry);
		// Checked between files, so a large file is finished before a cancel takes effect; the
		// result is 1 and the temporary archive is deleted below.
		if (_progress && _progress->cancelled()) {
			ret = 1;
			break;
		}
	}
	// Closing writes out what is still buffered, so a full disk may show up only here. An earlier
	// error or cancel keeps its own result.
	if (archive_write_close(a) != ARCHIVE_OK && ret == 0) {
		ZELT::error << string_compose("cannot write archive %1: %2", _path, archive_error_string(a)) << endmsg;
		ret = -1;
	}
	archive_write_free(a);
	if (ret == 0) {
		if (::rename(tmp.c_str(), _path.c_str()) != 0) {
			ret = -1;
		}
	}
	if (ret != 0) {
		::unlink(tmp.c_str());
	}
	return ret;
}

/* ---------------------------------------------------------------- Inflater */

Inflater::Inflater(const std::string& archive_path, const std::string& destdir)
    : FileArchive(archive_path), _destdir(destdir), _status(-1)
{
}

Inflater::~Inflater()
{
	// Waits for the unpacking to end, however long it takes, since destroying a std::thread that
	// is still joinable ends the process.
	if (_thread.joinable()) {
		_thread.join();
	}
}

int
Inflater::start()
{
	// The thread is joined only in the destructor, so an object can be started once; later calls
	// give -1 even after the work is done.
	if (_thread.joinable()) {
		return -1;
	}
	_status.store(-1);
	// Connected before the thread exists, so that no early progress is missed.
	progress.connect_same_thread(_progress_connection, [this](size_t done, size_t total) {
		if (total > 0) {
			ProgressChanged(static_cast<float>(done) / static_cast<float>(total));
		}
	});
	_thread = std::thread([this] { run(); });
	return 0;
}

void
Inflater::run()
{
	pthread_set_name("Inflater");
	int r = inflate(_destdir);
	// Sent after a failure as well, and before _status changes. A listener that gets 1.0 may still
	// read -1 there; the outcome is 0 for success and 1 for an error.
	ProgressChanged(1.0f);
	_status.store(r == 0 ? 0 : 1);
}

/* ---------------------------------------------------------------- Downloader */

Downloader::Downloader(const std::string& url, const std::string& destdir)
    : _url(url), _destdir(destdir), _cancel(false), _download_size(0), _downloaded(0), _status(0), _file(nullptr)
    , _max_bytes(uint64_t(16) << 30), _max_seconds(6 * 3600), _too_big(false)
{
	if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
		throw std::invalid_argument("only http and https addresses can be downloaded");
	}
	if (!is_directory(destdir)) {
		throw std::invalid_argument("the download folder does not exist");
	}
	/* the file is named after the last part of the path, never anything that climbs */
	std::string path = url.substr(url.find("//") + 2);
	// The query is cut off before the last slash is looked for, as it may hold slashes itself:
	// "host/a.zip?next=/b" must give "a.zip", not "b". An address that ends in a slash or has no
	// path is saved as "download".
	std::string::size_type q = path.find_first_of("?#");
	if (q != std::string::npos) {
		path = path.substr(0, q);
	}
	std::string::size_type slash = path.find_last_of('/');
	std::string name = slash == std::string::npos ? std::string() : path.substr(slash + 1);
	if (name.empty() || name == "." || name == "..") {
		name = "download";
	}
	_file_path = build_path(destdir, name);
}

void
Downloader::set_limits(uint64_t max_bytes, long max_seconds)
{
	// Call this before start(), as download() hands both limits to the transfer when it begins. A
	// max_bytes of 0 turns off the size check in write_callback(). The constructor's defaults are
	// 16 << 30 = 17179869184 bytes and 6 * 3600 = 21600 seconds.
	_max_bytes = max_bytes;
	_max_seconds = max_seconds;
}

Downloader::~Downloader()
{
	// The flag has to be set before the join in cleanup(), which would otherwise wait for the
	// whole transfer.
	cancel();
	cleanup();
}

std::string
Downloader::download_path() const
{
	return _file_path;
}

double
Downloader::progress() const
{
	uint64_t total = _download_size.load();
	// A size of 0 means that it isn't known yet; returning early also avoids dividing by it.
	if (total == 0) {
		return 0.0;
	}
	return static_cast<double>(_downloaded.load()) / static_cast<double>(total);
}

int
Downloader::start()
{
	// Assigning to a std::thread that is still joinable would end the process, so cleanup() has to
	// come first even when the download is over.
	if (_thread.joinable()) {
		return -1;
	}
	_cancel = false;
	_status = 0;
	_thread = std::thread([this] { download(); });
	return 0;
}

void
Downloader::cancel()
{
	// Only sets a flag and returns at once. write_callback() sees it when the next data arrive,
	// and cleanup() does the waiting.
	_cancel = true;
}

void
Downloader::cleanup()
{
	if (_thread.joinable()) {
		_thread.join();
	}
}

size_t
Downloader::write_callback(void* data, size_t size, size_t nmemb, void* arg)
{
	Downloader* d = static_cast<Downloader*>(arg);
	// libcurl aborts the transfer when the count returned differs from the count it passed in.
	// Returning 0 therefore stops it, and so does a short fwrite().
	if (d->_cancel.load()) {
		return 0;
	}
	/* a server that sends more than it announced, or than we take, is cut off */
	if (d->_max_bytes && d->_downloaded.load() + size * nmemb > d->_max_bytes) {
		d->_too_big = true;
		return 0;
	}
	size_t n = fwrite(data, size, nmemb, static_cast<FILE*>(d->_file));
	d->_downloaded += n * size;
	return n * size;
}

namespace {
int
progress_callback(void* arg, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t)
{
	std::atomic<uint64_t>* total = static_cast<std::atomic<uint64_t>*>(arg);
	// libcurl passes 0 while the length is unknown, and that must not overwrite a size already
	// stored.
	if (dltotal > 0) {
		total->store(static_cast<uint64_t>(dltotal));
	}
	return 0;
}
} // namespace

void
Downloader::download()
{
	pthread_set_name("Downloader");
	std::string tmp = _file_path + ".part";
	FILE* f = fopen(tmp.c_str(), "wb");
	if (!f) {
		ZELT::error << string_compose("cannot write %1: %2", tmp, strerror(errno)) << endmsg;
		_status = -1;
		return;
	}
	_file = f;
	CCurl c;
	/* large archives: long, but not without end; cancel stops it earlier */
	c.set_timeouts(10, _max_seconds);
	c.set_max_size(_max_bytes);
	CURL* curl = c.curl();
	if (!curl) {
		fclose(f);
		_file = nullptr;
		::unlink(tmp.c_str());
		ZELT::error << string_compose("download of %1 failed: %2", _url, Curl::handle_error())
		            << endmsg;
		_status = -1;
		return;
	}
	Curl::easy_setopt(curl, CURLOPT_URL, _url.c_str());
	Curl::easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	Curl::easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
	if (_url.compare(0, 8, "https://") == 0) {
		/* what was asked for over https never comes over plain http */
#if LIBCURL_VERSION_NUM >= 0x075500
		Curl::easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
#else
		Curl::easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, (long) CURLPROTO_HTTPS);
#endif
	}
	/* a server that stops sending ends the transfer */
	Curl::easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
	Curl::easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
	Curl::easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_callback);
	Curl::easy_setopt(curl, CURLOPT_WRITEDATA, this);
	// libcurl leaves the progress callback uncalled unless this option is 0.
	Curl::easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
	Curl::easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_callback);
	Curl::easy_setopt(curl, CURLOPT_XFERINFODATA, &_download_size);
	// Makes an HTTP status of 400 or above a failed transfer, so that an error page isn't saved as
	// the file.
	Curl::easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
	CURLcode rc = Curl::easy_perform(curl);
	// Buffered data may fail to reach the disk only at this point, so the result counts as much as
	// that of the transfer.
	bool write_ok = fclose(f) == 0;
	_file = nullptr;
	if (rc != CURLE_OK || !write_ok || _cancel.load()) {
		::unlink(tmp.c_str());
		// The size limit has its own message because libcurl would report only a write error. A
		// cancel by the user is not reported at all.
		if (_too_big.load() || rc == CURLE_FILESIZE_EXCEEDED) {
			ZELT::error << string_compose("download of %1 failed: it is larger than %2 bytes", _url, _max_bytes) << endmsg;
		} else if (!_cancel.load()) {
			ZELT::error << string_compose("download of %1 failed: %2", _url, Curl::easy_strerror(rc)) << endmsg;
		}
		_status = -1;
		return;
	}
	if (::rename(tmp.c_str(), _file_path.c_str()) != 0) {
		::unlink(tmp.c_str());
		_status = -1;
		return;
	}
	// The server announced no length; taking the received count lets progress() end at 1.0.
	if (_download_size.load() == 0) {
		_download_size.store(_downloaded.load());
	}
	// Set last: whoever reads 1 finds the file under its final name.
	_status = 1;
}

} // namespace ZELT
