/*
 * Turns the choices of an export dialog into jobs for the session's export handler, and keeps them
 * as session state, presets and format files. Construction reads formats and presets from disk;
 * load_profile then fills the lists of time spans, channel configurations, formats and file names
 * from the session's node or from defaults, and prepare_for_export throws while one of them is
 * empty. Presets and the session share one XML form, written by get_state and read by set_state.
 * Formats and file names are matched by position, and for_each_job combines each pair with the
 * channels and spans, both for checking the planned paths and for the export itself.
 */
#include "velmor/export/export_profile_manager.h"
#include "velmor/mixer/io.h"

#include <algorithm>
#include <cstdio>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/session/directory_names.h"
#include "velmor/export/export_handler.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/location.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/media/session_media.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;

namespace {
/* format and preset files are small */
const size_t max_config_file_size = 4 * 1024 * 1024;

// Every failure comes back as null (unreadable, too large, not parsable, no root), so a caller
// that gets a tree may use root () without checking it.
std::unique_ptr<XMLTree>
read_config_file (std::string const& path)
{
	std::string text;
	// The limit passed is one byte above the accepted size, so that a text cut off there can be
	// told from one that just fits: 4194304 bytes pass, 4194305 are refused.
	if (!ZELT::read_file (path, text, max_config_file_size + 1) || text.size () > max_config_file_size) {
		return std::unique_ptr<XMLTree> ();
	}
	std::unique_ptr<XMLTree> tree (new XMLTree ());
	if (!tree->read_buffer (text) || !tree->root ()) {
		return std::unique_ptr<XMLTree> ();
	}
	return tree;
}
}

// _ranges and _format_list are allocated once here and from then on changed in place. The states
// given to the dialog hold the same shared pointers, so putting a new list in either member would
// leave them showing the old one.
ExportProfileManager::ExportProfileManager (Session& s, ExportType type, std::string const& xml_node_name)
	: _session (s)
	, _handler (s.get_export_handler ())
	, _type (type)
	, _xml_node_name (xml_node_name)
	, _export_config_dir (ZELT::build_path (user_config_directory (), export_dir_name))
	, _ranges (new LocationList ())
	, _format_list (new FormatList ())
{
	load_formats ();
	load_presets ();
}

ExportProfileManager::~ExportProfileManager ()
{
	/* the dialog's settings are the session's next time */
	if (!_timespans.empty () || !_formats.empty ()) {
		// The test above skips a manager that was never loaded, whose get_state would hand the
		// session a node without spans or formats. The session must still exist at this point.
		save_profile ();
	}
}

std::string
ExportProfileManager::xml_node_name () const
{
	// A given name takes precedence over the type, so two managers of the same type can keep
	// separate settings in one session.
	if (!_xml_node_name.empty ()) {
		return _xml_node_name;
	}
	// These strings are the keys load_profile looks up in a saved session; if one changes,
	// settings stored under the old name are no longer found and the defaults are used.
	// RegularExport takes the default branch.
	switch (_type) {
	case RangeExport: return "RangeExportProfile";
	case SelectionExport: return "SelectionExportProfile";
	case RegionExport: return "RegionExportProfile";
	case StemExport: return "StemExportProfile";
	default: return "ExportProfile";
	}
}

/* ---- files in the user's export folder, then the program's own set */

namespace {

/* where presets and formats are read: the user's folder first (a preset or
 * format the user saved again wins), then the "export" folders of the data
 * search path, the program's own set */
ZELT::Searchpath
export_search_path (std::string const& user_dir)
{
	ZELT::Searchpath sp (user_dir);
	ZELT::Searchpath system = velmor_data_search_path ();
	// Only the data paths need the subdirectory, as user_dir comes from the constructor with
	// export_dir_name already appended.
	system.add_subdirectory_to_paths (export_dir_name);
	sp += system;
	return sp;
}

} // namespace

