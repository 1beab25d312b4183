/* The plug-in manager window over the engine's scan log: a row per plug-in
 * found, counts per standard, the search and its filters, favourite and
 * hidden marks that go to the engine. */

#include "plugin_test_util.h"

#include "plugins/plugin_manager_ui.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class PluginManagerUITest : public PluginFixture
{
protected:
	void SetUp () override
	{
		PluginFixture::SetUp ();
		PluginManager::instance ().refresh (true);
		_ui.reset (new PluginManagerUI);
		_ui->show ();
		drain ();
	}
	void TearDown () override
	{
		_ui.reset ();
		PluginFixture::TearDown ();
	}

	int find (std::string const& name) const
	{
		std::vector<PluginManagerUI::Row> const rows = _ui->rows ();
		for (size_t i = 0; i < rows.size (); ++i) {
			if (rows[i].name == name) {
				return (int) i;
			}
		}
		return -1;
	}

	std::unique_ptr<PluginManagerUI> _ui;
};

} // namespace

/* Every plug-in the engine found has its row with its standard and file; the
 * counts cover the whole log whatever the search shows. */
TEST_F (PluginManagerUITest, RowsAndCountsFollowTheScanLog)
{
	PluginManager& pm = PluginManager::instance ();
	size_t const lv2 = pm.lv2_plugin_info ().size ();
	size_t const ladspa = pm.ladspa_plugin_info ().size ();
	ASSERT_GT (lv2, 0u);
	std::map<PluginType, PluginManagerUI::PluginCount> const& counts = _ui->counts ();
	ASSERT_TRUE (counts.count (LV2));
	EXPECT_EQ ((size_t) counts.at (LV2).n_total, lv2);
	ASSERT_TRUE (counts.count (LADSPA));
	EXPECT_GE ((size_t) counts.at (LADSPA).n_total, ladspa);

	int const eq = find ("QAV EQ (Mono)");
	ASSERT_GE (eq, 0);
	PluginManagerUI::Row const r = _ui->rows ()[eq];
	EXPECT_EQ (r.type, "LV2");
	EXPECT_EQ (r.creator, pm.find_plugin (LV2, eq_uri)->creator);
	EXPECT_FALSE (r.ignored);
	EXPECT_TRUE (r.status == "OK" || r.status == "New") << r.status;

	/* the search: the name's words, any order and case; the counts stay */
	_ui->search_entry ().set_text ("mono qav eq");
	std::vector<PluginManagerUI::Row> const found = _ui->rows ();
	ASSERT_EQ (found.size (), 1u);
	EXPECT_EQ (found[0].name, "QAV EQ (Mono)");
	EXPECT_EQ ((size_t) _ui->counts ().at (LV2).n_total, lv2);
	/* the LADSPA library's file name matches through "File" */
	_ui->search_entry ().set_text ("failing_ladspa");
	ASSERT_EQ (_ui->rows ().size (), 1u);
	EXPECT_EQ (_ui->rows ()[0].path, "failing_ladspa.so");
	/* "Path" instead of "File" matches the folders too */
	_ui->search_entry ().set_text ("test-ladspa");
	EXPECT_TRUE (_ui->rows ().empty ());
	_ui->filter_button ("Path").set_active (true);
	_ui->filter_button ("Path").signal_clicked ();
	EXPECT_FALSE (_ui->filter_button ("File").get_active ()) << "File and Path are one or the other";
	EXPECT_EQ (_ui->rows ().size (), 1u);
}

/* Fav and Hide set the engine's status, the row follows the engine's notice, and
 * the selected row shows its scan log. */
TEST_F (PluginManagerUITest, FavouriteAndHiddenGoToTheEngine)
{
	PluginManager& pm = PluginManager::instance ();
	PluginInfoPtr info = pm.find_plugin (LV2, eq_uri);
	int const eq = find ("QAV EQ (Mono)");
	ASSERT_GE (eq, 0);
	_ui->toggle_favorite (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Favorite);
	EXPECT_TRUE (run_until ([&] () { return _ui->rows ()[eq].favorite; }));
	_ui->toggle_hidden (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Hidden);
	EXPECT_TRUE (run_until ([&] () { return _ui->rows ()[eq].hidden && !_ui->rows ()[eq].favorite; }));
	_ui->toggle_hidden (eq);
	EXPECT_EQ (pm.get_status (info), PluginManager::Normal);

	_ui->select_row (eq);
	EXPECT_FALSE (_ui->rescan_selected_button ().get_sensitive ()) << "LV2 bundles are read as data: nothing to scan again";
}
