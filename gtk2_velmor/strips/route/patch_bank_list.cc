/*
 * Builds the bank dropdown, the two bank spinners and the grid of program buttons, and turns their
 * use into calls of select_bank and select_program, which the deriving class implements. Data goes
 * the other way through refill, which takes a name set and a bank and rewrites dropdown, spinners
 * and button texts without making a choice. The active program is marked apart from that, by
 * set_active_pgm.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "zelt/compose.h"

#include "zedor2ezu/utils.h"

#include "midipp/midnam_patch.h"

#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/route/patch_bank_list.h"

using namespace MIDI::Name;

PatchBankList::PatchBankList ()
	: _bank_msb_adj (0, 0, 127, 1, 16)
	, _bank_lsb_adj (0, 0, 127, 1, 16)
	, _bank_msb_spin (_bank_msb_adj, 0, 0)
	, _bank_lsb_spin (_bank_lsb_adj, 0, 0)
	, _program_table (16, 8, true)
	, _ignore_spin_btns (false)
{
	_bank_dropdown.disable_scrolling ();
	_program_table.set_row_spacings (1);
	_program_table.set_col_spacings (1);

	const float scale = UIConfiguration::instance ().get_ui_scale ();
	for (int p = 0; p < 128; ++p) {
		_program_btn[p] = new VelmorWidgets::VelmorButton ();
		_program_btn[p]->set_text_ellipsize (Pango::ELLIPSIZE_END);
		_program_btn[p]->set_layout_ellipsize_width ((int) (scale * 112 * PANGO_SCALE));
		// Programs run down the columns: p = 37 lands in column 2, row 5.
		const int col = p / 16;
		const int row = p % 16;
		_program_table.attach (*_program_btn[p], col, col + 1, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL, 0, 0);
		_program_btn[p]->signal_clicked.connect ([this, p] () { select_program ((uint8_t) p); });
	}

	// Connected last, and no spinner may change value later in this constructor: the handler ends
	// in select_bank, which is pure virtual until the deriving class is built.
	_bank_msb_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchBankList::select_bank_spin));
	_bank_lsb_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchBankList::select_bank_spin));
}

PatchBankList::~PatchBankList ()
{
	// The buttons are not managed, so the table does not free them. They go here, while
	// _program_table still exists.
	for (int p = 127; p >= 0; --p) {
		delete _program_btn[p];
	}
}

void
PatchBankList::select_bank_spin ()
{
	if (_ignore_spin_btns) {
		return;
	}
	// MSB 1 and LSB 2 give bank 130.
	select_bank ((uint32_t) (_bank_msb_spin.get_value_as_int () * 128 + _bank_lsb_spin.get_value_as_int ()));
}

void
PatchBankList::set_active_pgm (uint8_t program)
{
	// A program of 128 or more equals no p, which leaves the whole grid inactive.
	for (int p = 0; p < 128; ++p) {
		_program_btn[p]->set_active (p == program);
	}
}

namespace {

struct Naming {
	VelmorWidgets::VelmorButton** buttons;
	bool named[128];

	void name (Patch const& patch)
	{
		const uint8_t p = patch.program_number ();
		if (p >= 128) {
			return;
		}
		buttons[p]->set_text (patch.name ());
		VelmorWidgets::set_tooltip (*buttons[p], ZELT::string_compose (_("%1 (Pgm-%2)"), Zedor2ezu::markup_escape_text (patch.name ()), (int) p + 1));
		named[p] = true;
	}
};

} // namespace

void
PatchBankList::refill (std::shared_ptr<ChannelNameSet> cns, int bank)
{
	_current_patch_bank.reset ();
	_bank_dropdown.clear_items ();

	// Each set_value can fire select_bank_spin. Going from bank 5 to bank 130, the MSB moves first
	// and would choose 1 x 128 + 5 = 133, a bank nobody picked.
	_ignore_spin_btns = true;
	_bank_msb_spin.set_value (bank / 128);
	_bank_lsb_spin.set_value (bank % 128);
	_ignore_spin_btns = false;

	Naming naming;
	naming.buttons = _program_btn;
	std::fill (naming.named, naming.named + 128, false);

	/* the banks that only the patches of unnumbered name-set banks give,
	 * with the names of the name-set banks that contribute, and how much */
	std::map<int, std::map<std::string, int>> derived;

	// First pass, unnumbered banks: their patches carry the bank number themselves, so one
	// name-set bank can feed several banks. Each patch adds one to the count of its bank and name,
	// and those in the shown bank name their buttons at once.
	if (cns) {
		for (auto const& pb : cns->patch_banks ()) {
			if (pb->number () != PatchBank::no_number) {
				continue;
			}
			for (auto const& patch : pb->patch_name_list ()) {
				if (patch->program_number () >= 128) {
					continue;
				}
				const int k = patch->bank_number ();
				++derived[k][pb->name ()];
				if (k == bank) {
					naming.name (*patch);
				}
			}
		}

		// Second pass, numbered banks: each takes its number out of derived, so a bank is not
		// listed both under its own name and as "Bank N". This needs derived to be complete, hence
		// the separate loop.
		for (auto const& pb : cns->patch_banks ()) {
			if (pb->number () == PatchBank::no_number) {
				continue;
			}
			const uint32_t n = pb->number ();
			derived.erase ((int) n);
			_bank_dropdown.add_menu_elem (pb->name (), [this, n] () { select_bank (n); });
			if ((int) n == bank) {
				_current_patch_bank = pb;
				_bank_dropdown.set_text (pb->name ());
			}
		}
	}

	bool found = false;
	for (auto const& d : derived) {
		const int k = d.first;
		std::string label = ZELT::string_compose (_("Bank %1"), k + 1);
		std::vector<std::pair<std::string, int>> names (d.second.begin (), d.second.end ());
		// The names that give the most patches come first, ties in descending name order. Bank 3
		// with five patches from "Piano" and two from "Strings" reads "Bank 4 (Piano) (Strings)".
		std::sort (names.begin (), names.end (), [] (std::pair<std::string, int> const& a, std::pair<std::string, int> const& b) {
			if (a.second != b.second) {
				return a.second > b.second;
			}
			return a.first > b.first;
		});
		size_t appended = 0;
		bool too_long = false;
		for (auto const& n : names) {
			if (appended == 3) {
				break;
			}
			label += " (" + n.first + ")";
			++appended;
			if (label.size () > 64) {
				too_long = true;
				break;
			}
		}
		if (too_long || appended < names.size ()) {
			label += " (...)";
		}
		const uint32_t kb = (uint32_t) k;
		_bank_dropdown.add_menu_elem (label, [this, kb] () { select_bank (kb); });
		if (k == bank) {
			_bank_dropdown.set_text (label);
			found = true;
		}
	}

	// The shown bank is in neither list, or there is no name set: it gets an entry of its own, so
	// that the dropdown still tells which bank is in force.
	if (!found && !_current_patch_bank) {
		const std::string label = ZELT::string_compose (_("Bank %1"), bank + 1);
		const uint32_t b = (uint32_t) std::max (0, bank);
		_bank_dropdown.add_menu_elem (label, [this, b] () { select_bank (b); });
		_bank_dropdown.set_text (label);
	}

	// Runs after the first pass, so for a program named by both, the name from the numbered bank
	// replaces the one from an unnumbered bank.
	if (_current_patch_bank) {
		for (auto const& patch : _current_patch_bank->patch_name_list ()) {
			naming.name (*patch);
		}
	}

	// Without a single name the whole grid keeps the normal style. Once some programs are named,
	// the others get a widget name of their own, by which a theme can tell them apart.
	const bool any = std::find (naming.named, naming.named + 128, true) != naming.named + 128;
	for (int p = 0; p < 128; ++p) {
		if (!any) {
			_program_btn[p]->set_text (ZELT::string_compose (_("Pgm-%1"), p + 1));
			_program_btn[p]->set_name ("patch change button");
		} else if (naming.named[p]) {
			_program_btn[p]->set_name ("patch change button");
		} else {
			const std::string t = ZELT::string_compose (_("Pgm-%1"), p + 1);
			_program_btn[p]->set_text (t);
			_program_btn[p]->set_name ("patch change button unnamed");
			VelmorWidgets::set_tooltip (*_program_btn[p], t);
		}
	}
}
