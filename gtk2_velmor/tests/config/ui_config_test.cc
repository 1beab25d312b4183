/*
 * Checks the option store against real files: built-in defaults, load order, change signals,
 * saving, damaged files and search keywords. A test usually writes option files first and then
 * builds a Store, because its constructor reads them. A setter that really changes a value saves
 * the user's file and then tells subscribers. Tests therefore judge the store from three sides:
 * its getters, the XML read back from disk and the collected messages. Singleton and keyword table
 * outlive a single test, so the tests that use them allow for what earlier ones left behind.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <glib/gstdio.h>

#include <glibmm/miscutils.h>

#include "zelt/configuration.h"
#include "zelt/strutils.h"
#include "zelt/xml.h"

#include "config/ui_config.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;
using std::string;

namespace {

struct StoreTest : public ::testing::Test {
	Folders folders;
	Messages messages;

	string user_file () const { return Glib::build_filename (folders.user_config (), "ui_config"); }

	// Returns a copy because the parsed tree dies with this function. The caller owns it, and null
	// means that the file is missing or cannot be parsed.
	XMLNode* read_user_file () const
	{
		XMLTree tree;
		if (!tree.read (user_file ())) {
			return nullptr;
		}
		return new XMLNode (*tree.root ());
	}
};

} // namespace

TEST_F (StoreTest, DefaultsWithoutAnyFile)
{
	Store store;

	// Neither a default file nor a user file exists here, so the constructor has to report it and
	// go on with the built-in values.
	EXPECT_TRUE (messages.any_error_contains ("could not find any ui configuration file"));

	EXPECT_EQ (store.get_icon_set (), "default");
	EXPECT_EQ (store.get_color_file (), "dark");
	EXPECT_EQ (store.get_font_scale (), 102400);
	EXPECT_EQ (store.get_clock_display_limit (), 359999);
	EXPECT_EQ (store.get_waveform_cache_size (), 100u);
	EXPECT_DOUBLE_EQ (store.get_waveform_clip_level (), -0.0933967);
	EXPECT_FLOAT_EQ (store.get_timeline_item_gradient_depth (), 0.4f);
	EXPECT_EQ (store.get_region_edit_disposition (), Editing::PreferBottomPane);
	EXPECT_EQ (store.get_default_window_position (), Gtk::WIN_POS_MOUSE);
	EXPECT_EQ (store.get_note_name_display (), Editing::Always);
	EXPECT_EQ (store.get_default_midi_note_color_mode (), VELMOR::TrackColor);
	EXPECT_TRUE (store.get_flat_buttons ());
	EXPECT_FALSE (store.get_boxy_buttons ());
	EXPECT_TRUE (store.get_widget_prelight ());
	EXPECT_FALSE (store.get_all_floating_windows_are_dialogs ());
	EXPECT_FALSE (store.get_sandbox_all_lua_scripts ());
	EXPECT_EQ (store.get_mixer_strip_visibility (), "Input,PhaseInvert,RecMon,SoloIsoLock,Output,Comments");

	/* twenty colours, the fifth and the ninth the same */
	std::vector<string> palette;
	ZELT::split (store.get_stripable_color_palette (), palette, ':');
	ASSERT_EQ (palette.size (), 20u);
	EXPECT_EQ (palette[4], "#FF8842");
	EXPECT_EQ (palette[8], "#FF8842");

	/* only the computed folder differs from its default; it exists */
	std::unique_ptr<XMLNode> ui (store.get_variables ("UI"));
	// The "UI" section lists options that differ from their defaults, so an untouched store would
	// give none but for the computed folder.
	ASSERT_EQ (ui->children ().size (), 1u);
	EXPECT_EQ (option_value (*ui, "freesound-dir"), Glib::build_filename (folders.user_cache (), "freesound"));
	EXPECT_TRUE (Folders::exists (store.get_freesound_dir ()));

	std::unique_ptr<XMLNode> canvas (store.get_variables ("Canvas"));
	// The "Canvas" section, in contrast, lists its fonts even while they have no value.
	ASSERT_EQ (canvas->children ().size (), 42u);
	for (XMLNode const* c : canvas->children ()) {
		EXPECT_EQ (c->property ("value")->value (), "");
	}

	std::unique_ptr<XMLNode> other (store.get_variables ("ui"));
	// Section names are case-sensitive. An unknown one gives a node without children, not null.
	EXPECT_TRUE (other->children ().empty ());
}

