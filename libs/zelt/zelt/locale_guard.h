#pragma once

#include <clocale>
#include <string>

namespace ZELT {

/** Switches the calling thread's numeric locale to "C" while it lives (so that printf
 *  and friends write '.' decimals), and restores the previous one. */
class LocaleGuard
{
public:
	LocaleGuard();
	~LocaleGuard();
	LocaleGuard(const LocaleGuard&) = delete;
	LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
	locale_t _c_locale;
	locale_t _previous;
};

} // namespace ZELT
