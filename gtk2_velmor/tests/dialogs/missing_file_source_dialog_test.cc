/* "Missing Source Files": up to 16 names as written, the rest counted, and
 * the MIDI note only for MIDI. */

#include <gtest/gtest.h>

#include "app/ui/velmor_ui.h"
#include "dialogs/session/missing_file_source_dialog.h"

#include "dialogs_test_env.h"

TEST (MissingSources, SixteenNamesAsWrittenThenACountAndTheMidiNote)
{
	dialogs_test::Program& p = dialogs_test::program ();
	ASSERT_TRUE (p.app);
	struct Case {
		size_t files;
		VELMOR::DataType type;
		size_t listed;
		const char* more;
	} const cases[] = {
		{ 1, VELMOR::DataType::AUDIO, 1, nullptr },
		{ 16, VELMOR::DataType::MIDI, 16, nullptr },
		{ 20, VELMOR::DataType::MIDI, 16, "... and 4 more files. See the Log window for a complete list.\n" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.files);
		std::list<std::string> names;
		for (size_t i = 0; i < c.files; ++i) {
			names.push_back ("take <" + std::to_string (i) + "> & co.mid");
		}
		MissingFileSourceDialog d (p.app->main_window_ref (), p.session, names, c.type);
		std::string const t = d.text ().get_text ();
		std::string const kind = c.type == VELMOR::DataType::MIDI ? "midi" : "audio";
		EXPECT_EQ (t.rfind ("This session misses following " + kind + " files.\nThey have been replaced with silence:\n\n", 0), 0u) << t;
		size_t listed = 0;
		for (auto const& n : names) {
			listed += t.find (n + "\n") != std::string::npos;
		}
		EXPECT_EQ (listed, c.listed);
		EXPECT_EQ (t.find ("more files") != std::string::npos, c.more != nullptr);
		if (c.more) {
			EXPECT_NE (t.find (c.more), std::string::npos);
		}
		EXPECT_EQ (t.find ("Editing the MIDI files") != std::string::npos, c.type == VELMOR::DataType::MIDI);
		EXPECT_TRUE (d.get_modal ());
		EXPECT_NE (d.get_widget_for_response (Gtk::RESPONSE_OK), nullptr);
	}
}
