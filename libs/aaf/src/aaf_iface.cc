/*
 * Offers the library's calls on an AAF_Iface handle: create it, set its options and log, load one
 * file into its model, then ask about clips, fades and lengths or extract audio. aafi_load_file()
 * empties the model, opens the object store and lets CompositionReader fill in the records that
 * the query calls take as arguments. An open store marks the handle as loaded, so a second load is
 * refused, while a failed load puts the handle back to empty and may be followed by another.
 */
#include <cstring>
#include <new>

#include "aaf/aaf_iface.h"

#include "aafi_model.h"
#include "composition_reader.h"
#include "essence_extractor.h"
#include "iface_log.h"
#include "object_store.h"

using namespace AAF;

namespace {

bool
valid_rate (aafRational_t const* r)
{
	return r && r->numerator > 0 && r->denominator > 0;
}

/* drops whatever a load left and starts from an empty model */
void
reset_model (AAF_Iface* aafi)
{
	// Replacing the model frees the records of the last one, so the raw pointers into it are set
	// anew right here: Audio to the new model, Timecode and Markers to null until a reader finds
	// some.
	aafi->model.reset (new aafiModel);
	aafi->Audio = &aafi->model->audio;
	aafi->Timecode = nullptr;
	aafi->Markers = nullptr;
	aafi->compositionName.clear ();
	aafi->compositionStart = 0;
	aafi->compositionStart_editRate = { 1, 1 };
	aafi->compositionLength = 0;
	aafi->compositionLength_editRate = { 1, 1 };
}

} // namespace

AAF_Iface::AAF_Iface () {}

AAF_Iface::~AAF_Iface () {}

AAF_Iface*
AAF::aafi_alloc (void*)
{
	AAF_Iface* aafi = new (std::nothrow) AAF_Iface;
	if (!aafi) {
		return nullptr;
	}
	aafi->log = new (std::nothrow) aafLog;
	if (!aafi->log) {
		delete aafi;
		return nullptr;
	}
	reset_model (aafi);
	return aafi;
}

void
AAF::aafi_release (AAF_Iface** aafi)
{
	if (!aafi || !*aafi) {
		return;
	}
	delete (*aafi)->log;
	delete *aafi;
	*aafi = nullptr;
}

int
AAF::aafi_set_option_int (AAF_Iface* aafi, const char* optname, int val)
{
	if (!aafi || !optname) {
		return 1;
	}
	if (!strcmp (optname, "trace")) {
		aafi->options.trace = val;
		return 0;
	}
	if (!strcmp (optname, "protools")) {
		aafi->options.protools = val;
		return 0;
	}
	return 1;
}

void
AAF::aafi_set_debug (AAF_Iface* aafi, verbosityLevel_e v, int ansicolor, FILE* fp, aafLogCallback callback, void* user)
{
	if (!aafi) {
		return;
	}
	aafi->log->verb = v;
	aafi->log->ansicolor = ansicolor;
	aafi->log->fp = fp;
	aafi->log->log_callback = callback;
	aafi->log->user = user;
}

int
AAF::aafi_load_file (AAF_Iface* aafi, const char* file)
{
	if (!aafi || !file) {
		return 1;
	}
	if (aafi->store) {
		AAFI_ERROR (aafi, "A file is loaded already: \"%s\"", aafi->aafFile.c_str ());
		return 1;
	}
	reset_model (aafi);
	// Set before the read, because CompositionReader looks for external audio beside this path.
	aafi->aafFile = file;
	std::string failure;
	try {
		aafi->store.reset (new ObjectStore);
		aafi->store->open (file);
		// The reader and the stored objects it keeps are gone at the end of the try block, before
		// the failure path below drops the store they came from.
		CompositionReader reader (*aafi, *aafi->store);
		reader.read ();
	} catch (ReadError const& e) {
		failure = e.what ();
	} catch (std::bad_alloc const&) {
		failure = "it asks for more memory than there is";
	}
	if (!failure.empty ()) {
		aafi_log (aafi, DEBUG_SRC_ID_AAF_CORE, VERB_ERROR, __FILE__, __func__, __LINE__,
		          aafi_text ("Could not read \"%s\": %s", file, failure.c_str ()));
		aafi->store.reset ();
		reset_model (aafi);
		return 1;
	}
	size_t clips = aafi->model->clips.size ();
	AAFI_DEBUG (aafi, "\"%s\": %u audio tracks, %zu clips, %zu essence files, %zu markers", file, aafi->Audio->track_count, clips,
	            aafi->model->files.size (), aafi->model->markers.size ());
	return 0;
}

