#pragma once

#include <QIcon>

namespace kor57 {

// A picture of the program's own, from the SVG files built into it (resources/icons/): `file` is
// the file name there. With a themeName, the desktop theme's icon of that name is taken where
// the theme has one. Qt greys the picture out for a disabled button.
QIcon ProgramIcon(const char* file, const char* themeName = nullptr);

} // namespace kor57