void
ExportProfileManager::load_formats ()
{
	std::vector<std::string> files;
	ZELT::find_files_matching_pattern (files, export_search_path (_export_config_dir), std::string ("*") + export_format_suffix);
	for (auto const& f : files) {
		std::unique_ptr<XMLTree> tree = read_config_file (f);
		if (!tree || tree->root ()->name () != "ExportFormatSpecification") {
			ZELT::warning << string_compose ("Export format file \"%1\" could not be read; ignored", f) << ZELT::endmsg;
			continue;
		}
		ExportFormatSpecPtr fmt = _handler.element_factory ().add_format (*tree->root ());
		// This check gives the search order its effect: of two files with the same id, the one
		// visited first stays and the later one is not listed.
		if (!format_by_id (fmt->id ().to_s ())) {
			_format_list->push_back (fmt);
		}
	}
	/* in the order the lists show them */
	_format_list->sort ([] (ExportFormatSpecPtr const& a, ExportFormatSpecPtr const& b) { return a->description (true) < b->description (true); });
}

void
ExportProfileManager::load_presets ()
{
	std::vector<std::string> files;
	ZELT::find_files_matching_pattern (files, export_search_path (_export_config_dir), std::string ("*") + export_preset_suffix);
	for (auto const& f : files) {
		// A file that gives null is passed over without a warning and the others still load. As
		// with formats, the first preset with an id stays.
		ExportPresetPtr p = ExportPreset::load (f);
		if (p && !preset_by_id (p->id ())) {
			_presets.push_back (p);
		}
	}
	// Names compare byte by byte, so upper case comes before lower case: "Zebra" is listed ahead
	// of "alpha".
	_presets.sort ([] (ExportPresetPtr const& a, ExportPresetPtr const& b) { return a->name () < b->name (); });
}

std::string
ExportProfileManager::format_path (ExportFormatSpecPtr fmt) const
{
	// The path is in the user's folder even for a format read from the program's set. Saving such
	// a format writes a user copy, and removing or reverting it looks at that copy alone.
	return ZELT::build_path (_export_config_dir, fmt->id ().to_s () + export_format_suffix);
}

/* ---- presets */

ExportPresetPtr
ExportProfileManager::preset_by_id (std::string const& id) const
{
	for (auto const& p : _presets) {
		if (p->id () == id) {
			return p;
		}
	}
	return ExportPresetPtr ();
}

bool
ExportProfileManager::load_preset (ExportPresetPtr preset)
{
	if (!preset) {
		return false;
	}
	_current_preset = preset;
	bool ok = true;
	// A preset without a stored profile becomes the current one, changes no settings and still
	// counts as a success.
	if (preset->profile ()) {
		ok = set_state (*preset->profile ());
	}
	_current_preset = preset; /* set_state may not know it (a preset from elsewhere) */
	return ok;
}

bool
ExportProfileManager::store_preset (ExportPresetPtr p)
{
	/* the formats a preset names must be there when it is loaded */
	for (auto const& fs : _formats) {
		if (fs->format) {
			save_format_to_disk (fs->format);
		}
	}
	// Taken after the formats are written, because get_state embeds a format only while it has no
	// file. In this order the preset names its saved formats by id alone.
	XMLNode& st = get_state ();
	// The property names the preset that was current before this save. If "B" is created while "A"
	// is current, B's file would otherwise carry A's id.
	st.remove_property ("preset");
	p->set_profile (st);
	// The node from get_state belongs to the caller and set_profile has kept its own copy, so it
	// is freed here.
	delete &st;
	return p->save (_export_config_dir);
}

ExportPresetPtr
ExportProfileManager::save_preset (std::string const& name)
{
	if (!ExportPreset::valid_name (name)) {
		return ExportPresetPtr ();
	}
	ExportPresetPtr p;
	// Names need not be unique, as new_preset does not look for an existing one. Trying the
	// current preset first means that of two with the same name, the one in use is overwritten.
	if (_current_preset && _current_preset->name () == name) {
		p = _current_preset;
	} else {
		for (auto const& q : _presets) {
			if (q->name () == name) {
				p = q;
				break;
			}
		}
	}
	if (!p) {
		return new_preset (name);
	}
	if (!store_preset (p)) {
		return ExportPresetPtr ();
	}
	_current_preset = p;
	return p;
}

ExportPresetPtr
ExportProfileManager::new_preset (std::string const& name)
{
	if (!ExportPreset::valid_name (name)) {
		return ExportPresetPtr ();
	}
	ExportPresetPtr p (new ExportPreset (name));
	// The list and the current preset change only after the file is written, so a failed write
	// leaves no entry without a file.
	if (!store_preset (p)) {
		return ExportPresetPtr ();
	}
	_presets.push_back (p);
	_presets.sort ([] (ExportPresetPtr const& a, ExportPresetPtr const& b) { return a->name () < b->name (); });
	_current_preset = p;
	return p;
}

