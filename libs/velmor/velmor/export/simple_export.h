#pragma once

#include <memory>
#include <string>

#include "velmor/export/export_profile_manager.h"
#include "velmor/export/export_status.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

namespace VELMOR {

class ExportHandler;

/* A one-call export of the session's mix: a preset gives the formats and file
 * naming, a range and a name say what to export; the files go to the
 * session's export folder. */
class SimpleExport : virtual public SessionHandlePtr
{
public:
	SimpleExport ();
	virtual ~SimpleExport ();

	void set_session (Session*) override;
	void session_going_away () override;

	/* the session has a master bus with audio outputs to export */
	bool check_outputs () const;

	std::shared_ptr<ExportProfileManager> get_manager () const { return _manager; }
	std::shared_ptr<ExportStatus> get_status () const { return _status; }
	ExportHandler* get_handler () const { return _handler; }

	/* in samples; start >= end exports nothing */
	void set_range (samplepos_t start, samplepos_t end);
	/* the name of the file(s) (without extension); empty: the session's name */
	void set_name (std::string const&);
	/* loads the preset with this id; false when there is none or it did not load fully */
	bool set_preset (std::string const& preset_uuid);
	/* the id of the current preset (empty without one) */
	std::string preset_uuid () const;
	/* the folder the files are written to */
	std::string folder () const;
	void set_folder (std::string const&);

	/* runs the export to its end (GUIIdle is emitted while it runs);
	 * true when all files were written */
	bool run_export ();
	/* the files of the last export */
	std::list<std::string> exported_files () const;

private:
	std::shared_ptr<ExportProfileManager> _manager;
	std::shared_ptr<ExportStatus> _status;
	ExportHandler* _handler;
	samplepos_t _start;
	samplepos_t _end;
	std::string _name;
	std::string _folder;
	std::list<std::string> _exported;
};

} /* namespace VELMOR */
