#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "velmor/media/smf_source.h"

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/strutils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"
#include "noktal/smf_sequence.h"

#include "velmor/media/midi_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/session_media.h"
#include "velmor/util/utils.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;
using ZELT::string_compose;
using namespace Temporal;

/* Whether every chunk the file's header announces is there in full (a
 * file cut short must not load as if it were whole). */
static bool
smf_chunks_complete (std::string const& path, std::string& why)
{
	FILE* f = fopen (path.c_str (), "rb");
	if (!f) {
		why = strerror (errno);
		return false;
	}
	auto be32 = [] (uint8_t const* b) { return ((uint32_t) b[0] << 24) | ((uint32_t) b[1] << 16) | ((uint32_t) b[2] << 8) | b[3]; };
	uint8_t hd[14];
	bool ok = fread (hd, 1, 14, f) == 14 && memcmp (hd, "MThd", 4) == 0 && be32 (hd + 4) >= 6;
	if (!ok) {
		why = "the header is incomplete";
		fclose (f);
		return false;
	}
	const uint32_t ntracks = ((uint32_t) hd[10] << 8) | hd[11];
	long pos = 8 + (long) be32 (hd + 4);
	fseek (f, 0, SEEK_END);
	const long size = ftell (f);
	for (uint32_t t = 0; t < ntracks; ++t) {
		uint8_t ch[8];
		if (fseek (f, pos, SEEK_SET) != 0 || fread (ch, 1, 8, f) != 8) {
			why = ZELT::string_compose ("track %1 of %2 is missing", t + 1, ntracks);
			ok = false;
			break;
		}
		const long len = (long) be32 (ch + 4);
		if (pos + 8 + len > size) {
			why = ZELT::string_compose ("track %1 is cut short (%2 of %3 bytes)", t + 1, size - pos - 8, len);
			ok = false;
			break;
		}
		pos += 8 + len;
	}
	fclose (f);
	return ok;
}

/* A MIDI file keeps a controller's messages but not how to play between
 * them: the lists whose interpolation differs from their natural one keep
 * it in the session. */
static void
save_interpolation (MidiModel const& m, XMLNode& node)
{
	for (auto const& c : m.control_lists ()) {
		std::shared_ptr<const Noktal::ControlList> l = c.second;
		if (l->empty () || l->interpolation () == l->default_interpolation ()) {
			continue;
		}
		XMLNode* x = node.add_child ("ControllerInterpolation");
		x->set_property ("type", (uint32_t) c.first.type ());
		x->set_property ("channel", (uint32_t) c.first.channel ());
		x->set_property ("id", (uint32_t) c.first.id ());
		x->set_property ("style", (int) l->interpolation ());
	}
}

static void
restore_interpolation (MidiModel& m, XMLNode const& node)
{
	for (XMLNode const* x : node.children ("ControllerInterpolation")) {
		uint32_t type = 0, channel = 0, id = 0;
		int style = -1;
		if (!x->get_property ("type", type) || !x->get_property ("channel", channel) || !x->get_property ("id", id) || !x->get_property ("style", style)) {
			continue;
		}
		if (channel > 15 || style < Noktal::ControlList::Discrete || style > Noktal::ControlList::Exponential) {
			continue;
		}
		std::shared_ptr<Noktal::Control> c = m.control (Noktal::Parameter (type, (uint8_t) channel, id));
		if (c && c->list ()) {
			/* (a style the list's range cannot take is refused) */
			c->list ()->set_interpolation ((Noktal::ControlList::InterpolationStyle) style);
		}
	}
}

static std::string
base_of (std::string const& p)
{
	const std::string::size_type s = p.find_last_of ('/');
	return s == std::string::npos ? p : p.substr (s + 1);
}

bool
SMFSource::safe_midi_file_extension (std::string const& path)
{
	const std::string::size_type dot = path.find_last_of ('.');
	if (dot == std::string::npos) {
		return false;
	}
	const std::string ext = ZELT::downcase (path.substr (dot + 1));
	return ext == "mid" || ext == "midi" || ext == "smf";
}

bool
SMFSource::valid_midi_file (std::string const& path)
{
	return Noktal::SMF::test (path);
}

SMFSource::SMFSource (Session& s, std::string const& path, Flag flags, int track)
	: MidiSource (s, base_of (path), Flag (flags & ~Writable))
	, FileSource (path, std::string (), 0, ZELT::path_is_within (s.session_directory ().midi_path (), path))
	, _track (track)
{
	if (load_model ()) {
		throw failed_constructor ();
	}
}