TEST_F (StoreTest, KeyWalkerPassesGeneralKeysInOrder)
{
	Store store;
	std::vector<string> keys;
	std::function<void (string)> f = [&keys] (string k) { keys.push_back (k); };
	store.map_parameters (f);

	ASSERT_EQ (keys.size (), 157u);
	EXPECT_EQ (keys.front (), "icon-set");
	EXPECT_EQ (keys.back (), "show-toolbar-lookahead");
	// The key mixes a hyphen and an underscore. It is part of the file format, so it must be kept
	// exactly like this.
	EXPECT_EQ (keys[34], "default-narrow_ms");
	/* positions 95 and 96: nothing between the canvas view of one platform and the cache size */
	EXPECT_EQ (keys[94], "nsgl-view-mode");
	EXPECT_EQ (keys[95], "waveform-cache-size");
	EXPECT_EQ (std::find (keys.begin (), keys.end (), "use-opengl-view"), keys.end ());
	for (auto const& k : keys) {
		// Font options such as "normal font" have a space in their names and general options have
		// none, so the space shows whether a font slipped in.
		EXPECT_EQ (k.find (' '), string::npos) << "no font key: " << k;
	}

	std::function<void (string)> empty;
	// Calling an empty std::function throws, and the walker lets the exception pass to its caller.
	EXPECT_THROW (store.map_parameters (empty), std::bad_function_call);
}

TEST_F (StoreTest, SetterAnnouncesRealChangesOnce)
{
	Store store;
	std::vector<string> keys;
	store.ParameterChanged.connect ([&keys] (string k) { keys.push_back (k); });

	// Setting the value already held returns false, emits no signal and does not save.
	EXPECT_FALSE (store.set_waveform_clip_level (-0.0933967));
	EXPECT_FALSE (store.set_flat_buttons (true));
	EXPECT_TRUE (keys.empty ());
	EXPECT_FALSE (Folders::exists (user_file ())) << "an unchanged value writes nothing";

	EXPECT_TRUE (store.set_flat_buttons (false));
	EXPECT_TRUE (store.set_mixer_strip_visibility ("Input"));
	EXPECT_TRUE (store.set_vsummary_uses_track_colors (false));
	EXPECT_TRUE (store.set_show_on_cue_page (true));
	EXPECT_TRUE (store.set_default_narrow_ms (true));

	// Keys are not always the setter's name with hyphens: set_mixer_strip_visibility announces
	// "mixer-element-visibility", and set_show_on_cue_page announces "show-on-cues-page".
	std::vector<string> const expected = { "flat-buttons", "mixer-element-visibility", "vertical-summary-uses-track-colors",
		                                "show-on-cues-page", "default-narrow_ms" };
	EXPECT_EQ (keys, expected);

	/* back to the default: gone from the next "UI" section */
	EXPECT_TRUE (store.set_flat_buttons (true));
	std::unique_ptr<XMLNode> ui (store.get_variables ("UI"));
	bool found;
	option_value (*ui, "flat-buttons", &found);
	// The value equals its default again, so it drops out of the section even though it was set
	// explicitly twice.
	EXPECT_FALSE (found);
	option_value (*ui, "mixer-element-visibility", &found);
	EXPECT_TRUE (found);
}