// Forgets the preset but leaves the spans, channels, formats and file names as they are. The
// pointer is reset last because the file removal and the list removal both still need it.
void
ExportProfileManager::remove_preset ()
{
	if (!_current_preset) {
		return;
	}
	_current_preset->remove_file ();
	_presets.remove (_current_preset);
	_current_preset.reset ();
}

/* ---- ranges and time spans */

void
ExportProfileManager::set_selection_range (samplepos_t start, samplepos_t end)
{
	// An empty or reversed span clears the selection: (100, 100) and (200, 100) both end in the
	// reset below.
	if (start < end) {
		_selection_range.reset (new Location (_session, Temporal::timepos_t (start), Temporal::timepos_t (end), "selection", Location::IsRangeMarker));
	} else {
		_selection_range.reset ();
	}
	// Each state has its own shared pointer to the selection. Without this loop it would keep the
	// old Location alive and go on showing it.
	for (auto const& ts : _timespans) {
		ts->selection_range = _selection_range;
	}
	// _ranges holds raw pointers, and the reset above may have destroyed the Location behind one
	// of them, so the list is rebuilt before anything reads it.
	update_ranges ();
}

std::string
ExportProfileManager::set_single_range (samplepos_t start, samplepos_t end, std::string name)
{
	// A reversed range shrinks to zero length at its start: 500 to 300 becomes 500 to 500. The new
	// Location replaces the one from an earlier call.
	_single_range.reset (new Location (_session, Temporal::timepos_t (start), Temporal::timepos_t (std::max (start, end)), name, Location::IsRangeMarker));
	update_ranges ();
	return range_id (_single_range.get ());
}

std::string
ExportProfileManager::range_id (Location const* l) const
{
	if (!l) {
		return std::string ();
	}
	// A selection gets a new Location each time it is set, so that object's own id would not
	// outlast it. The fixed word lets a saved span find whatever selection exists later.
	if (_selection_range && l == _selection_range.get ()) {
		return "selection";
	}
	return l->id ().to_s ();
}

// Lists the session range first, then the selection, the single range and the other range markers
// by start. The pointers do not own anything: the Locations belong to the session or to the two
// shared pointers, so this has to run again before the list is used after ranges have changed.
void
ExportProfileManager::update_ranges ()
{
	_ranges->clear ();
	Locations* locs = _session.locations ();
	Location* session_range = locs ? locs->session_range_location () : 0;
	if (session_range) {
		_ranges->push_back (session_range);
	}
	if (_selection_range) {
		_ranges->push_back (_selection_range.get ());
	}
	if (_single_range) {
		_ranges->push_back (_single_range.get ());
	}
	if (locs) {
		LocationList markers;
		for (Location* l : locs->list ()) {
			// The session range already stands at the front and would otherwise be offered twice.
			if (l->is_range_marker () && !l->is_session_range ()) {
				markers.push_back (l);
			}
		}
		markers.sort ([] (Location const* a, Location const* b) { return a->start_sample () < b->start_sample (); });
		_ranges->splice (_ranges->end (), markers);
	}
}

// Apart from the selection, only ranges in the current _ranges are found, which is why set_state
// and prepare_for_export call update_ranges first. Null means that the range does not exist here.
Location*
ExportProfileManager::find_range (std::string const& id) const
{
	if (id == "selection") {
		return _selection_range.get ();
	}
	for (Location* l : *_ranges) {
		if (range_id (l) == id) {
			return l;
		}
	}
	return 0;
}

ExportTimespanPtr
ExportProfileManager::timespan_for (Location const* l) const
{
	ExportTimespanPtr ts = _handler.element_factory ().add_timespan ();
	// The positions are copied as numbers, so the span does not follow a range that moves later.
	// The range id set below is what lets prepare_for_export look the range up and refresh them.
	// The location must not be null.
	ts->set_range (l->start_sample (), l->end_sample ());
	ts->set_name (l->name ());
	ts->set_range_id (range_id (l));
	return ts;
}