SMFSource::SMFSource (Session& s, std::string const& path, Flag flags, bool)
	: MidiSource (s, base_of (path), flags)
	, FileSource (path, std::string (), 0, true)
	, _track (1)
{
	_model.reset (new MidiModel ());
	_model->set_source_id (id ());
	_natural_position = timepos_t (BeatTime);
}

SMFSource::SMFSource (Session& s, XMLNode const& node, std::string const& path, bool within)
	: MidiSource (s, node)
	, FileSource (path, std::string (), 0, within)
	, _track (1)
{
	node.get_property ("track", _track);
	if (path.empty ()) {
		_is_stub = true;
		_flags = Flag (_flags | Missing);
		_model.reset (new MidiModel ());
		_model->set_source_id (id ());
		return;
	}
	if (::access (path.c_str (), F_OK) != 0) {
		/* saved without events and never written: empty until edited */
		_model.reset (new MidiModel ());
		_model->set_source_id (id ());
		return;
	}
	if (load_model ()) {
		throw failed_constructor ();
	}
	if (_model) {
		restore_interpolation (*_model, node);
	}
}

SMFSource::~SMFSource ()
{
	if ((_flags & Removable) && ((_flags & RemoveAtDestroy) || ((_flags & RemovableIfEmpty) && (!_model || _model->empty ())))) {
		if (!_path.empty ()) {
			_session.remove_own_file (_path);
		}
	}
}

int
SMFSource::load_model ()
{
	std::string why;
	if (::access (_path.c_str (), R_OK) == 0 && Noktal::SMF::test (_path) && !smf_chunks_complete (_path, why)) {
		ZELT::error << string_compose ("cannot read the MIDI file %1: %2", _path, why) << ZELT::endmsg;
		return -1;
	}
	Noktal::SMF smf;
	if (smf.open (_path, _track, true) != 0) {
		ZELT::error << string_compose ("cannot read the MIDI file %1: %2", _path, smf.last_error ()) << ZELT::endmsg;
		return -1;
	}
	std::shared_ptr<MidiModel> m (new MidiModel ());
	{
		auto lm = m->write_lock ();
		Noktal::read_smf_into_sequence (smf, *m);
	}
	m->set_edited (false);
	/* the file's events keep their ids: events made from now on must not take them */
	Noktal::init_event_id_counter (m->highest_event_id () + 1);
	Beats len = m->duration ();
	_length = timecnt_t (len, timepos_t (BeatTime));
	set_model (m);
	return 0;
}

int
SMFSource::save_model (std::string* why)
{
	if (!_model || _path.empty () || _is_stub) {
		return -1;
	}
	/* a file outside the session's folders (named by its path, found through
	 * the search path, or a link out) is never written: the edits go to a
	 * copy in the session's MIDI folder, which the source uses from then on */
	std::string dest = _path;
	const bool outside = !_session.holds_file (_path);
	if (outside) {
		std::string base = base_of (_path);
		const std::string::size_type dot = base.rfind ('.');
		if (dot != std::string::npos && dot > 0) {
			base = base.substr (0, dot);
		}
		dest = _session.media ().new_midi_source_path (legalize_for_path (base));
		if (dest.empty ()) {
			if (why) {
				*why = string_compose ("no free name in the session's MIDI folder for a copy of %1", _path);
			}
			return -1;
		}
	}
	/* the file is replaced whole once the new one is written, never emptied
	 * first: a full disk or a crash meanwhile leaves it as it was */
	Noktal::SMF smf;
	int r = smf.create_unwritten (1, 1920);
	if (r == 0) {
		auto lm = _model->read_lock ();
		r = Noktal::write_sequence_to_smf (*_model, smf, dest);
	}
	if (r != 0) {
		if (why) {
			*why = smf.last_error ();
		}
		return -1;
	}
	if (outside) {
		ZELT::info << string_compose ("The edited MIDI of %1 is kept in the session as %2", _path, dest) << ZELT::endmsg;
		if (_origin.empty ()) {
			_origin = _path;
		}
		set_path (dest, true);
		/* the copy holds the one track this source read */
		_track = 1;
	}
	_model->set_edited (false);
	_length = timecnt_t (_model->duration (), timepos_t (BeatTime));
	return 0;
}

void
SMFSource::mark_streaming_write_completed ()
{
	_flags = Flag (_flags & ~Writable);
	save_model ();
}

XMLNode&
SMFSource::get_state () const
{
	XMLNode& node = Source::get_state ();
	node.set_property ("name", _within_session ? base_of (_path) : _path);
	node.set_property ("origin", _origin);
	node.set_property ("track", _track);
	if (_model) {
		save_interpolation (*_model, node);
	}
	return node;
}

int
SMFSource::set_state (XMLNode const& node, int version)
{
	return Source::set_state (node, version);
}