aafPosition_t
AAF::aafi_convertUnit (aafPosition_t value, aafRational_t const* valueEditRate, aafRational_t const* destEditRate)
{
	if (!valid_rate (valueEditRate) || !valid_rate (destEditRate)) {
		return 0;
	}
	if (valueEditRate->numerator == destEditRate->numerator && valueEditRate->denominator == destEditRate->denominator) {
		return value;
	}
	// 128 bits hold the product of a 64-bit value and two positive 32-bit factors, so nothing
	// overflows before the division. One unit at 25/1 asked for at 48000/1 gives n = 48000 and d =
	// 25, so 1920.
	const __int128 n = (__int128) value * destEditRate->numerator * valueEditRate->denominator;
	const __int128 d = (__int128) destEditRate->denominator * valueEditRate->numerator;
	__int128 q = n / d;
	const __int128 r = n % d;
	// Rounds to the nearest unit, halves away from zero: 3 units at 2/1 are 1.5 at 1/1 and become
	// 2, and -3 become -2. Both rates are positive, so d is too and the sign is that of n.
	if (2 * (r < 0 ? -r : r) >= d) {
		q += n < 0 ? -1 : 1;
	}
	if (q > (__int128) INT64_MAX) {
		return INT64_MAX;
	}
	if (q < (__int128) INT64_MIN) {
		return INT64_MIN;
	}
	return (aafPosition_t) q;
}

aafPosition_t
AAF::aafi_getClipLength (AAF_Iface*, aafiAudioClip* clip, aafRational_t const* destEditRate, int64_t*)
{
	if (!clip || !clip->track) {
		return 0;
	}
	return aafi_convertUnit (clip->len, &clip->track->edit_rate, destEditRate);
}

aafiAudioClip*
AAF::aafi_timelineItemToAudioClip (aafiTimelineItem* item)
{
	return (item && item->type == AAFI_AUDIO_CLIP) ? static_cast<aafiAudioClip*> (item->data) : nullptr;
}

aafiTransition*
AAF::aafi_timelineItemToCrossFade (aafiTimelineItem* item)
{
	if (!item || item->type != AAFI_TRANS) {
		return nullptr;
	}
	aafiTransition* t = static_cast<aafiTransition*> (item->data);
	return (t->flags & AAFI_TRANS_XFADE) ? t : nullptr;
}

aafiTransition*
AAF::aafi_getFadeIn (aafiAudioClip* clip)
{
	if (!clip) {
		return nullptr;
	}
	// A transition next to the clip on the timeline goes before the fade the clip carries itself,
	// which is the fallback. aafi_getFadeOut() does the same with the item that follows.
	aafiTimelineItem* prev = clip->timelineItem ? clip->timelineItem->prev : nullptr;
	if (prev && prev->type == AAFI_TRANS && (static_cast<aafiTransition*> (prev->data)->flags & AAFI_TRANS_FADE_IN)) {
		return static_cast<aafiTransition*> (prev->data);
	}
	return clip->fadein;
}

aafiTransition*
AAF::aafi_getFadeOut (aafiAudioClip* clip)
{
	if (!clip) {
		return nullptr;
	}
	aafiTimelineItem* next = clip->timelineItem ? clip->timelineItem->next : nullptr;
	if (next && next->type == AAFI_TRANS && (static_cast<aafiTransition*> (next->data)->flags & AAFI_TRANS_FADE_OUT)) {
		return static_cast<aafiTransition*> (next->data);
	}
	return clip->fadeout;
}

int
AAF::aafi_extractAudioEssenceFile (AAF_Iface* aafi, aafiAudioEssenceFile* audioEssenceFile, int, const char* outfilepath, uint64_t sampleOffset,
                                   uint64_t sampleLength, const char* forcedFileName, std::string* usable_file_path)
{
	if (!aafi || !audioEssenceFile || !outfilepath) {
		return -1;
	}
	EssenceExtractor x (*aafi);
	std::string path;
	if (x.extract (*audioEssenceFile, outfilepath, sampleOffset, sampleLength, forcedFileName ? forcedFileName : "", path) != 0) {
		return -1;
	}
	if (usable_file_path) {
		*usable_file_path = path;
	}
	return 0;
}

std::string
AAF::aafi_legal_file_name (std::string const& name)
{
	std::string out;
	for (unsigned char c : name) {
		// Bytes from 0x80 up pass unchanged, so UTF-8 characters stay whole; "a/b?.wav" becomes
		// "a_b_.wav".
		if (c < 0x20 || c == 0x7f || strchr ("/\\:*?\"<>|", c)) {
			out += '_';
		} else {
			out += (char) c;
		}
	}
	/* not hidden, not "." or "..", no edges some file systems drop */
	while (!out.empty () && (out.back () == ' ' || out.back () == '.')) {
		out.pop_back ();
	}
	size_t lead = 0;
	while (lead < out.size () && (out[lead] == ' ' || out[lead] == '.')) {
		++lead;
	}
	out.erase (0, lead);
	if (out.size () > 200) {
		// The limit counts bytes. If a three-byte character fills bytes 199 to 201, byte 200 is a
		// continuation byte, so the cut moves back to 199 and the whole character goes.
		size_t cut = 200;
		/* not inside a UTF-8 character */
		while (cut > 0 && ((unsigned char) out[cut] & 0xc0) == 0x80) {
			--cut;
		}
		out.resize (cut);
	}
	// A name of nothing but dots and spaces, such as "..", has been trimmed to nothing by now and
	// still needs a name.
	return out.empty () ? std::string ("audio") : out;
}