void
ExportProfileManager::add_default_timespan (TimespanStatePtr state)
{
	Location* l = 0;
	switch (_type) {
	case SelectionExport:
		l = _selection_range.get ();
		break;
	case RegionExport:
		l = _single_range.get ();
		break;
	default:
		l = _session.locations () ? _session.locations ()->session_range_location () : 0;
		break;
	}
	// Without a matching range the state stays in place with no spans, which get_warnings reports
	// as an error.
	if (l) {
		state->timespans->push_back (timespan_for (l));
	}
}

/* ---- channels */

ExportProfileManager::ChannelConfigStatePtr
ExportProfileManager::add_channel_config ()
{
	ChannelConfigStatePtr st (new ChannelConfigState (_handler.element_factory ().add_channel_config ()));
	_channel_configs.push_back (st);
	return st;
}

ExportChannelConfigPtr
ExportProfileManager::default_channel_config () const
{
	ExportChannelConfigPtr cc = _handler.element_factory ().add_channel_config ();
	/* the master's outputs, one port to a channel, as the channels page shows them */
	if (std::shared_ptr<Route> master = _session.master_out ()) {
		if (std::shared_ptr<IO> out = master->output ()) {
			// A stereo master gives two channels of one port each. Without a master or its output
			// the configuration has no channels, and for_each_job skips it.
			for (uint32_t i = 0; i < out->n_ports ().n_audio (); ++i) {
				std::shared_ptr<PortExportChannel> ch (new PortExportChannel);
				ch->add_port (out->audio (i));
				cc->register_channel (ch);
			}
		}
	}
	return cc;
}

/* ---- formats and file names */

ExportFormatSpecPtr
ExportProfileManager::format_by_id (std::string const& id) const
{
	for (auto const& f : *_format_list) {
		if (f->id ().to_s () == id) {
			return f;
		}
	}
	return ExportFormatSpecPtr ();
}

ExportFormatSpecPtr
ExportProfileManager::default_format ()
{
	/* the program's own 24-bit WAV, as built in below when it is not there */
	if (ExportFormatSpecPtr shipped = format_by_id ("7100000000000000001")) {
		return shipped;
	}
	if (!_format_list->empty ()) {
		return _format_list->front ();
	}
	// This format is listed but not written to a file; get_state notices that and stores the whole
	// format in its node, from where set_state can rebuild it.
	ExportFormatSpecPtr f = _handler.element_factory ().add_format ();
	f->set_name ("WAV 24 bit");
	f->set_format_id (ExportFormatBase::F_WAV);
	f->set_sample_format (ExportFormatBase::SF_24);
	f->set_sample_rate (ExportFormatBase::SR_Session);
	f->set_dither_type (ExportFormatBase::D_Tri);
	_format_list->push_back (f);
	return f;
}

ExportProfileManager::FormatStatePtr
ExportProfileManager::duplicate_format_state (FormatStatePtr state)
{
	// Both states point to the same format object, so editing the format through one shows in the
	// other. A null state gives one with no format chosen.
	FormatStatePtr st (new FormatState (_format_list, state ? state->format : ExportFormatSpecPtr ()));
	_formats.push_back (st);
	return st;
}

void
ExportProfileManager::remove_format_state (FormatStatePtr state)
{
	// The matching file name state has to be removed too, or the later pairs shift. With formats
	// A, B, C and names 1, 2, 3, removing only A pairs B with 1 and C with 2.
	_formats.remove (state);
}

ExportProfileManager::FilenameStatePtr
ExportProfileManager::duplicate_filename_state (FilenameStatePtr state)
{
	// Unlike a format, the file name is copied, so the two states can be edited apart. Without a
	// source a fresh file name is made.
	ExportFilenamePtr fn = state && state->filename ? _handler.element_factory ().add_filename_copy (state->filename) : _handler.element_factory ().add_filename ();
	FilenameStatePtr st (new FilenameState (fn));
	_filenames.push_back (st);
	return st;
}

void
ExportProfileManager::remove_filename_state (FilenameStatePtr state)
{
	_filenames.remove (state);
}

ExportFormatSpecPtr
ExportProfileManager::get_new_format (ExportFormatSpecPtr original)
{
	ExportFormatSpecPtr f;
	if (original) {
		f = _handler.element_factory ().add_format_copy (original);
	} else {
		f = _handler.element_factory ().add_format ();
		f->set_name ("New format");
		f->set_format_id (ExportFormatBase::F_WAV);
		f->set_sample_format (ExportFormatBase::SF_24);
		f->set_sample_rate (ExportFormatBase::SR_Session);
	}
	// Added before saving because save_format_to_disk lists and announces a format whose id it
	// does not find; in the other order the change would be announced twice.
	_format_list->push_back (f);
	save_format_to_disk (f);
	FormatListChanged ();
	return f;
}

