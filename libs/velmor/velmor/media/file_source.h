#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "velmor/process/data_type.h"

namespace VELMOR {

class Session;

/* What a source kept in a file knows about that file. */
class FileSource
{
public:
	/* `origin`: the file an import came from; `channel`: which channel of the file
	 * this source is; `within_session`: the file lies in the session's own folders */
	FileSource (std::string const& path, std::string const& origin, uint16_t channel, bool within_session);
	virtual ~FileSource () {}

	std::string path () const { return _path; }
	std::string origin () const { return _origin; }
	/* The file this one was made from (an import's original). */
	void set_origin (std::string const& o) { _origin = o; }
	uint16_t channel () const { return _channel; }
	bool within_session () const { return _within_session; }
	/* Never written again (its file is shared with other sessions or a library). */
	void mark_immutable () { _immutable = true; }
	bool immutable () const { return _immutable; }
	/* no file behind it (the silent stand-in of a missing file, a MIDI source without a path) */
	bool is_stub () const { return _is_stub; }
	/* The file now lives at `path` (it was copied or moved there). */
	void set_path (std::string const& path, bool within_session)
	{
		_path = path;
		_within_session = within_session;
	}

	/* Finds `name` in the session's folders or the given search path.
	 * Returns false when not found; `found_path` is the full path. When the
	 * name is found in several folders, AmbiguousFileName picks one (answer:
	 * index into the list; no handler means the first). */
	static bool find (Session&, DataType, std::string const& name, bool must_exist, std::string& found_path);

	static ZELT::Signal<int (std::string, std::vector<std::string>)> AmbiguousFileName;

protected:
	std::string _path;
	std::string _origin;
	uint16_t _channel;
	bool _within_session;
	bool _immutable = false;
	bool _is_stub = false;
};

} /* namespace VELMOR */
