#pragma once

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include "zelt/signals.h"

#include "velmor/export/export_channel_configuration.h"
#include "velmor/export/export_filename.h"
#include "velmor/export/export_format.h"
#include "velmor/export/export_preset.h"
#include "velmor/export/export_timespan.h"
#include "velmor/util/types.h"

class XMLNode;

namespace VELMOR {

class ExportHandler;
class Location;
class Session;

/* The export settings of one export dialog: which time spans, channels,
 * formats and file names an export writes, and the presets that keep them.
 * Its state lives in the session (one node per kind of export); presets and
 * format profiles are files in the user's export folder. */
class ExportProfileManager
{
public:
	enum ExportType {
		RegularExport = 0, /* the whole session */
		RangeExport = 1,
		SelectionExport = 2,
		RegionExport = 3,
		StemExport = 4,
	};

	/* how the dialog shows the spans' times */
	enum TimeFormat {
		Timecode = 0,
		BBT = 1,
		MinSec = 2,
		Samples = 3,
	};

	typedef std::list<ExportPresetPtr> PresetList;
	typedef std::list<ExportTimespanPtr> TimespanList;
	typedef std::list<Location*> LocationList;
	typedef std::list<ExportFormatSpecPtr> FormatList;

	/* What one part of the dialog shows: the spans chosen, one channel configuration,
	 * a format with its file name. Shared with the dialog's parts, which edit them. */
	struct TimespanState {
		std::shared_ptr<TimespanList> timespans;
		TimeFormat time_format;
		/* the editor's time selection (empty without one) */
		std::shared_ptr<Location> selection_range;
		/* the ranges offered for export */
		std::shared_ptr<LocationList> ranges;

		TimespanState (std::shared_ptr<Location> selection, std::shared_ptr<LocationList> r)
			: timespans (new TimespanList ())
			, time_format (Timecode)
			, selection_range (selection)
			, ranges (r)
		{
		}
	};

	struct ChannelConfigState {
		ExportChannelConfigPtr config;
		ChannelConfigState (ExportChannelConfigPtr c) : config (c) {}
	};

	struct FormatState {
		std::shared_ptr<FormatList const> list;
		ExportFormatSpecPtr format;
		FormatState (std::shared_ptr<FormatList const> l, ExportFormatSpecPtr f) : list (l), format (f) {}
	};

	struct FilenameState {
		ExportFilenamePtr filename;
		FilenameState (ExportFilenamePtr f) : filename (f) {}
	};

	typedef std::shared_ptr<TimespanState> TimespanStatePtr;
	typedef std::list<TimespanStatePtr> TimespanStateList;
	typedef std::shared_ptr<ChannelConfigState> ChannelConfigStatePtr;
	typedef std::list<ChannelConfigStatePtr> ChannelConfigStateList;
	typedef std::shared_ptr<FormatState> FormatStatePtr;
	typedef std::list<FormatStatePtr> FormatStateList;
	typedef std::shared_ptr<FilenameState> FilenameStatePtr;
	typedef std::list<FilenameStatePtr> FilenameStateList;

	/* what stands in the way of an export, and the files it would overwrite */
	struct Warnings {
		std::list<std::string> errors;
		std::list<std::string> warnings;
		std::list<std::string> conflicting_filenames;
	};

	/* the state is kept in the session under a node named for the type, or
	 * under `xml_node_name` when one is given (for exports with settings of their own)
	 * GUI thread; the presets and format profiles are read from the user's export
	 * folder when made */
	ExportProfileManager (Session&, ExportType, std::string const& xml_node_name = std::string ());
	~ExportProfileManager ();

	ExportType type () const { return _type; }

	/* restores the state kept in the session (or the defaults) */
	void load_profile ();
	/* keeps the state in the session */
	void save_profile ();
	/* hands every time span x channel configuration x format/file name to the
	 * session's export handler (after resetting it); throws std::runtime_error
	 * when a list is empty or a format state has no format */
	void prepare_for_export ();

	/* checks the settings as they stand (empty lists, unset formats, files that exist) */
	std::shared_ptr<Warnings> get_warnings ();

	/* ---- presets */
	PresetList const& get_presets () { return _presets; }
	/* the preset last loaded, saved or created (may be empty) */
	ExportPresetPtr current_preset () const { return _current_preset; }
	/* applies the preset; false when some of it could not be applied
	 * (e.g. a format that no longer exists): the rest is applied */
	bool load_preset (ExportPresetPtr);
	/* saves the current settings under a name (into the current preset when
	 * it has that name, else into the preset of that name or a new one);
	 * null when the name is not valid or the file cannot be written */
	ExportPresetPtr save_preset (std::string const& name);
	/* a new preset with the current settings; null when the name is not valid */
	ExportPresetPtr new_preset (std::string const& name);
	/* removes the current preset and its file */
	void remove_preset ();
	/* the preset with this id (null when there is none) */
	ExportPresetPtr preset_by_id (std::string const&) const;
	/* where presets and format profiles are kept */
	std::string export_config_dir () const { return _export_config_dir; }