std::string
ExportProfileManager::save_format_to_disk (ExportFormatSpecPtr fmt)
{
	if (!fmt || !ZELT::make_directories (_export_config_dir)) {
		return std::string ();
	}
	// An unlisted format joins the list here, before the write, and stays there even if the write
	// fails.
	if (!format_by_id (fmt->id ().to_s ())) {
		_format_list->push_back (fmt);
		FormatListChanged ();
	}
	const std::string path = format_path (fmt);
	XMLTree tree (&fmt->get_state ());
	if (!ZELT::write_file_atomically (path, tree.write_buffer ())) {
		return std::string ();
	}
	return path;
}

void
ExportProfileManager::remove_format_profile (ExportFormatSpecPtr fmt)
{
	if (!fmt) {
		return;
	}
	_format_list->remove (fmt);
	::remove (format_path (fmt).c_str ());
	// The states are emptied but not removed, so formats and file names keep their pairing.
	// get_warnings reports the missing format until another is chosen.
	for (auto const& fs : _formats) {
		if (fs->format == fmt) {
			fs->format.reset ();
		}
	}
	FormatListChanged ();
}

void
ExportProfileManager::revert_format_profile (ExportFormatSpecPtr fmt)
{
	if (!fmt) {
		return;
	}
	std::unique_ptr<XMLTree> tree = read_config_file (format_path (fmt));
	// With no readable file the format keeps its present values. Otherwise the object is changed
	// in place, so the states sharing it see the reverted values as well.
	if (tree && tree->root ()->name () == "ExportFormatSpecification") {
		fmt->set_state (*tree->root ());
	}
}

std::string
ExportProfileManager::get_sample_filename_for_format (ExportFilenamePtr filename, ExportFormatSpecPtr format)
{
	if (!filename) {
		return std::string ();
	}
	// The span and channels are set on a copy, so asking for a sample path does not alter the file
	// name being edited.
	ExportFilenamePtr fn = _handler.element_factory ().add_filename_copy (filename);
	for (auto const& ts : _timespans) {
		// Earlier states may have no spans, so the first one that has any is used. If there is
		// none, the path is made without a time span.
		if (!ts->timespans->empty ()) {
			fn->set_timespan (ts->timespans->front ());
			break;
		}
	}
	if (!_channel_configs.empty ()) {
		fn->set_channel_config (_channel_configs.front ()->config);
	}
	return fn->get_path (format);
}

/* ---- state */

XMLNode&
ExportProfileManager::get_state () const
{
	// Allocated on the heap and returned by reference: the caller has to dispose of it, as
	// store_preset does by deleting it, or pass it on, as save_profile does.
	XMLNode* node = new XMLNode (xml_node_name ());
	if (_current_preset) {
		node->set_property ("preset", _current_preset->id ());
	}
	for (auto const& st : _timespans) {
		XMLNode* t = node->add_child ("TimespanState");
		t->set_property ("time-format", (int) st->time_format);
		for (auto const& ts : *st->timespans) {
			XMLNode* r = t->add_child ("Range");
			// The positions are not stored. On loading, the id is looked up among the ranges of
			// that session, so the span takes the range's position at that time.
			r->set_property ("id", ts->range_id ());
			r->set_property ("realtime", ts->realtime ());
		}
	}
	for (auto const& st : _channel_configs) {
		XMLNode* c = node->add_child ("ChannelConfigState");
		if (st->config) {
			c->add_child_nocopy (st->config->get_state ());
		}
	}
	for (auto const& st : _formats) {
		// The child is written even when no format is chosen, so that formats and file names still
		// line up by position when read back.
		XMLNode* f = node->add_child ("FormatState");
		if (st->format) {
			f->set_property ("format-id", st->format->id ().to_s ());
			if (!file_exists (format_path (st->format))) {
				/* a format no file keeps (the built-in default) goes with the state */
				f->add_child_nocopy (st->format->get_state ());
			}
		}
	}
	for (auto const& st : _filenames) {
		XMLNode* f = node->add_child ("FilenameState");
		if (st->filename) {
			f->add_child_nocopy (st->filename->get_state ());
		}
	}
	return *node;
}

