#pragma once

#include <string>
#include <vector>

#include "velmor/export/export_format.h"
#include "velmor/util/types.h"

namespace VELMOR {

class Session;

/* The files written beside an exported file for disc authoring and MP4
 * chapters: a CUE sheet ("<name>.cue"), a TOC file for disk-at-once burning
 * ("<name>.toc") and a chapter list ("<name>.chapters.txt"), each describing
 * the tracks or chapters of the file from the session's markers. */
class ExportSideFiles
{
public:
	/* a track or chapter: where it starts in the file (samples at the file's rate) */
	struct Mark {
		samplecnt_t position;
		std::string name;
	};

	/* What is known about one exported file: its name and type, its rate
	 * and length, and where the timespan's material begins in it. */
	struct FileInfo {
		std::string audio_path;
		ExportFormatBase::FormatId format_id = ExportFormatBase::F_WAV;
		ExportFormatBase::Endianness endianness = ExportFormatBase::E_FileDefault;
		int rate = 48000;          /* of the file */
		samplecnt_t length = 0;    /* frames in the file */
		double ratio = 1.0;        /* file rate / session rate */
		samplecnt_t lead_in = 0;   /* silence added in front, at the file's rate */
		std::string first_name;    /* of a first track the markers leave unnamed */
		std::string title;         /* of the disc ("" when unknown) */
		std::string performer;     /* ("" when unknown) */
	};

	/* CD tracks: one from every CD marker (point or range start) in
	 * [start, end), and one at the start of the file unless a marker is
	 * there. Chapters take every visible marker instead. Sorted, at most
	 * one per CD frame. */
	static std::vector<Mark> marks (Session&, samplepos_t start, samplepos_t end, FileInfo const&, bool chapters);

	static std::string cue_sheet (FileInfo const&, std::vector<Mark> const&);
	static std::string toc (FileInfo const&, std::vector<Mark> const&);
	static std::string mp4_chapters (FileInfo const&, std::vector<Mark> const&);

	/* "mm:ss:ff" at 75 frames per second; "hh:mm:ss.mmm" */
	static std::string cd_time (samplecnt_t frames_of_cd);
	static std::string clock_time (samplecnt_t samples, int rate);
	static samplecnt_t cd_frames (samplecnt_t samples, int rate);

	/* the side files the format asks for, next to the audio file; false with
	 * the reason when one could not be written */
	static bool write (Session&, ExportFormatSpecification const&, samplepos_t start, samplepos_t end, FileInfo const&, std::string& error);

	/* the side file's path: the audio file's without its extension, plus `suffix` */
	static std::string path_for (std::string const& audio_path, std::string const& suffix);
};

} /* namespace VELMOR */
