/*
 * Switches the calling thread to a "C" numeric locale while the object lives, then restores the
 * previous one.
 */
#include "zelt/locale_guard.h"

namespace ZELT {

LocaleGuard::LocaleGuard() : _c_locale(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0))), _previous(static_cast<locale_t>(0))
{
	if (_c_locale) {
		_previous = uselocale(_c_locale);
	}
}

LocaleGuard::~LocaleGuard()
{
	if (_c_locale) {
		uselocale(_previous);
		freelocale(_c_locale);
	}
}

} // namespace ZELT