bool
ExportProfileManager::set_timespan_state (TimespanStatePtr state, XMLNode const& node)
{
	int tf;
	// A number outside the enum, such as 7 where the last value is 3, is ignored and the state
	// keeps the format it was made with.
	if (node.get_property ("time-format", tf) && tf >= Timecode && tf <= Samples) {
		state->time_format = (TimeFormat) tf;
	}
	bool all = true;
	for (XMLNode const* r : node.children ("Range")) {
		std::string id;
		Location* l = r->get_property ("id", id) ? find_range (id) : 0;
		if (!l) {
			all = false;
			continue;
		}
		ExportTimespanPtr ts = timespan_for (l);
		bool rt = false;
		r->get_property ("realtime", rt);
		ts->set_realtime (rt);
		state->timespans->push_back (ts);
	}
	return all;
}

bool
ExportProfileManager::set_state (XMLNode const& node)
{
	// This comes first because the ranges named by the time spans are looked up in _ranges further
	// down.
	update_ranges ();
	bool ok = true;

	std::string preset;
	if (node.get_property ("preset", preset)) {
		// An id that is not in the list leaves no current preset, while a node without the
		// property leaves the current one alone.
		_current_preset = preset_by_id (preset);
	}

	/* time spans and channels name this session's ranges and routes: a preset
	 * made in another session keeps what this one has when none of them resolve */
	TimespanStateList timespans;
	for (XMLNode const* t : node.children ("TimespanState")) {
		TimespanStatePtr st (new TimespanState (_selection_range, _ranges));
		set_timespan_state (st, *t);
		timespans.push_back (st);
	}
	bool any_timespan = false;
	for (auto const& st : timespans) {
		any_timespan = any_timespan || !st->timespans->empty ();
	}
	// If a node names two ranges and neither exists here, a manager that already has time spans
	// keeps them. One with an empty list takes the new states and gets the type's default range in
	// the first.
	if (any_timespan || _timespans.empty ()) {
		if (timespans.empty ()) {
			timespans.push_back (TimespanStatePtr (new TimespanState (_selection_range, _ranges)));
		}
		if (!any_timespan) {
			add_default_timespan (timespans.front ());
		}
		_timespans = timespans;
	}

	ChannelConfigStateList configs;
	for (XMLNode const* c : node.children ("ChannelConfigState")) {
		XMLNode const* cn = c->child ("ExportChannelConfiguration");
		ExportChannelConfigPtr cc = _handler.element_factory ().add_channel_config ();
		// A configuration that is missing, cannot be read or has no channels is dropped. If none
		// remain, the present ones are kept, or the master's outputs are used when there are none.
		if (cn && cc->set_state (*cn) == 0 && cc->get_n_chans () > 0) {
			configs.push_back (ChannelConfigStatePtr (new ChannelConfigState (cc)));
		}
	}
	if (!configs.empty ()) {
		_channel_configs = configs;
	} else if (_channel_configs.empty ()) {
		_channel_configs.push_back (ChannelConfigStatePtr (new ChannelConfigState (default_channel_config ())));
	}

	// Formats and file names are replaced whatever the node holds, unlike spans and channels,
	// which can be kept from before.
	FormatStateList formats;
	for (XMLNode const* f : node.children ("FormatState")) {
		std::string id;
		ExportFormatSpecPtr fmt;
		if (f->get_property ("format-id", id)) {
			fmt = format_by_id (id);
			if (!fmt) {
				if (XMLNode const* kept = f->child ("ExportFormatSpecification")) {
					/* a format that was never saved as a profile of its own */
					fmt = _handler.element_factory ().add_format (*kept);
					/* a command to run after the export comes only from the user's own
					 * formats, never from a session, which anyone may have made */
					if (fmt && !fmt->command ().empty ()) {
						ZELT::warning << string_compose ("The export format \"%1\" kept in this session came with a command to run after the export (%2); it was not taken", fmt->name (), fmt->command ()) << ZELT::endmsg;
						fmt->set_command (std::string ());
					}
					// Once listed, the format is found by its id, so a later FormatState in the
					// same node that names it shares this object.
					if (fmt && !format_by_id (fmt->id ().to_s ())) {
						_format_list->push_back (fmt);
					}
				}
			}
			if (!fmt) {
				ok = false; /* the format profile was removed */
			}
		}
		// A state is added even when the format was not found, since leaving it out would pair the
		// following formats with the wrong file names.
		formats.push_back (FormatStatePtr (new FormatState (_format_list, fmt)));
	}
	FilenameStateList filenames;
	for (XMLNode const* f : node.children ("FilenameState")) {
		ExportFilenamePtr fn = _handler.element_factory ().add_filename ();
		if (XMLNode const* fnode = f->child ("ExportFilename")) {
			fn->set_state (*fnode);
		}
		filenames.push_back (FilenameStatePtr (new FilenameState (fn)));
	}
	if (formats.empty ()) {
		formats.push_back (FormatStatePtr (new FormatState (_format_list, default_format ())));
	}
	/* each format goes with a file name */
	while (filenames.size () < formats.size ()) {
		// Missing names are filled with copies of the last one: three formats and one name end
		// with that name and two copies, each editable apart from the others.
		ExportFilenamePtr fn = filenames.empty () ? _handler.element_factory ().add_filename () : _handler.element_factory ().add_filename_copy (filenames.back ()->filename);
		filenames.push_back (FilenameStatePtr (new FilenameState (fn)));
	}
	// The loop above has made the list long enough, so this can only shorten it: with two formats
	// and four names, the last two names go.
	filenames.resize (formats.size ());
	_formats = formats;
	_filenames = filenames;
	return ok;
}