TEST_F (StoreTest, OwnHandlerSavesBeforeOtherSubscribers)
{
	Store store;
	int calls = 0;
	string seen_on_disk;

	// Reads the file while the signal is still being emitted. The new value can be there only if
	// the store's own handler, connected earlier, has saved already.
	store.ParameterChanged.connect ([&] (string k) {
		++calls;
		EXPECT_EQ (k, "snap-threshold");
		std::unique_ptr<XMLNode> root (read_user_file ());
		ASSERT_TRUE (root);
		seen_on_disk = option_value (*root->child ("UI"), "snap-threshold");
	});

	EXPECT_TRUE (store.set_snap_threshold (40));
	EXPECT_EQ (calls, 1);
	EXPECT_EQ (seen_on_disk, "40");
	// The temporary file has been renamed over the real one, so none is left behind.
	EXPECT_FALSE (Folders::exists (user_file () + ".tmp"));

	/* the written document: root Velmor, UI with the changed options only, Canvas with all fonts */
	std::unique_ptr<XMLNode> root (read_user_file ());
	ASSERT_TRUE (root);
	EXPECT_EQ (root->name (), "Velmor");
	ASSERT_GE (root->children ().size (), 2u);
	EXPECT_EQ (root->children ().front ()->name (), "UI");
	EXPECT_EQ (root->child ("UI")->children ().size (), 2u); /* snap-threshold, freesound-dir */
	EXPECT_EQ (root->child ("Canvas")->children ().size (), 42u);
}

TEST_F (StoreTest, LoadOrderUserFileOverridesDefaults)
{
	folders.write (folders.config_path, "default_ui_config",
	               option_file ({ { "snap-threshold", "30" }, { "icon-set", "large" } }, { { "normal font", "Sans 11" } }));
	folders.write (folders.user_config (), "ui_config",
	               option_file ({ { "snap-threshold", "50" }, { "no-such-option", "1" }, { "small font", "Serif 8" } }));

	std::vector<string> announced;
	// Both files must be on disk before this line, because the constructor reads them.
	Store store;

	EXPECT_EQ (store.get_snap_threshold (), 50u) << "the user's file is read last";
	EXPECT_EQ (store.get_icon_set (), "large") << "kept from the default file";
	EXPECT_TRUE (messages.error.empty ());

	std::unique_ptr<XMLNode> canvas (store.get_variables ("Canvas"));
	EXPECT_EQ (option_value (*canvas, "normal font"), "Sans 11");
	// The font was written under UI but comes back under Canvas, so a save moves it to its proper
	// section.
	EXPECT_EQ (option_value (*canvas, "small font"), "Serif 8") << "a font under UI is applied too";

	/* reading the files announced nothing and left nothing to save */
	EXPECT_FALSE (Folders::exists (user_file () + ".tmp"));
	EXPECT_EQ (store.save_state (), 0);
	// The store does not know this option and would drop it when writing, so its presence proves
	// that save_state returned 0 without touching the file.
	EXPECT_EQ (Folders::read (user_file ()).find ("no-such-option") != string::npos, true) << "not rewritten: nothing changed";

	/* load_defaults re-reads the default file only */
	EXPECT_TRUE (messages.warning.empty ());
	// 99 goes back to 30 because the default file names this option; 33 stays because the file
	// says nothing of max-note-height.
	store.set_snap_threshold (99);
	store.set_max_note_height (33);
	EXPECT_EQ (store.load_defaults (), 0);
	EXPECT_EQ (store.get_snap_threshold (), 30u);
	EXPECT_EQ (store.get_max_note_height (), 33) << "options the default file does not mention keep their value";
}

namespace {

/* Counts the times the user's option file is (re)written: every save puts a
 * new file in place by renaming a temporary one. */
class WriteCounter
{
public:
	// IN_MOVED_TO sees a file renamed into place and IN_CLOSE_WRITE one written directly. The
	// descriptor is non-blocking so that take can empty the queue and return.
	explicit WriteCounter (string const& dir)
	{
		_fd = inotify_init1 (IN_NONBLOCK);
		if (_fd >= 0) {
			inotify_add_watch (_fd, dir.c_str (), IN_MOVED_TO | IN_CLOSE_WRITE);
		}
	}
	~WriteCounter ()
	{
		if (_fd >= 0) {
			::close (_fd);
		}
	}
	bool ok () const { return _fd >= 0; }

