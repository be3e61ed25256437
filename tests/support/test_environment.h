#pragma once

#include <QLocale>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

namespace kor57::test {

// Every test runs in UTC with the en_US locale, so that date, time and number texts do not
// depend on the machine. Tests of other locales set them with QLocale::setDefault and
// restore en_US with LocaleScope. Text is drawn in the fonts the build pins, whatever font
// configuration the environment names: a machine's own fonts must not change a result.
inline void pinEnvironment() {
#ifdef KOR57_TEST_FONTCONFIG_FILE
    setenv("FONTCONFIG_FILE", KOR57_TEST_FONTCONFIG_FILE, 1);
#endif
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Sets a locale for the lifetime of the object and restores en_US afterwards.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

} // namespace kor57::test
