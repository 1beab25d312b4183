/*
 * Fills the menu by one of two routes: with no master controllers it builds four fixed submenus,
 * otherwise it walks the instrument's named lists and opens submenus as it goes. Both routes leave
 * the items to the callbacks, chosen by how many channels are in play.
 */
#include <bitset>

#include "zelt/compose.h"
#include "zelt/strutils.h"

#include "midipp/midnam_patch.h"

#include "velmor/mixer/instrument_info.h"

#include "text/i18n.h"
#include "editing/midi/controller_menu.h"

namespace {

// True for 0x0005 (two bits set), false for one bit or none, so an empty mask also takes the
// single-channel callback.
bool
several (uint16_t mask)
{
	return std::bitset<16> (mask).count () >= 2;
}

} // namespace

void
build_controller_menu (Gtk::Menu& menu, VELMOR::InstrumentInfo const& info, uint16_t channel_mask, SingleChannelControllerCallback single,
                       MultiChannelControllerCallback multi, int max_name_length)
{
	using namespace Gtk::Menu_Helpers;

	if (info.master_controller_count () == 0) {
		for (int g = 0; g < 128; g += 32) {
			Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
			sub->set_name ("VelmorContextMenu");
			for (int n = g; n < g + 32; ++n) {
				if (n == 0 || n == 32) {
					continue;
				}
				const std::string name = ZELT::string_compose (_("Controller %1"), n);
				if (several (channel_mask)) {
					multi (sub->items (), channel_mask, n, name);
				} else {
					single (sub->items (), n, name);
				}
			}
			// The label starts at the first number really offered: 1-31, 33-63, 64-95, 96-127.
			const int first = (g == 0 || g == 32) ? g + 1 : g;
			menu.items ().push_back (MenuElem (ZELT::string_compose (_("Controllers %1-%2"), first, g + 31), *sub));
		}
		return;
	}

	std::shared_ptr<MIDI::Name::MasterDeviceNames> mdn = info.master_device_names ();
	if (!mdn) {
		return;
	}
	const size_t lists = mdn->controls ().size ();
	const bool grouping = !(lists < 2 && info.master_controller_count () < 32);

	int k = 0;
	/* (the lists are kept by name: byte-wise order) */
	for (auto const& l : mdn->controls ()) {
		std::shared_ptr<MIDI::Name::ControlNameList> cnl = l.second;
		if (!cnl || cnl->controls ().empty ()) {
			continue;
		}
		// The choice of callback is made per list: a mask of 0x0003 against a list on 0x0001 alone
		// leaves one channel, hence single items.
		const uint16_t s = channel_mask & info.channels_for_control_list (cnl->name ());
		Gtk::Menu* sub = nullptr;
		int first = 0, last = 0;
		auto close = [&] () {
			const std::string what = lists < 2 ? std::string (_("Controllers")) : cnl->name ();
			menu.items ().push_back (MenuElem (ZELT::string_compose ("%1 %2-%3", what, first, last), *sub));
			sub = nullptr;
			k = 0;
		};
		auto c = cnl->controls ().begin ();
		while (c != cnl->controls ().end ()) {
			const int n = c->second->number ();
			auto next = c;
			++next;
			if (n != 0 && n != 32) {
				// Opened only when an item is due, so a list holding just 0 and 32 leaves no empty
				// submenu behind.
				if (grouping && !sub) {
					sub = Gtk::manage (new Gtk::Menu);
					sub->set_name ("VelmorContextMenu");
					first = n;
				}
				std::string name = c->second->name ();
				if (max_name_length >= 1) {
					name = ZELT::short_version (name, (std::string::size_type) max_name_length);
				}
				MenuList& items = sub ? sub->items () : menu.items ();
				if (several (s)) {
					multi (items, s, n, name);
				} else {
					single (items, n, name);
				}
				last = n;
			}
			if (grouping && sub) {
				// k counts the entries passed while a submenu is open, a skipped 32 included. The
				// end of a list closes its submenu, so none runs on into the next list.
				if (next == cnl->controls ().end () || ++k == 32 || n < first) {
					close ();
				}
			}
			c = next;
		}
	}
}