	/* writes of "ui_config" since the last call */
	int take ()
	{
		int n = 0;
		// The buffer is read through an inotify_event pointer, so it needs that type's alignment.
		alignas (inotify_event) char buf[8192];
		ssize_t len;
		// With the queue empty, the non-blocking read returns -1 and ends the loop.
		while ((len = ::read (_fd, buf, sizeof (buf))) > 0) {
			for (char* p = buf; p < buf + len;) {
				inotify_event const* ev = reinterpret_cast<inotify_event const*> (p);
				// One save closes "ui_config.tmp" and then renames it to "ui_config". The first
				// event has another name and is skipped, so the save counts once.
				if (ev->len && string (ev->name) == "ui_config") {
					++n;
				}
				// Records vary in length: len is the space taken by the name with its padding, and
				// 0 if there is none.
				p += sizeof (inotify_event) + ev->len;
			}
		}
		return n;
	}

private:
	int _fd = -1;
};

} // namespace

/* Loading option files saves at most once, at the end: the user's file is never
 * written while it still has to be read, nor once for every option changed. */
TEST_F (StoreTest, LoadingSavesOnceAtTheEnd)
{
	folders.write (folders.config_path, "default_ui_config",
	               option_file ({ { "snap-threshold", "30" }, { "icon-set", "large" }, { "meter-hold", "55" }, { "max-note-height", "12" } }));
	folders.write (folders.user_config (), "ui_config",
	               option_file ({ { "snap-threshold", "50" }, { "no-such-option", "1" } }));
	Store store;
	ASSERT_EQ (store.get_snap_threshold (), 50u);

	// Created after the Store, so nothing done during construction is counted. The watch needs an
	// existing folder, which writing the user's file has provided.
	WriteCounter writes (folders.user_config ());
	ASSERT_TRUE (writes.ok ());

	/* reading both files again: the defaults differ from what is set, but the user's
	 * file still holds the user's choice and is left as it is */
	ASSERT_EQ (store.load_state (), 0);
	EXPECT_EQ (store.get_snap_threshold (), 50u) << "the user's value survives a reload";
	// The default file takes the threshold from 50 to 30 and the user's file back to 50. A save in
	// between would have written 30 and lost the user's choice before it was read.
	EXPECT_EQ (writes.take (), 0);
	EXPECT_NE (Folders::read (user_file ()).find ("no-such-option"), string::npos);

	/* back to the defaults: four options change, the file is written once */
	store.set_snap_threshold (70);
	store.set_icon_set ("small");
	store.set_meter_hold (10.f);
	store.set_max_note_height (30);
	// The four setters each saved; reading the counter discards those writes before the step that
	// matters.
	writes.take ();
	ASSERT_EQ (store.load_defaults (), 0);
	EXPECT_EQ (writes.take (), 1);
	std::unique_ptr<XMLNode> written (read_user_file ());
	ASSERT_TRUE (written && written->child ("UI"));
	const struct {
		char const* key;
		char const* value;
	} saved[] = { { "snap-threshold", "30" }, { "icon-set", "large" }, { "meter-hold", "55" }, { "max-note-height", "12" } };
	for (auto const& c : saved) {
		EXPECT_EQ (option_value (*written->child ("UI"), c.key), c.value) << c.key;
	}

	/* without a user file, the options the default file changed are saved once */
	::unlink (user_file ().c_str ());
	// These setters save and so create the user's file anew, which is why it is unlinked a second
	// time before load_state.
	store.set_snap_threshold (71);
	store.set_icon_set ("small");
	::unlink (user_file ().c_str ());
	writes.take ();
	ASSERT_EQ (store.load_state (), 0);
	// The threshold goes from 71 to 30 and the icon set from "small" to "large", with a single
	// write for both.
	EXPECT_EQ (writes.take (), 1);
	std::unique_ptr<XMLNode> fresh (read_user_file ());
	ASSERT_TRUE (fresh && fresh->child ("UI"));
	EXPECT_EQ (option_value (*fresh->child ("UI"), "snap-threshold"), "30");
}

TEST_F (StoreTest, LoadDefaultsWithoutDefaultFile)
{
	Store store;
	store.set_snap_threshold (44);
	// With no default file the call fails with -1 and resets nothing, so the 44 set before stays.
	EXPECT_EQ (store.load_defaults (), -1);
	EXPECT_TRUE (messages.any_warning_contains ("Could not find default UI configuration file default_ui_config"));
	EXPECT_EQ (store.get_snap_threshold (), 44u);
}