// Leaves one entry in each of the four lists, so check_list passes afterwards, although the time
// span entry may itself hold no spans. The current preset is not touched.
void
ExportProfileManager::set_defaults ()
{
	update_ranges ();
	_timespans.clear ();
	TimespanStatePtr ts (new TimespanState (_selection_range, _ranges));
	add_default_timespan (ts);
	_timespans.push_back (ts);
	_channel_configs.clear ();
	_channel_configs.push_back (ChannelConfigStatePtr (new ChannelConfigState (default_channel_config ())));
	_formats.clear ();
	_formats.push_back (FormatStatePtr (new FormatState (_format_list, default_format ())));
	_filenames.clear ();
	_filenames.push_back (FilenameStatePtr (new FilenameState (_handler.element_factory ().add_filename ())));
}

void
ExportProfileManager::load_profile ()
{
	if (XMLNode* node = _session.extra_xml (xml_node_name ())) {
		// set_state keeps existing spans and channels when the node's own do not resolve. Emptying
		// both lists first makes it fall back to defaults instead. Formats need no clearing, as
		// they are replaced in any case.
		_timespans.clear ();
		_channel_configs.clear ();
		set_state (*node);
	} else {
		set_defaults ();
	}
}

void
ExportProfileManager::save_profile ()
{
	_session.add_extra_xml (get_state ());
}

/* ---- the export */

void
ExportProfileManager::for_each_job (PairCheck const& take, JobVisit const& visit) const
{
	auto f = _formats.begin ();
	auto n = _filenames.begin ();
	// Stops at the end of the shorter list, so a format without a file name at its place makes no
	// job. Two formats with their names, one channel configuration and three spans give six
	// visits.
	for (; f != _formats.end () && n != _filenames.end (); ++f, ++n) {
		// Asked once per pair and before channels and spans are looked at, so prepare_for_export
		// rejects a missing format even where the pair would have made no job.
		if (!take (**f, **n)) {
			continue;
		}
		for (auto const& cs : _channel_configs) {
			if (!cs->config || cs->config->get_n_chans () == 0) {
				continue;
			}
			for (auto const& tst : _timespans) {
				for (auto const& ts : *tst->timespans) {
					visit ((*f)->format, (*n)->filename, cs->config, ts);
				}
			}
		}
	}
}

