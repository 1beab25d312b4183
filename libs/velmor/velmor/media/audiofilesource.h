#pragma once

#include <functional>
#include <memory>
#include <ctime>
#include <string>

#include "velmor/media/audiosource.h"
#include "velmor/media/file_source.h"

typedef struct sf_private_tag SNDFILE;

namespace VELMOR {

/* What a sound file holds (read without decoding it). */
struct SoundFileInfo {
	float samplerate = 0;
	uint16_t channels = 0;
	int64_t length = 0;
	std::string format_name;
	int64_t timecode = 0;
	bool seekable = true;
};

/* Reads an open sound file from where it stands, `frames` frames (< 0: to
 * its end) a block at a time, each channel converted by `ratio` with the
 * libsamplerate `converter` (ratio 1: as it is), and hands every channel's
 * samples to `take (channel, samples, count)`. `take`, or `go_on` (given the
 * frames read so far), returning false stops the read (Stopped). On a
 * converter failure `why` says what went wrong.
 * ReadFailed: the decoder reported an error (`why` says which), never taken as the end
 * of the file. A ratio beyond 256 either way is a ConverterFailed before anything is
 * allocated. */
enum class SoundFileRead { Done, Stopped, ConverterFailed, ConversionFailed, ReadFailed };
SoundFileRead read_sound_file_channels (SNDFILE*, int channels, int64_t frames, double ratio, int converter,
                                        std::function<bool (int, float const*, int64_t)> const& take,
                                        std::function<bool (int64_t)> const& go_on, std::string* why = nullptr);

/* Puts a broadcast chunk ("bext") in a WAV file being written, before its
 * audio: `description`, "Praxel" as originator and its reference, the
 * origination date and time of `when` (local time) and the time reference
 * (`time_reference`, samples at the file's rate). True when the file took it. */
bool write_broadcast_chunk (SNDFILE*, std::string const& description, uint64_t time_reference, struct tm const& when);

/* One channel of a sound file. */
class AudioFileSource : public AudioSource, public FileSource
{
public:
	virtual ~AudioFileSource ();

	/* Reads the file's header. False (with `error_msg`, as why_not_a_sound_file
	 * says it) when it is not a readable sound file. */
	static bool get_soundfile_info (std::string const& path, SoundFileInfo& info, std::string& error_msg);
	/* Why a file that does not open as a sound file is none to use, in words a user
	 * can act on: it is empty, it is something else (its type, told by its content:
	 * "PNG image" (image/png)), or it is a kind of sound file that cannot be read
	 * here (then with `reader_said`, the sound file reader's own reason). */
	static std::string why_not_a_sound_file (std::string const& path, std::string const& reader_said);
	/* True for names whose extension is a sound file format we read. */
	static bool safe_audio_file_extension (std::string const& file);

	/* the source's node with its channel, origin, rate and file (by name alone inside
	 * the session, so that the folder can move) */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

protected:
	AudioFileSource (Session&, std::string const& path, std::string const& origin, uint16_t chn, Flag flags, bool within_session);
	AudioFileSource (Session&, XMLNode const&, std::string const& path, uint16_t chn, bool within_session);
};

/* A sound file read or written through libsndfile (WAV, AIFF, CAF, FLAC,
 * Ogg, W64, RF64 ... every format the library reads). */
class SndFileSource : public AudioFileSource
{
public:
	/* Opens channel `chn` of an existing file. Throws failed_constructor
	 * (the reason in `last_open_error()`) when it cannot be read. */
	SndFileSource (Session&, std::string const& path, uint16_t chn, Flag flags = Flag (0));
	/* Makes a new (empty) writable mono file. */
	SndFileSource (Session&, std::string const& path, std::string const& origin, SampleFormat, HeaderFormat, samplecnt_t rate, Flag flags = Flag (Writable | Removable | RemovableIfEmpty | CanRename));
	/* From session state; `path` is the resolved file. */
	SndFileSource (Session&, XMLNode const&, std::string const& path, uint16_t chn, bool within_session);
	~SndFileSource ();

	/* the file's rate, channel count and formats, as its header says */
	float sample_rate () const override { return _rate; }
	uint32_t file_channels () const { return _file_channels; }
	SampleFormat sample_format () const { return _sample_format; }
	HeaderFormat header_format () const { return _header_format; }

	/* Flushes and closes the file for writing; the source stays readable. */
	void mark_streaming_write_completed () override;
	/* the written data to disk now (sf_write_sync); 0 */
	int flush ();
	/* Stamps a broadcast-wave file being written: its origination date and
	 * time (`when`, local time) and its time reference (`pos`,
	 * the sample position it belongs at) in the header's broadcast chunk.
	 * 0 when stamped; -1 for a file not being written, or of a header
	 * format without that chunk (they are left as they are). */
	int update_header (samplepos_t pos, struct tm const& when);

	/* why the last file that could not be opened failed (any thread) */
	static std::string last_open_error ();

	/* the last stretch decoded from a file of several channels, shared by
	 * the sources of all its channels */
	struct DecodedBlock;

protected:
	samplecnt_t read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	samplecnt_t write_unlocked (Sample const* src, samplecnt_t cnt) override;
	time_t data_mtime () const override;

private:
	int open_for_read ();
	int open_for_write ();
	void close ();

	mutable SNDFILE* _sndfile;
	bool _writing;
	float _rate;
	uint32_t _file_channels;
	SampleFormat _sample_format;
	HeaderFormat _header_format;
	mutable std::vector<float> _interleave;
	/* samples of an integer file on their way to it */
	std::vector<int> _write_ints;
	std::shared_ptr<DecodedBlock> _decoded;
	bool broadcast () const { return _header_format == BWF; }
	bool write_broadcast_info (samplepos_t pos, struct tm const& when);
};

/* Stands in for a file that could not be found: silence of the recorded
 * length, so the session still loads and keeps its regions. */
class SilentFileSource : public AudioFileSource
{
public:
	/* the saved source of the missing file `path`, `len` samples at `rate`; marked Missing */
	SilentFileSource (Session&, XMLNode const&, std::string const& path, uint16_t chn, samplecnt_t len, float rate);
	float sample_rate () const override { return _rate; }
	bool writable () const override { return false; }

protected:
	samplecnt_t read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const override;
	samplecnt_t write_unlocked (Sample const*, samplecnt_t) override { return 0; }

private:
	float _rate;
};

} /* namespace VELMOR */
