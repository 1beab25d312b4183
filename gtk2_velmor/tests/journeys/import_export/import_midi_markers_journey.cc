/* A MIDI file's tempo and marks through the import window: a song at 90
 * quarters a minute with the marks "Verse" and "Chorus", imported with "Use
 * MIDI Tempo Map" and "Import MIDI markers" ticked. The saved session holds
 * the song's tempo and the two markers four and eight quarters in. */

#include <cstdio>
#include <map>

#include <glib/gstdio.h>

#include "zelt/xml.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "journey.h"

using namespace journey;

namespace {

void
put_varlen (std::string& out, uint32_t v)
{
	std::string rev (1, (char) (v & 0x7f));
	while (v >>= 7) {
		rev += (char) (0x80 | (v & 0x7f));
	}
	out.append (rev.rbegin (), rev.rend ());
}

/* A one-track MIDI file at 480 ticks a quarter: the tempo, a note of twelve
 * quarters, and the marks "Verse" after four quarters and "Chorus" after
 * eight. */
bool
write_song (std::string const& path, double bpm)
{
	std::string t;
	uint32_t const us = (uint32_t) (60000000.0 / bpm + 0.5);
	t += std::string ("\x00\xff\x51\x03", 4) + (char) (us >> 16) + (char) (us >> 8) + (char) us;
	t += std::string ("\x00\x90\x28\x64", 4);
	for (std::string const& mark : { std::string ("Verse"), std::string ("Chorus") }) {
		put_varlen (t, 1920);
		t += std::string ("\xff\x06", 2) + (char) mark.size () + mark;
	}
	put_varlen (t, 1920);
	t += std::string ("\x80\x28\x00", 3);
	t += std::string ("\x00\xff\x2f\x00", 4);
	std::string file ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk", 18);
	uint32_t const n = (uint32_t) t.size ();
	file += (char) (n >> 24);
	file += (char) (n >> 16);
	file += (char) (n >> 8);
	file += (char) n;
	file += t;
	FILE* f = fopen (path.c_str (), "wb");
	if (!f) {
		return false;
	}
	bool const ok = fwrite (file.data (), 1, file.size (), f) == file.size ();
	return fclose (f) == 0 && ok;
}

/* What the saved session holds: its marks (name to start) and its first tempo */
struct Saved {
	std::map<std::string, std::string> marks;
	double npm = 0;
};

Saved
read_saved (std::string const& state_file)
{
	Saved s;
	XMLTree tree;
	if (!tree.read (state_file)) {
		return s;
	}
	if (XMLNode const* locs = tree.root ()->child ("Locations")) {
		for (XMLNode const* l : locs->children ()) {
			std::string name, start, flags;
			if (l->name () == "Location" && l->get_property ("name", name) && l->get_property ("start", start) && l->get_property ("flags", flags) &&
			    flags.find ("IsMark") != std::string::npos) {
				s.marks[name] = start;
			}
		}
	}
	if (XMLNode const* map = tree.root ()->child ("TempoMap")) {
		if (XMLNode const* tempos = map->child ("Tempos")) {
			if (!tempos->children ().empty ()) {
				tempos->children ().front ()->get_property ("npm", s.npm);
			}
		}
	}
	return s;
}

} // namespace

TEST (Journeys, AMidiFilesTempoAndMarkersComeInThroughTheImportWindow)
{
	JourneyHome home ("import-marks");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_song (media + "/song.mid", 90));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "marks"));
		ASSERT_TRUE (import_files (u, "media", { "song.mid" }, "", { "Use MIDI Tempo Map", "Import MIDI markers" }));
		ASSERT_TRUE (u.wait_until ("the song's two marks", [&] {
			return u.gui ([] {
				int n = 0;
				for (VELMOR::Location const* l : program_session ()->locations ()->list ()) {
					n += l->is_mark () && (l->name () == "Verse" || l->name () == "Chorus");
				}
				return n;
			}) == 2;
		}));
		u.save_screen (home.path ("imported-marks.png"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("saved", [&] { return u.main_window_title ().compare (0, 5, "marks") == 0; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "marks" }, steps));

	Saved const saved = read_saved (home.home () + "/marks/marks.praxel");
	EXPECT_NEAR (saved.npm, 90.0, 1e-3) << "the song's tempo";
	ASSERT_EQ (saved.marks.size (), 2u);
	/* in beats (1920 ticks a quarter) from the start, where the song went */
	EXPECT_EQ (saved.marks.count ("Verse") ? saved.marks.at ("Verse") : "", "b7680");
	EXPECT_EQ (saved.marks.count ("Chorus") ? saved.marks.at ("Chorus") : "", "b15360");
}
