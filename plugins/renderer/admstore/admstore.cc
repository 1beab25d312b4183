// The storage kit's C interface over MasterFile.
#include "admstore/admstore.h"

#include "admstore/master_file.h"

#include <new>

// Settings that masters are made from. The log settings are copied into a master when it is made,
// so later changes reach only masters made after them.
struct sk_system {
	kit_log_cb log = nullptr;
	void* user = nullptr;
	int level = KIT_LOG_WARNING;
	bool admbwf = false;
};

// The handle owns its MasterFile. Pointers handed out by the getters and by sk_master_open() point
// into it and end with sk_close().
struct sk_master {
	explicit sk_master(admstore::MasterFile::Log log) : file(std::move(log)) {}
	admstore::MasterFile file;
};

namespace {

// A master logs through the callback its system had when the master was made.
admstore::MasterFile::Log logger_of(const sk_system* sys)
{
	// Copied one by one so that the lambda doesn't hold sys, which may be destroyed while a master
	// is still open. What user points to must outlive the master.
	const kit_log_cb cb = sys->log;
	void* user = sys->user;
	const int level = sys->level;
	return [cb, user, level](int lvl, const std::string& text) {
		// Higher levels are more detailed: a message passes when its level is at or below the
		// limit.
		if (cb && lvl <= level)
			cb("admstore", text.c_str(), lvl, user);
	};
}

} // namespace

// Uses the non-throwing new so that lack of memory comes back as a status instead of an exception
// crossing the C interface; *sys is then null.
kit_status sk_system_create(sk_system** sys)
{
	if (!sys)
		return SK_INVALID_ARGUMENT;
	*sys = new (std::nothrow) sk_system;
	return *sys ? SK_SUCCESS : SK_NO_MEMORY;
}

void sk_system_destroy(sk_system* sys)
{
	delete sys;
}

// A null callback is accepted and silences the masters made afterwards.
kit_status sk_set_log_callback(sk_system* sys, kit_log_cb cb, void* user)
{
	if (!sys)
		return SK_INVALID_ARGUMENT;
	sys->log = cb;
	sys->user = user;
	return SK_SUCCESS;
}

kit_status sk_set_log_level(sk_system* sys, int level)
{
	if (!sys || level < KIT_LOG_NONE || level > KIT_LOG_TRACE)
		return SK_INVALID_ARGUMENT;
	sys->level = level;
	return SK_SUCCESS;
}

// Must be called before the first open or create, as both refuse with SK_UNSUPPORTED_MASTER_TYPE
// until this is set.
kit_status sk_register_admbwf(sk_system* sys)
{
	if (!sys)
		return SK_INVALID_ARGUMENT;
	sys->admbwf = true;
	return SK_SUCCESS;
}

// Sets *master and *desc only on success; after a failure the half-made master is already deleted.
// The description belongs to the master and must not be used after sk_close().
kit_status sk_master_open(sk_system* sys, const char* path, int mode, sk_progress_cb progress, sk_master** master,
                          const sk_master_desc** desc)
{
	if (!sys || !path || !master || !desc || mode != SK_MODE_READ)
		return SK_INVALID_ARGUMENT;
	if (!sys->admbwf)
		return SK_UNSUPPORTED_MASTER_TYPE;
	sk_master* m = new (std::nothrow) sk_master(logger_of(sys));
	if (!m)
		return SK_NO_MEMORY;
	const kit_status s = m->file.open(path);
	if (s != SK_SUCCESS) {
		delete m;
		return s;
	}
	// Reported once, as complete, after the file has been opened; a failed open makes no progress
	// call.
	if (progress)
		progress(1.0f, nullptr);
	*master = m;
	*desc = &m->file.desc();
	return SK_SUCCESS;
}

// Only reads desc->type here and leaves the rest to MasterFile::create(). As with opening, *master
// stays untouched on failure.
kit_status sk_master_create(sk_system* sys, const char* path, int mode, const sk_master_desc* desc, sk_master** master)
{
	if (!sys || !path || !desc || !master || mode != SK_MODE_CREATE)
		return SK_INVALID_ARGUMENT;
	if (!sys->admbwf || desc->type != SK_MASTER_ADMBWF)
		return SK_UNSUPPORTED_MASTER_TYPE;
	sk_master* m = new (std::nothrow) sk_master(logger_of(sys));
	if (!m)
		return SK_NO_MEMORY;
	const kit_status s = m->file.create(path, *desc);
	if (s != SK_SUCCESS) {
		delete m;
		return s;
	}
	*master = m;
	return SK_SUCCESS;
}

const sk_content_info* sk_content_info_of(sk_master* master)
{
	return master ? &master->file.settings().content : nullptr;
}

kit_status sk_set_content_info(sk_master* master, const sk_content_info* info)
{
	if (!master || !info)
		return SK_INVALID_ARGUMENT;
	sk_content_info& c = master->file.settings().content;
	c = *info;
	// The caller's array may be full to its last byte, so the end is forced; the last character is
	// lost in that case.
	c.tool_name[sizeof c.tool_name - 1] = 0;
	return SK_SUCCESS;
}