TEST_F (StoreTest, FileRoundTrip)
{
	/* extra state kept in the file travels with it */
	folders.write (folders.config_path, "default_ui_config",
	               "<Velmor><UI/><Canvas/><Extra><Tool name=\"kept\"/></Extra></Velmor>");
	{
		// Each setter saves at once, so the file is complete when this store goes out of scope and
		// nothing needs an explicit save.
		Store a;
		a.set_font_scale (153600);
		a.set_waveform_clip_level (-1.5);
		a.set_meter_hold (25.5f);
		a.set_clock_display_limit (-5);
		// 2 to the power of 40 is 1,099,511,627,776, which does not fit in 32 bits; a narrower
		// conversion on either way would show.
		a.set_waveform_cache_size (1ull << 40);
		a.set_region_edit_disposition (Editing::NeverBottomPane);
		a.set_default_window_position (Gtk::WIN_POS_CENTER_ON_PARENT);
		a.set_screen_saver_mode (VELMOR::InhibitAlways);
		// Quotes, angle brackets and the ampersand must be escaped in an XML attribute and come
		// back unchanged.
		a.set_ui_font_family ("Serif \"with\" <odd> & text");
		a.set_all_floating_windows_are_dialogs (true);
	}

	string const text = Folders::read (user_file ());
	EXPECT_NE (text.find ("WIN_POS_CENTER_ON_PARENT"), string::npos) << "enumerations are stored by name";
	std::unique_ptr<XMLNode> written (read_user_file ());
	ASSERT_TRUE (written);
	// UI, Canvas and the Extra node that came from the default file.
	ASSERT_EQ (written->children ().size (), 3u);
	EXPECT_EQ (written->children ().back ()->name (), "Extra") << "the extra state comes last";
	EXPECT_NE (written->children ().back ()->child ("Tool"), nullptr);
	EXPECT_NE (text.find ("NeverBottomPane"), string::npos);

	Store b;
	EXPECT_EQ (b.get_font_scale (), 153600);
	EXPECT_DOUBLE_EQ (b.get_waveform_clip_level (), -1.5);
	EXPECT_FLOAT_EQ (b.get_meter_hold (), 25.5f);
	EXPECT_EQ (b.get_clock_display_limit (), -5);
	EXPECT_EQ (b.get_waveform_cache_size (), 1ull << 40);
	EXPECT_EQ (b.get_region_edit_disposition (), Editing::NeverBottomPane);
	EXPECT_EQ (b.get_default_window_position (), Gtk::WIN_POS_CENTER_ON_PARENT);
	EXPECT_EQ (b.get_screen_saver_mode (), VELMOR::InhibitAlways);
	EXPECT_EQ (b.get_ui_font_family (), "Serif \"with\" <odd> & text");
	EXPECT_TRUE (b.get_all_floating_windows_are_dialogs ());
	EXPECT_FALSE (messages.any_error_contains ("not loaded"));
}

TEST_F (StoreTest, SetVariablesAnnouncesInTableOrder)
{
	Store store;
	std::vector<string> keys;
	store.ParameterChanged.connect ([&keys] (string k) { keys.push_back (k); });

	XMLTree tree;
	ASSERT_TRUE (tree.read_buffer (option_file ({ { "normal font", "Sans 14" }, { "font-scale", "120000" } })));
	store.set_variables (*tree.root ()->child ("UI"));

	// The file names the font first, but the signals follow the store's own table, so subscribers
	// get the same order whatever the file looks like.
	std::vector<string> const expected = { "font-scale", "normal font" };
	EXPECT_EQ (keys, expected);
}

TEST_F (StoreTest, RefusedUserFileKeepsDefaults)
{
	folders.write (folders.config_path, "default_ui_config", option_file ({ { "snap-threshold", "30" } }));
	// Well-formed XML with the wrong root: the file parses but is refused, so the 70 in it must
	// not be applied.
	folders.write (folders.user_config (), "ui_config", "<?xml version=\"1.0\"?>\n<Other><UI><Option name=\"snap-threshold\" value=\"70\"/></UI></Other>\n");

	Store store;
	EXPECT_TRUE (messages.any_error_contains ("user ui configuration file"));
	EXPECT_TRUE (messages.any_error_contains ("not loaded successfully"));
	EXPECT_EQ (store.get_snap_threshold (), 30u);
}