std::list<std::string>
ExportProfileManager::planned_paths ()
{
	std::list<std::string> paths;
	for_each_job ([] (FormatState const& f, FilenameState const& n) { return f.format && n.filename; },
	              [&] (ExportFormatSpecPtr format, ExportFilenamePtr filename, ExportChannelConfigPtr cc, ExportTimespanPtr ts) {
		ExportFilenamePtr fn = _handler.element_factory ().add_filename_copy (filename);
		fn->set_timespan (ts);
		fn->set_channel_config (cc);
		// A split configuration of four channels gives four paths, numbered from 1. An unsplit
		// one, or one with a single channel, gives one path for the whole configuration.
		if (cc->get_split () && cc->get_n_chans () > 1) {
			fn->include_channel = true;
			for (uint32_t k = 1; k <= cc->get_n_chans (); ++k) {
				fn->set_channel (k);
				paths.push_back (fn->get_path (format));
			}
		} else {
			paths.push_back (fn->get_path (format));
		}
	});
	return paths;
}

std::shared_ptr<ExportProfileManager::Warnings>
ExportProfileManager::get_warnings ()
{
	std::shared_ptr<Warnings> w (new Warnings ());

	bool timespans = false;
	for (auto const& st : _timespans) {
		timespans = timespans || !st->timespans->empty ();
	}
	if (!timespans) {
		w->errors.push_back ("No timespan has been selected!");
	}

	bool channels = false;
	for (auto const& cs : _channel_configs) {
		// The same test as in for_each_job, so a configuration that would be skipped there does
		// not count as a selection here.
		if (!cs->config || cs->config->get_n_chans () == 0) {
			continue;
		}
		channels = true;
		if (!cs->config->all_channels_have_ports ()) {
			w->warnings.push_back ("Some channels are empty");
		}
	}
	if (!channels) {
		w->errors.push_back ("No channels have been selected!");
	}

	if (_formats.empty ()) {
		w->errors.push_back ("No format selected!");
	}
	for (auto const& fs : _formats) {
		if (!fs->format) {
			w->errors.push_back ("No format selected!");
		} else if (!fs->format->is_complete ()) {
			w->errors.push_back (string_compose ("Format \"%1\" is incomplete: choose a file format, a sample format it supports and a sample rate", fs->format->name ()));
		}
	}

	std::list<std::string> paths = planned_paths ();
	std::list<std::string> seen;
	for (auto const& p : paths) {
		// Two jobs can make the same path, for example when a format state and its file name are
		// duplicated and left unchanged. Each repeat adds an error, but the path is tested for an
		// existing file only the first time.
		if (std::find (seen.begin (), seen.end (), p) != seen.end ()) {
			w->errors.push_back (string_compose ("Two exported files would have the same name: %1", p));
			continue;
		}
		seen.push_back (p);
		if (ZELT::is_regular_file (p)) {
			w->conflicting_filenames.push_back (p);
		}
	}
	return w;
}

void
ExportProfileManager::prepare_for_export ()
{
	// These checks throw before the handler is reset, so a missing list leaves its earlier setup
	// alone.
	check_list (_timespans);
	check_list (_channel_configs);
	check_list (_formats);
	check_list (_filenames);

	/* ranges may have moved since the time spans were made */
	update_ranges ();
	for (auto const& st : _timespans) {
		for (auto const& ts : *st->timespans) {
			// A span whose range is gone keeps the positions it last had and is still exported.
			if (Location* l = find_range (ts->range_id ())) {
				ts->set_range (l->start_sample (), l->end_sample ());
			}
		}
	}

	_handler.reset ();
	size_t jobs = 0;
	for_each_job ([] (FormatState const& f, FilenameState const&) {
		if (!f.format) {
			throw std::runtime_error ("An export has no format");
		}
		if (!f.format->is_complete ()) {
			throw std::runtime_error (string_compose ("Export format \"%1\" is incomplete", f.format->name ()));
		}
		return true;
	}, [&] (ExportFormatSpecPtr format, ExportFilenamePtr filename, ExportChannelConfigPtr cc, ExportTimespanPtr ts) {
		// Each job gets its own copy of the file name, as one file name serves several spans and
		// channel configurations and also remains in the dialog's state.
		if (!_handler.add_export_config (ts, cc, format, _handler.element_factory ().add_filename_copy (filename))) {
			throw std::runtime_error ("An export could not be set up");
		}
		++jobs;
	});
	// The lists can all have entries and still make no job, as when the only time span state holds
	// no spans or no configuration has channels.
	if (jobs == 0) {
		throw std::runtime_error ("Nothing to export: no time span or no channels have been selected");
	}
	// Reached only when every job was accepted, so settings that failed above are not stored in
	// the session by this call.
	save_profile ();
}