// Null means either a bad handle or channel or a trim that was never set. The separate mark lets a
// trim of 0 dB count as set.
const float* sk_channel_trim(sk_master* master, uint32_t channel)
{
	if (!master || channel >= master->file.channel_count())
		return nullptr;
	admstore::MasterSettings& s = master->file.settings();
	return s.has_trim[channel] ? &s.trim[channel] : nullptr;
}

// One test covers both arguments, so a null master also reports SK_CHANNEL_OUT_OF_RANGE. The
// channel count comes from the open file.
kit_status sk_set_channel_trim(sk_master* master, uint32_t channel, float trim_db)
{
	if (!master || channel >= master->file.channel_count())
		return SK_CHANNEL_OUT_OF_RANGE;
	admstore::MasterSettings& s = master->file.settings();
	s.trim[channel] = trim_db;
	s.has_trim[channel] = 1;
	return SK_SUCCESS;
}

const uint32_t* sk_channel_group(sk_master* master, uint32_t channel)
{
	if (!master || channel >= master->file.channel_count())
		return nullptr;
	admstore::MasterSettings& s = master->file.settings();
	return s.has_group[channel] ? &s.group[channel] : nullptr;
}

kit_status sk_set_channel_group(sk_master* master, uint32_t channel, uint32_t group)
{
	if (!master || channel >= master->file.channel_count())
		return SK_CHANNEL_OUT_OF_RANGE;
	admstore::MasterSettings& s = master->file.settings();
	s.group[channel] = group;
	s.has_group[channel] = 1;
	return SK_SUCCESS;
}

// Unlike trim and group, the flag has no mark for having been set, and its value is stored
// unchecked.
kit_status sk_set_channel_flag(sk_master* master, uint32_t channel, uint8_t flag)
{
	if (!master || channel >= master->file.channel_count())
		return SK_CHANNEL_OUT_OF_RANGE;
	master->file.settings().flag[channel] = flag;
	return SK_SUCCESS;
}

kit_status sk_set_channel_binaural_mode(sk_master* master, uint32_t channel, uint8_t mode)
{
	if (!master || channel >= master->file.channel_count())
		return SK_CHANNEL_OUT_OF_RANGE;
	// Modes 0 to 3 are accepted; a larger one leaves the stored mode as it was.
	if (mode > 3)
		return SK_UNSUPPORTED_METADATA;
	master->file.settings().binaural_mode[channel] = mode;
	return SK_SUCCESS;
}

// The index is bounded by a fixed number of slots, not by the channel count, and an unset slot
// gives null like a bad index.
const uint32_t* sk_indexed_setting(sk_master* master, uint32_t index)
{
	if (!master || index >= SK_INDEXED_SETTINGS)
		return nullptr;
	admstore::MasterSettings& s = master->file.settings();
	return s.has_indexed[index] ? &s.indexed[index] : nullptr;
}

kit_status sk_set_indexed_setting(sk_master* master, uint32_t index, uint32_t value)
{
	if (!master || index >= SK_INDEXED_SETTINGS)
		return SK_INVALID_ARGUMENT;
	admstore::MasterSettings& s = master->file.settings();
	s.indexed[index] = value;
	s.has_indexed[index] = true;
	return SK_SUCCESS;
}

// Checks the handle only; the sample pointers, range and events go to MasterFile::write() as they
// are.
kit_status sk_write(sk_master* master, const float* const* ptrs, uint32_t start, uint32_t frames,
                    const kit_event* events, uint32_t event_count)
{
	if (!master)
		return SK_INVALID_ARGUMENT;
	return master->file.write(ptrs, start, frames, events, event_count);
}

// The two int arguments are ignored.
kit_status sk_flush(sk_master* master, int, int)
{
	if (!master)
		return SK_INVALID_ARGUMENT;
	return master->file.flush();
}

// Gives null for an empty path as well. The text belongs to the master, so copy it if it is needed
// after closing.
const char* sk_file_name(sk_master* master)
{
	return master && !master->file.path().empty() ? master->file.path().c_str() : nullptr;
}

// The master is deleted even when closing fails, so the handle is gone in either case and the call
// can't be repeated. The status has to be fetched before the delete.
kit_status sk_close(sk_master* master)
{
	if (!master)
		return SK_INVALID_ARGUMENT;
	const kit_status s = master->file.close();
	delete master;
	return s;
}

// The status is the index, so the texts must stay in the order of the codes: 0 gives "Success", 18
// "Invalid composition", and from 19 on the answer is "Unknown".
const char* sk_status_text(kit_status status)
{
	static const char* const TEXTS[] = {
		"Success", "Cancelled", "Memory allocation failure", "File error", "Unsupported metadata value",
		"Dbmd invalid", "Format invalid", "Unsupported master type", "Unsupported master version",
		"Unsupported audio sample format", "Unsupported sample rate", "Channel index out of range",
		"Unsupported channel type", "Invalid channel descriptor", "Unsupported frame rate", "Invalid frame",
		"Unknown error", "Invalid argument", "Invalid composition"};
	return status < sizeof TEXTS / sizeof TEXTS[0] ? TEXTS[status] : "Unknown";
}