TEST_F (StoreTest, UnreadableUserFileIsSetAsideBeforeFirstWrite)
{
	// Cut off inside a tag, so that parsing itself fails, unlike a file with a foreign root.
	string const damaged = "<?xml version=\"1.0\"?>\n<Velmor><UI><Option name=\"snap-threshold\" value=\"70\"";
	folders.write (folders.user_config (), "ui_config", damaged);

	Store store;
	EXPECT_TRUE (messages.any_error_contains ("cannot read ui configuration file"));
	// 25 is the built-in value; the readable-looking 70 in the damaged text is not picked up.
	EXPECT_EQ (store.get_snap_threshold (), 25u);
	EXPECT_EQ (Folders::read (user_file ()), damaged) << "nothing written while nothing changed";

	// 26 differs from 25, so this is the first real save, and the damaged file must be moved to
	// ".bak" before it is replaced.
	store.set_snap_threshold (26);

	EXPECT_EQ (Folders::read (user_file () + ".bak"), damaged) << "the damaged file is kept";
	std::unique_ptr<XMLNode> root (read_user_file ());
	ASSERT_TRUE (root);
	EXPECT_EQ (option_value (*root->child ("UI"), "snap-threshold"), "26");

	/* only once */
	store.set_snap_threshold (27);
	EXPECT_FALSE (Folders::exists (user_file () + ".bak.1"));
}

TEST_F (StoreTest, FailedWriteKeepsOldFileAndRetries)
{
	Store store;
	store.set_snap_threshold (31);
	string const before = Folders::read (user_file ());
	ASSERT_FALSE (before.empty ());

	// Permission bits do not stop root, so the failure has to be provoked in another way for each
	// kind of user.
	if (geteuid () == 0) {
		/* root writes into read-only folders: make the temporary path a folder instead */
		g_mkdir ((user_file () + ".tmp").c_str (), 0755);
		folders.write (user_file () + ".tmp", "block", "x");
	} else {
		chmod (folders.user_config ().c_str (), 0555);
	}

	messages.error.clear ();
	// 31 is already set, so no write is attempted. The next line changes the value and returns
	// true although saving fails: the result speaks of the value in memory, not of the disk.
	EXPECT_FALSE (store.set_snap_threshold (31));
	EXPECT_TRUE (store.set_snap_threshold (32));
	EXPECT_FALSE (messages.error.empty ());
	EXPECT_EQ (Folders::read (user_file ()), before) << "the previous file is untouched";
	// A failed save leaves the change marked as unsaved, so calling again tries again instead of
	// reporting success.
	EXPECT_EQ (store.save_state (), -1) << "still due";

	if (geteuid () == 0) {
		g_unlink ((user_file () + ".tmp/block").c_str ());
		g_rmdir ((user_file () + ".tmp").c_str ());
	} else {
		// The folder must be writable again before the retry, and also for the temporary tree to
		// be removed afterwards.
		chmod (folders.user_config ().c_str (), 0755);
	}

	EXPECT_EQ (store.save_state (), 0) << "the next save writes";
	std::unique_ptr<XMLNode> root (read_user_file ());
	ASSERT_TRUE (root);
	EXPECT_EQ (option_value (*root->child ("UI"), "snap-threshold"), "32");
}

TEST_F (StoreTest, ComputedFolderKeptWhenConfigured)
{
	string const mine = Glib::build_filename (folders.root, "my-sounds");
	folders.write (folders.config_path, "default_ui_config", option_file ({ { "freesound-dir", mine } }));

	Store store;
	EXPECT_EQ (store.get_freesound_dir (), mine);
	// A configured folder is used as given and is not created. The next check shows that the
	// computed default folder is not created either.
	EXPECT_FALSE (Folders::exists (mine));
	EXPECT_FALSE (Folders::exists (Glib::build_filename (folders.user_cache (), "freesound")));
}

