#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "zelt/progress.h"
#include "zelt/signals.h"

namespace ZELT {

/** Archives (tar, compressed with xz) of files and folders, through libarchive.
 *
 *  Unpacking never writes outside the destination folder: absolute names, ".." parts and
 *  links that point outside are refused. */
class FileArchive
{
public:
	/** -1: no compression, 0: fast, 6: good (other values 1…9 are xz levels). */
	typedef int CompressionLevel;
	static const CompressionLevel CompressNone = -1;
	static const CompressionLevel CompressFast = 0;
	static const CompressionLevel CompressGood = 6;

	/** @p path: the archive file; @p progress (may be null) receives the progress and may
	 *  cancel. */
	explicit FileArchive(const std::string& path, Progress* progress = nullptr);

	/** Unpacks everything into @p destdir (made if needed). 0 on success, -1 on failure
	 *  (reported on ZELT::error), 1 when cancelled. */
	int inflate(const std::string& destdir);
	/** Names of the entries. */
	std::vector<std::string> contents();
	/** Name of the first entry (the top folder of a session archive), or "". */
	std::string next_file_name();

	/** Writes the archive from the folder @p srcdir (entries named relative to its parent,
	 *  so the folder's own name comes first). */
	int create(const std::string& srcdir, CompressionLevel level = CompressGood);
	/** Writes the archive from a map: file path -> name inside the archive. */
	int create(const std::map<std::string, std::string>& filemap, CompressionLevel level = CompressGood);

	/** (done, total) bytes while packing or unpacking. */
	Signal<void(size_t, size_t)> progress;

private:
	std::string _path;
	Progress* _progress;
};

/** Unpacks an archive in a thread of its own. */
class Inflater : public FileArchive
{
public:
	Inflater(const std::string& archive_path, const std::string& destdir);
	~Inflater();

	int start();
	bool running() const { return _status.load() < 0; }
	/** Negative while running (or before start), 0 after success, other values after
	 *  failure. */
	int status() const { return _status.load(); }
	const std::string& destdir() const { return _destdir; }

	/** Fraction 0…1 of the work done (in the unpacking thread). */
	Signal<void(float)> ProgressChanged;

private:
	void run();
	std::string _destdir;
	std::atomic<int> _status;
	std::thread _thread;
	ScopedConnection _progress_connection;
};

/** Downloads a URL into a folder in a thread of its own (CCurl defaults: certificate
 *  checks, time-outs; only http and https). The file is named after the last part of
 *  the URL's path. */
class Downloader
{
public:
	/** Throws std::invalid_argument for a URL that is not http(s) or a missing folder. */
	Downloader(const std::string& url, const std::string& destdir);
	~Downloader();

	Downloader(const Downloader&) = delete;
	Downloader& operator=(const Downloader&) = delete;

	/** Bounds of one transfer, set before start(): at most @p max_bytes (0: no bound) and
	 *  @p max_seconds in all (0: no bound). Besides, a transfer that moves nothing for
	 *  a minute ends, and at most a few redirects are followed; from an https address
	 *  only to https ones. By default 16 GiB and 6 hours. */
	void set_limits(uint64_t max_bytes, long max_seconds);

	int start();
	/** Stops the transfer (the partial file is removed). */
	void cancel();
	/** Waits for the end of the transfer. */
	void cleanup();

	/** Fraction 0…1 (0 while the size is unknown). */
	double progress() const;
	uint64_t download_size() const { return _download_size.load(); }
	uint64_t downloaded() const { return _downloaded.load(); }
	/** 0 while running, negative after failure or cancel, positive after success. */
	int status() const { return _status.load(); }
	std::string download_path() const;

	static size_t write_callback(void* data, size_t size, size_t nmemb, void* arg);

private:
	void download();

	std::string _url;
	std::string _destdir;
	std::string _file_path;
	std::atomic<bool> _cancel;
	std::atomic<uint64_t> _download_size;
	std::atomic<uint64_t> _downloaded;
	std::atomic<int> _status;
	std::thread _thread;
	void* _file;
	uint64_t _max_bytes;
	long _max_seconds;
	std::atomic<bool> _too_big;
};

} // namespace ZELT
