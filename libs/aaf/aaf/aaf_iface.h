#pragma once

/* The audio composition of an AAF interchange file, as an importer reads it,
 * and the calls that load it, convert its units and extract its embedded
 * audio.
 *
 *   AAF_Iface* aafi = aafi_alloc (nullptr);
 *   aafi_set_debug (aafi, VERB_WARNING, 0, nullptr, my_log_callback, me);
 *   if (aafi_load_file (aafi, path) == 0) {
 *       aafiAudioTrack* track;
 *       AAFI_foreachAudioTrack (aafi, track) { ... }
 *   }
 *   aafi_release (&aafi);
 *
 * The model: rates, start and length of the composition; its audio tracks
 * (number, channels, name, edit rate) with their timeline items, each an
 * audio clip or a transition (fade in, fade out, crossfade); clips with one
 * essence pointer per channel, constant gain and gain automation, mute,
 * position, length and essence offset in the track's edit rate; essence files
 * embedded in the AAF file or external to it; markers; the timecode.
 *
 * Everything is owned by the AAF_Iface and lives until aafi_release. A file
 * whose structure is damaged makes aafi_load_file fail with a message through
 * the log callback; it never makes the reader loop, crash or allocate more
 * than the file's size calls for. The file stays open (for extraction) until
 * release. Not thread-safe; one thread at a time per AAF_Iface. Loading walks
 * the compound file's directory on a thread of its own with a large stack. */

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace AAF {

typedef int64_t aafPosition_t;

struct aafRational_t {
	int32_t numerator;
	int32_t denominator;
};

/* ---- messages */

/* where a message comes from */
enum {
	DEBUG_SRC_ID_LIB_CFB = 0,  /* the compound-file layer */
	DEBUG_SRC_ID_AAF_CORE = 1, /* the object layer */
	DEBUG_SRC_ID_AAF_IFACE = 2, /* the composition */
	DEBUG_SRC_ID_TRACE = 3,    /* the "trace" option: the composition as read, a line per object */
	DEBUG_SRC_ID_DUMP = 4      /* raw dumps */
};

/* message types, and the verbosity that lets them through */
enum verbosityLevel_e { VERB_QUIET = 0, VERB_ERROR = 1, VERB_WARNING = 2, VERB_DEBUG = 3, MAX_VERB = 4 };
/* a message that reports what was done (let through at any verbosity but quiet) */
enum { VERB_SUCCESS = 99 };

struct aafLog;

/* Receives each message: the log record, the library's context, the source
 * id, the type, where it was raised, the text and the user pointer given to
 * aafi_set_debug. The text lies in the record's message buffer; a callback
 * that has taken it sets the record's `_msg_pos` back to 0. */
typedef void (*aafLogCallback) (aafLog* log, void* ctxdata, int lib, int type, const char* srcfile, const char* srcfunc, int lineno,
                                const char* msg, void* user);

struct aafLog {
	aafLogCallback log_callback = nullptr;
	FILE* fp = nullptr;
	verbosityLevel_e verb = VERB_QUIET;
	int ansicolor = 0;
	/* the message being built, and how much of the buffer it fills */
	std::vector<char> _msg;
	size_t _msg_pos = 0;
	void* user = nullptr;
};

/* ---- the composition */

/* gain flags */
enum { AAFI_AUDIO_GAIN_CONSTANT = 1 << 0, AAFI_AUDIO_GAIN_VARIABLE = 1 << 1 };

/* transition flags: the kind, then the interpolation of its curve */
enum {
	AAFI_TRANS_FADE_IN = 1 << 6,
	AAFI_TRANS_FADE_OUT = 1 << 7,
	AAFI_TRANS_XFADE = 1 << 8,
	AAFI_INTERPOL_NONE = 1 << 10,
	AAFI_INTERPOL_LINEAR = 1 << 11,
	AAFI_INTERPOL_LOG = 1 << 12,
	AAFI_INTERPOL_CONSTANT = 1 << 13,
	AAFI_INTERPOL_POWER = 1 << 14,
	AAFI_INTERPOL_BSPLINE = 1 << 15,
	AAFI_INTERPOL_MASK = 0xfc00
};

/* timeline item types */
enum { AAFI_AUDIO_CLIP = 1 << 0, AAFI_TRANS = 1 << 2 };

/* channel formats of a track (its channel count) */
enum { AAFI_TRACK_FORMAT_MONO = 1, AAFI_TRACK_FORMAT_STEREO = 2, AAFI_TRACK_FORMAT_5_1 = 6, AAFI_TRACK_FORMAT_7_1 = 8 };

/* how the audio of an embedded essence is laid out in its stream */
enum aafiEssenceContainer { AAFI_ESSENCE_UNKNOWN = 0, AAFI_ESSENCE_WAVE, AAFI_ESSENCE_AIFC, AAFI_ESSENCE_PCM };

struct aafiAudioEssenceFile {
	/* the name the file has in the composition (its master mob's) */
	std::string name;
	/* that name, made unique among the composition's essence files */
	std::string unique_name;
	/* where the file was when the AAF file was written (external files; empty
	 * for embedded ones without a locator) */
	std::string original_file_path;
	/* where the audio can be read now: an external file found on disk, an
	 * embedded one once extracted; empty otherwise */
	std::string usable_file_path;
	bool is_embedded = false;

	/* what its descriptor says (0 when it does not say) */
	uint16_t channels = 0;
	uint32_t samplerate = 0;
	aafRational_t samplerateRational = { 0, 1 };
	uint16_t samplesize = 0;
	aafPosition_t length = 0;
	aafiEssenceContainer container = AAFI_ESSENCE_UNKNOWN;

	/* where its essence data lies in the AAF file, and the descriptor's copy
	 * of the WAVE or AIFC header */
	std::string data_object_path;
	std::string summary;

	aafiAudioEssenceFile* next = nullptr;
};

struct aafiAudioEssencePointer {
	aafiAudioEssenceFile* essenceFile = nullptr;
	/* the file's channel this pointer plays, from 1; 0 for all of them */
	uint32_t essenceChannel = 0;
	/* the importer's own: freed with the AAF_Iface */
	std::shared_ptr<void> user;
	/* the clip's next channel */
	aafiAudioEssencePointer* next = nullptr;
	/* every pointer of the composition */
	aafiAudioEssencePointer* aafiNext = nullptr;
};

struct aafiAudioGain {
	uint16_t flags = 0;
	unsigned int pts_cnt = 0;
	/* time: fractions of the clip's length; value: amplitude factors */
	std::vector<aafRational_t> time;
	std::vector<aafRational_t> value;
};

struct aafiTimelineItem;
struct aafiAudioTrack;

struct aafiTransition {
	aafiTimelineItem* timelineItem = nullptr;
	int flags = 0;
	/* in the track's edit rate */
	aafPosition_t len = 0;
	aafPosition_t cut_pt = 0;
};

struct aafiAudioClip {
	aafiAudioTrack* track = nullptr;
	aafiAudioEssencePointer* essencePointerList = nullptr;
	int channels = 0;
	aafiAudioGain* gain = nullptr;
	aafiAudioGain* automation = nullptr;
	int mute = 0;
	/* in the track's edit rate: where it starts on the track, how long it is,
	 * and where in its audio it starts */
	aafPosition_t pos = 0;
	aafPosition_t len = 0;
	aafPosition_t essence_offset = 0;
	aafiTimelineItem* timelineItem = nullptr;
	/* fades the clip carries itself (rather than transitions beside it) */
	aafiTransition* fadein = nullptr;
	aafiTransition* fadeout = nullptr;
};

struct aafiTimelineItem {
	int type = 0;
	aafiTimelineItem* next = nullptr;
	aafiTimelineItem* prev = nullptr;
	/* the aafiAudioClip or aafiTransition */
	void* data = nullptr;
};

struct aafiAudioTrack {
	/* from 1 */
	uint32_t number = 0;
	/* its channel count */
	uint16_t format = AAFI_TRACK_FORMAT_MONO;
	std::string name;
	aafiTimelineItem* timelineItems = nullptr;
	int clipCount = 0;
	aafRational_t edit_rate = { 0, 1 };
	aafiAudioTrack* next = nullptr;
};

struct aafiAudio {
	/* of the first essence file that states them; 0 when none does */
	uint32_t samplerate = 0;
	aafRational_t samplerateRational = { 0, 1 };
	uint16_t samplesize = 0;
	aafiAudioEssenceFile* essenceFiles = nullptr;
	aafiAudioEssencePointer* essencePointerList = nullptr;
	aafiAudioTrack* Tracks = nullptr;
	uint32_t track_count = 0;
};

struct aafiMarker {
	aafPosition_t start = 0;
	aafPosition_t length = 0;
	aafRational_t edit_rate = { 0, 1 };
	std::string name;
	std::string comment;
	aafiMarker* next = nullptr;
	aafiMarker* prev = nullptr;
};

struct aafiTimecode {
	aafPosition_t start = 0;
	uint16_t fps = 0;
	uint8_t drop = 0;
	aafRational_t edit_rate = { 0, 1 };
};

struct aafiOptions {
	/* the composition as read, a line per object, to the trace source */
	int trace = 0;
	/* clean-ups that other readers make of files from one vendor's
	 * workstation: accepted and kept for callers; this reader applies none */
	int protools = 0;
};

struct aafiModel;
class ObjectStore;

struct AAF_Iface {
	AAF_Iface ();
	~AAF_Iface ();

	aafiAudio* Audio = nullptr;
	/* none when the composition has no timecode */
	aafiTimecode* Timecode = nullptr;
	aafiMarker* Markers = nullptr;

	std::string compositionName;
	aafPosition_t compositionStart = 0;
	aafRational_t compositionStart_editRate = { 1, 1 };
	aafPosition_t compositionLength = 0;
	aafRational_t compositionLength_editRate = { 1, 1 };

	/* the file loaded */
	std::string aafFile;
	aafiOptions options;
	aafLog* log = nullptr;

	/* what owns the model, and the open file */
	std::unique_ptr<aafiModel> model;
	std::unique_ptr<ObjectStore> store;
};

/* ---- calls */

/* A new interface (the argument is a data handle of other readers; pass
 * null). Null when it cannot be made. */
AAF_Iface* aafi_alloc (void* aafd);
/* Frees the interface and everything it holds, closes the file, sets *aafi to null. */
void aafi_release (AAF_Iface** aafi);

/* Options by name ("trace", "protools"); 0 when known, 1 otherwise. */
int aafi_set_option_int (AAF_Iface* aafi, const char* optname, int val);

/* Where messages go: to the callback when there is one, else to `fp` (or
 * standard error), those up to the verbosity `v`. */
void aafi_set_debug (AAF_Iface* aafi, verbosityLevel_e v, int ansicolor, FILE* fp, aafLogCallback callback, void* user);

/* Reads the file's composition. 0 on success; 1 when the file cannot be read
 * (the reason went to the log). */
int aafi_load_file (AAF_Iface* aafi, const char* file);

/* A position or length in one edit rate, in another: exact, rounded to the
 * nearest unit, held within 64 bits. 0 when either rate is not a positive
 * rational. */
aafPosition_t aafi_convertUnit (aafPosition_t value, aafRational_t const* valueEditRate, aafRational_t const* destEditRate);

/* The clip's length in `destEditRate`; `rounding_error` (may be null) gets
 * nothing back today and is kept for callers of other readers. */
aafPosition_t aafi_getClipLength (AAF_Iface* aafi, aafiAudioClip* clip, aafRational_t const* destEditRate, int64_t* rounding_error);

/* The clip, or the crossfade, an item is; null when it is something else. */
aafiAudioClip* aafi_timelineItemToAudioClip (aafiTimelineItem* item);
aafiTransition* aafi_timelineItemToCrossFade (aafiTimelineItem* item);

/* The clip's fade in (the fade transition before it, else the clip's own
 * fade) and fade out (after it); null when it has none. */
aafiTransition* aafi_getFadeIn (aafiAudioClip* clip);
aafiTransition* aafi_getFadeOut (aafiAudioClip* clip);

enum aafiExtractFormat { AAFI_EXTRACT_DEFAULT = 0, AAFI_EXTRACT_WAV = 1 };

/* Writes the audio of an embedded essence file as a WAVE file into the
 * folder `outfilepath` (which must exist), named after the file's unique name
 * made legal for file systems (or `forcedFileName`, made legal too), never
 * over an existing file: a number is added until the name is free. Frames
 * from `sampleOffset`, `sampleLength` of them (0: to the end). Sets the
 * essence file's usable path, and *usable_file_path when given. 0 on success;
 * -1 when the essence is not embedded, cannot be read or written (the reason
 * went to the log; no partial file is left). */
int aafi_extractAudioEssenceFile (AAF_Iface* aafi, aafiAudioEssenceFile* audioEssenceFile, int extractFormat, const char* outfilepath,
                                  uint64_t sampleOffset, uint64_t sampleLength, const char* forcedFileName, std::string* usable_file_path);

/* A name made safe to name a file with: no folder separators, no control
 * characters, no characters that some file systems refuse, not "." or ".."
 * or hidden, at most 200 bytes of UTF-8; "audio" when nothing is left. */
std::string aafi_legal_file_name (std::string const& name);

/* ---- walking the model */

#define AAFI_foreachAudioTrack(aafi, audioTrack) for ((audioTrack) = (aafi)->Audio->Tracks; (audioTrack) != nullptr; (audioTrack) = (audioTrack)->next)
#define AAFI_foreachTrackItem(audioTrack, item) for ((item) = (audioTrack)->timelineItems; (item) != nullptr; (item) = (item)->next)
#define AAFI_foreachClipEssencePointer(audioClip, ep) for ((ep) = (audioClip)->essencePointerList; (ep) != nullptr; (ep) = (ep)->next)
#define AAFI_foreachAudioEssenceFile(aafi, ef) for ((ef) = (aafi)->Audio->essenceFiles; (ef) != nullptr; (ef) = (ef)->next)
#define AAFI_foreachMarker(aafi, marker) for ((marker) = (aafi)->Markers; (marker) != nullptr; (marker) = (marker)->next)

} // namespace AAF