TEST_F (StoreTest, SingletonRegistersItself)
{
	UIConfiguration& a = UIConfiguration::instance ();
	EXPECT_EQ (&a, &UIConfiguration::instance ());
	EXPECT_EQ (Zedor2ezu::UIConfigurationBase::_instance, &a);

	{
		Store other;
		// Registers the local store by hand, so that its destructor finds itself registered and
		// has to clear the pointer. Otherwise the pointer would refer to a destroyed object.
		Zedor2ezu::UIConfigurationBase::_instance = &other;
	}
	EXPECT_EQ (Zedor2ezu::UIConfigurationBase::_instance, nullptr) << "a destroyed store leaves no registration behind";
	// Asking for the singleton registers it again, although the object itself already exists.
	UIConfiguration::instance ();
	EXPECT_EQ (Zedor2ezu::UIConfigurationBase::_instance, &a);
}

/* ---- search keywords */

namespace {

// Each word of the query must occur inside some keyword of the key, not necessarily the same one.
// Words are put in upper case and the keywords are not, so keywords have to be stored in capitals.
// A key without keywords is never found.
bool
search_finds (string const& key, string const& query)
{
	std::vector<string> const* kw = ZELT::Configuration::get_metadata (key);
	if (!kw) {
		return false;
	}
	std::vector<string> words;
	ZELT::split (query, words, ' ');
	for (auto const& w : words) {
		string const uw = ZELT::upcase (w);
		bool hit = false;
		for (auto const& k : *kw) {
			if (k.find (uw) != string::npos) {
				hit = true;
			}
		}
		if (!hit) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST_F (StoreTest, SearchKeywords)
{
	/* an entry made before the table is filled stays as it is (when this
	 * program has not filled it yet) */
	bool const fresh = ZELT::Configuration::get_metadata ("use-osc") == nullptr;
	ZELT::Configuration::add_metadata ("use-osc", { "MINE" });

	Store store;

	std::vector<string> const* kw = ZELT::Configuration::get_metadata ("all-floating-windows-are-dialogs");
	ASSERT_TRUE (kw);
	std::vector<string> const expected = { "KDE", "QUIRKS", "DIALOGS", "WINDOW", "HIDDEN", "BEHIND" };
	EXPECT_EQ (*kw, expected);

	if (fresh) {
		EXPECT_EQ (*ZELT::Configuration::get_metadata ("use-osc"), std::vector<string> ({ "MINE" }));
	}
	EXPECT_EQ (ZELT::Configuration::get_metadata ("automation-interval-msecs")->size (), 1u);
	EXPECT_EQ (ZELT::Configuration::get_metadata ("mixer-element-visibility")->size (), 13u);
	EXPECT_EQ (ZELT::Configuration::get_metadata ("no-such-key"), nullptr);
	EXPECT_NE (ZELT::Configuration::get_metadata ("default-narrow_ms"), nullptr);
	// The spelling with two hyphens looks more natural but is no key; lookups compare the exact
	// text.
	EXPECT_EQ (ZELT::Configuration::get_metadata ("default-narrow-ms"), nullptr);

	/* every key of the three configurations is there */
	for (string k : { "all-floating-windows-are-dialogs", "region-edit-disposition", "draggable-playhead", "snap-to-grid", "auto-play",
	                  "use-video-file-fps", "afl-position", "video-server-url", "region-boundaries-from-onscreen_tracks" }) {
		EXPECT_NE (ZELT::Configuration::get_metadata (k), nullptr) << k;
	}

	/* a list stays at one place: a second filling changes no entry */
	std::vector<string> const* before = ZELT::Configuration::get_metadata ("font-scale");
	UIConfiguration::build_metadata ();
	// Compares the pointers and not the lists: an entry rebuilt with the same words at another
	// address would leave holders of the old pointer with a dangling one.
	EXPECT_EQ (ZELT::Configuration::get_metadata ("font-scale"), before);

	// WIN lies within WINDOW and DIAL within DIALOGS, so both words hit. "windows" fails below
	// because WINDOWS is longer than the keyword WINDOW and cannot lie inside it.
	EXPECT_TRUE (search_finds ("all-floating-windows-are-dialogs", "win dial"));
	EXPECT_FALSE (search_finds ("all-floating-windows-are-dialogs", "windows"));
	EXPECT_TRUE (search_finds ("font-scale", "read size"));
}