	/* ---- time spans */
	TimespanStateList const& get_timespans () { return check_list (_timespans); }
	/* the editor's time selection; start == end: none */
	void set_selection_range (samplepos_t start = 0, samplepos_t end = 0);
	/* a range that is not a session location (e.g. a region's); returns its range id */
	std::string set_single_range (samplepos_t start, samplepos_t end, std::string name);
	/* the range id of a location ("selection" for the time selection) */
	std::string range_id (Location const*) const;

	/* ---- channel configurations */
	ChannelConfigStateList const& get_channel_configs () { return check_list (_channel_configs); }
	void clear_channel_configs () { _channel_configs.clear (); }
	/* a new, empty configuration at the end of the list */
	ChannelConfigStatePtr add_channel_config ();

	/* ---- formats and file names (two parallel lists) */
	FormatStateList const& get_formats () { return check_list (_formats); }
	FilenameStateList const& get_filenames () { return check_list (_filenames); }
	/* another format state with the same format (a file name state with a copy of
	 * the file name), added at the end; remove takes one out */
	FormatStatePtr duplicate_format_state (FormatStatePtr);
	void remove_format_state (FormatStatePtr);
	FilenameStatePtr duplicate_filename_state (FilenameStatePtr);
	void remove_filename_state (FilenameStatePtr);

	/* the format profiles the user has (shared by all format states) */
	std::shared_ptr<FormatList const> format_list () const { return _format_list; }
	/* a copy of `original` (or a fresh format), added to the list */
	ExportFormatSpecPtr get_new_format (ExportFormatSpecPtr original);
	/* writes the profile to its file; returns the path (empty on failure) */
	std::string save_format_to_disk (ExportFormatSpecPtr);
	/* removes the profile from the list and its file */
	void remove_format_profile (ExportFormatSpecPtr);
	/* gives the profile back the values of its file */
	void revert_format_profile (ExportFormatSpecPtr);
	/* null when there is no profile with that id */
	ExportFormatSpecPtr format_by_id (std::string const&) const;
	/* announced when the format list changed */
	ZELT::Signal<void ()> FormatListChanged;

	/* the path the file name makes for a format with the first time span */
	std::string get_sample_filename_for_format (ExportFilenamePtr, ExportFormatSpecPtr);

	/* the node kept in the session: spans, channel configurations, formats by id and
	 * file names */
	XMLNode& get_state () const;
	/* false when some of the state could not be restored */
	bool set_state (XMLNode const&);

private:
	template <typename T>
	T const& check_list (T const& l) const
	{
		if (l.empty ()) {
			throw std::runtime_error ("Programming error: Uninitialized list in ExportProfileManager");
		}
		return l;
	}

	std::string xml_node_name () const;
	void load_presets ();
	bool store_preset (ExportPresetPtr);
	void load_formats ();
	void update_ranges ();
	Location* find_range (std::string const& id) const;
	ExportTimespanPtr timespan_for (Location const*) const;
	void set_defaults ();
	void add_default_timespan (TimespanStatePtr);
	ExportChannelConfigPtr default_channel_config () const;
	ExportFormatSpecPtr default_format ();
	bool set_timespan_state (TimespanStatePtr, XMLNode const&);
	std::string format_path (ExportFormatSpecPtr) const;
	std::list<std::string> planned_paths ();
	/* Every export the profile makes: each format with the file name at
	 * its place, times each channel configuration that has channels, times
	 * each time span. `take` sees a format and its file name first and
	 * returns false to leave them out (it may throw). */
	typedef std::function<bool (FormatState const&, FilenameState const&)> PairCheck;
	typedef std::function<void (ExportFormatSpecPtr, ExportFilenamePtr, ExportChannelConfigPtr, ExportTimespanPtr)> JobVisit;
	void for_each_job (PairCheck const& take, JobVisit const& visit) const;

	Session& _session;
	ExportHandler& _handler;
	ExportType _type;
	std::string _xml_node_name;
	std::string _export_config_dir;

	PresetList _presets;
	ExportPresetPtr _current_preset;

	std::shared_ptr<Location> _selection_range;
	std::shared_ptr<Location> _single_range;
	std::shared_ptr<LocationList> _ranges;

	std::shared_ptr<FormatList> _format_list;

	TimespanStateList _timespans;
	ChannelConfigStateList _channel_configs;
	FormatStateList _formats;
	FilenameStateList _filenames;
};

} /* namespace VELMOR */
